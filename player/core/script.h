// The script interpreter: a text file that lists animations and pictures
// with their speeds, pauses, loop counts and fades, checked whole without
// showing anything and then run, following LOOP and LINK. Its messages
// call it a "batch file".
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace player {

// Token classes; the transitions are also the codes handed to play_file.
enum class TokenKind : int16_t {
    End = -1,   // the end of the script, or the script is closed
    Empty = 0,  // nothing before the end
    Word = 3,   // a file name
    Number = 4,
    Speed = 10,       // -S
    Pause = 11,       // -P
    Loops = 12,       // -L
    Transition = 13,  // -T
    ExitToDos = 20,
    Link = 21,
    Loop = 22,
    ExitToPlayer = 23,
    FadeIn = 30,
    FadeOut = 31,
    Cut = 32,
};

// The longest word; what follows an option in the same word is at most
// this long too.
constexpr int kTokenLength = 32;
// Script names: `script_name` holds 71 characters and the end mark, the
// command line's copy 85 and the end mark.
constexpr int kScriptNameSize = 72;
constexpr int kCommandNameSize = 86;

extern std::array<char, kScriptNameSize> script_name;  // the script being read
extern uint8_t script_closed;
extern uint8_t at_end;  // the end of the file or a Ctrl-Z was met
extern std::array<char, kTokenLength + 1> token;
extern int16_t token_value;
extern TokenKind token_kind;
extern int16_t token_line;  // line of the word's first character, -1 for none
extern int16_t line_count;  // line ends read so far: the 0-based current line
extern uint8_t pending;     // `pending_text` is the next token
extern std::array<char, kTokenLength + 1> pending_text;
extern uint8_t check_pass;  // the script is only being checked
extern int16_t loop_count, loop_iter;
extern uint8_t loop_armed;  // a LOOP is repeating: its lines are not counted again
extern uint8_t loop_seen;   // this file's LOOP has been met

// What the check pass learns of the file just read, to find LINK circles
// that would run for ever without showing anything: how many statements
// name a picture or an animation that can be shown (one that cannot be
// opened as one shows nothing), and the line of the LINK that ended it.
extern int16_t shown_count;
extern int16_t link_line;

// Set when a script run from the command line ends asking to leave:
// EXITTODOS sets it, EXITTOPLAYER clears it.
extern uint8_t exit_after_script;

// Each file is shown through the installed hooks' script_show, play_file
// unless a test records the calls instead (player_hooks.h).

// The texts of the error reports.
inline constexpr const char* kTroubleOpening = "Trouble opening ";
inline constexpr const char* kBadLink = "Couldn't open linked-to file";
inline constexpr const char* kExpectedFilename = "Expected filename here";
inline constexpr const char* kExpectSpeed = "Expecting int parameter for speed";
inline constexpr const char* kExpectPause = "Expecting int parameter for pause";
inline constexpr const char* kExpectLoop = "Expecting int parameter for loop";
inline constexpr const char* kRepeatedTransition = "Can't repeat transition parameter";
inline constexpr const char* kBadStatement = "Error in processing batch file";
// Our own: nothing of these would ever be shown, so the script could only
// hang.
inline constexpr const char* kLinkCircle = "Scripts link in a circle";
inline constexpr const char* kEmptyLoop = "LOOP 999 with nothing to show";
// Our own: a longer word would be cut into a name the user never wrote.
inline constexpr const char* kLongWord = "Word longer than 32 characters";
// Our own: a longer name would be cut into another file's name.
inline constexpr const char* kLongScriptName = "Script name longer than 71 characters";

// The last mistake script_error reported, for the command line's last word.
struct ScriptProblem {
    bool found = false;
    std::string script;   // the script read (or the one that could not be opened)
    std::string message;  // as the box shows it
    int line = -1;        // 0-based, as the box numbers it from 1; -1 for none
    std::string file;     // a file that could not be opened, when that was the mistake
    int error = 0;        // and why: a file_open_error (files.h)
};
extern ScriptProblem script_problem;
// The record on one line, as "SHOW.SCR: line 4: Expecting int parameter
// for speed" or "Cannot open SHOW.SCR: No such file or directory".
std::string script_problem_line(const ScriptProblem& problem);

// Checks the named script (and the scripts it links to), then runs it
// unless the check found a mistake. `name` ends up holding the name of the
// last script run. Returns 0.
int script_run(std::span<char> name);
// Runs one script file until its end, an error, an abort or a LINK: 1 for
// a LINK (`name` then holds the linked name), else 0.
int script_file_run(std::span<char> name);
// Opens the named script for reading from its start, with the state of a
// new file; 0 after reporting a name too long or a file that cannot be
// opened.
int script_open(std::span<char> name);
// Reads the next word; its class, also in `token_kind`.
TokenKind next_token();
// Reports a mistake: one line when `line` is below 0, else the message
// with the script lines around `line`. Closes the script and sets
// `script_abort`.
void script_error(const char* message, int line);

// Every global of the interpreter back to its state before start-up.
void reset_script_state();

}  // namespace player
