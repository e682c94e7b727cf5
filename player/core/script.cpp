#include "player/core/script.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "pc/ascii_case.h"
#include "pc/dosfs.h"
#include "player/core/fli_read.h"
#include "player/core/gif_load.h"
#include "player/core/pc_services.h"
#include "player/core/playback.h"
#include "player/core/player_hooks.h"
#include "player/core/player_state.h"
#include "player/core/reports.h"

namespace player {

std::array<char, kScriptNameSize> script_name{};
uint8_t script_closed = 0;
uint8_t at_end = 0;
std::array<char, kTokenLength + 1> token{};
int16_t token_value = 0;
TokenKind token_kind = TokenKind::End;
int16_t token_line = -1;
int16_t line_count = 0;
uint8_t pending = 0;
std::array<char, kTokenLength + 1> pending_text{};
uint8_t check_pass = 0;
int16_t loop_count = 1, loop_iter = 0;
uint8_t loop_armed = 0;
uint8_t loop_seen = 0;
int16_t shown_count = 0;
int16_t link_line = -1;
uint8_t exit_after_script = 0;
ScriptProblem script_problem;

namespace {

constexpr int kCtrlZ = 0x1A;
// The copy of the name the check pass follows LINKs in.
constexpr int kCheckNameSize = 120;
// The error box's lines: a longer one would not fit the screen.
constexpr size_t kBoxLine = 50;
// A message is cut to this many characters, a script line to one less
// and a blank.
constexpr size_t kMessageLength = 46;
constexpr size_t kLineText = 45;

// Option values outside these ranges take the value after them.
constexpr int kSlowest = 120, kNoSpeed = -1;
constexpr int kLongestPause = 14400, kNoPause = 0;
constexpr int kOneLoop = 1;

// Statements, transitions, then options, each group in the order of its
// classes.
constexpr const char* kKeywords[] = {"EXITTODOS", "LINK", "LOOP", "EXITTOPLAYER", "FADEIN", "FADEOUT",
                                     "CUT",       "-S",   "-P",   "-L",           "-T"};
constexpr int kFirstTransition = 4;
constexpr int kFirstOption = 7;

// A file read as a DOS program reads a text file: CR LF comes as one LF
// (a lone CR stays, and counts as a line end of its own), and a Ctrl-Z
// ends the text as the end of the file does.
struct TextReader {
    std::FILE* file = nullptr;
    bool ended = false;

    int get() {
        if (ended || file == nullptr) return EOF;
        int c = std::fgetc(file);
        if (c == '\r') {
            const int next = std::fgetc(file);
            if (next == '\n') return '\n';
            if (next != EOF) std::ungetc(next, file);
        }
        if (c == EOF || c == kCtrlZ) {
            ended = true;
            return EOF;
        }
        return c;
    }
    void rewind() {
        if (file != nullptr) std::rewind(file);
        ended = false;
    }
};

pc::FilePtr script_file;
TextReader script_text;
// The character next_token put back, read again before the file.
bool have_held = false;
int held = EOF;

bool is_line_end(int c) { return c == '\n' || c == '\r'; }

bool is_separator(int c) {
    return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == ',' || is_line_end(c);
}

// The script's next character; a comment comes as the character that ended
// it. Line ends are counted here, except while a LOOP goes round over lines
// already counted.
int script_getc() {
    if (have_held) {
        have_held = false;
        return held;
    }
    int c = script_text.get();
    if (c == ';') {
        do c = script_text.get();
        while (!is_line_end(c) && c != EOF && c != '\0');
    }
    if (is_line_end(c) && !loop_armed) ++line_count;
    return c;
}

void close_script() {
    script_file.reset();
    script_text = TextReader{};
    have_held = false;
    script_closed = 1;
}

void rewind_script() {
    script_text.rewind();
    have_held = false;
}

// Only a regular file counts: a directory or a device of the name is not a
// file to show or to link to. 0 when it opens, else why not.
int open_error(const char* name) {
    int error = 0;
    return open_regular(name, error) != nullptr ? 0 : error;
}

// Whether showing the file would put anything on the screen: an animation
// whose header opens, or a picture whose image is reached and has the
// screen's size. A name that fails every time it is shown is nothing to
// repeat for ever. Nothing is shown and the readers' records are kept.
bool can_be_shown(const char* name) {
    if (suffix_is(name, ".GIF")) return gif_can_show(name) != 0;
    if (!suffix_is(name, ".FLI")) return false;
    struct Quiet {
        PlayerHooksInstalled no_box{with_report_box(nullptr)};
        FliProblem problem = fli_problem;
        Quiet() = default;
        ~Quiet() { fli_problem = problem; }
        Quiet(const Quiet&) = delete;
        Quiet& operator=(const Quiet&) = delete;
    } quiet;
    PlayHeader header;
    const uint16_t handle = fli_open(name, header);
    file_close_if(handle);
    return handle != 0;
}

// The mistake just reported was a file that could not be opened.
void note_cannot_open(const char* file, int error) {
    script_problem.file = file;
    script_problem.error = error;
}

// Copies `text` into `buffer` with its end mark; false, leaving the buffer
// as it was, when it does not fit.
bool copy_name(std::span<char> buffer, const char* text) {
    const size_t length = std::strlen(text);
    if (length >= buffer.size()) return false;
    std::memcpy(buffer.data(), text, length + 1);
    return true;
}

std::string trouble_opening(const char* name) { return std::string(kTroubleOpening) + " " + name; }

TokenKind set_kind(TokenKind kind) {
    token_kind = kind;
    return kind;
}

// An optional sign and decimal digits only. A value beyond 16 bits is held
// at the nearest end, which lies outside every option's range as the value
// itself does.
bool read_number(const char* text, int16_t& value) {
    const char* p = text;
    const bool negative = *p == '-';
    if (*p == '+' || *p == '-') ++p;
    if (*p == '\0') return false;
    long magnitude = 0;
    for (; *p != '\0'; ++p) {
        if (!std::isdigit(static_cast<unsigned char>(*p))) return false;
        magnitude = std::min(magnitude * 10 + (*p - '0'), 32767L);
    }
    value = static_cast<int16_t>(negative ? -magnitude : magnitude);
    return true;
}

TokenKind classify() {
    if (token[0] == '\0') return set_kind(TokenKind::Empty);
    for (int i = 0; i < kFirstOption; ++i) {
        if (std::strcmp(token.data(), kKeywords[i]) != 0) continue;
        if (i < kFirstTransition) return set_kind(static_cast<TokenKind>(20 + i));
        return set_kind(static_cast<TokenKind>(30 + i - kFirstTransition));
    }
    if (read_number(token.data(), token_value)) return set_kind(TokenKind::Number);
    return set_kind(TokenKind::Word);
}

bool is_option(TokenKind kind) { return kind >= TokenKind::Speed && kind <= TokenKind::Transition; }

int in_range(int value, int low, int high, int outside) {
    return value < low || value > high ? outside : value;
}

// The value after -S, -P or -L; false after reporting a missing one.
bool option_value(TokenKind option, int& speed, int& pause, int& loops) {
    next_token();
    if (token_kind != TokenKind::Number) {
        const char* message = option == TokenKind::Speed   ? kExpectSpeed
                              : option == TokenKind::Pause ? kExpectPause
                                                           : kExpectLoop;
        script_error(message, token_line);
        return false;
    }
    if (option == TokenKind::Speed) speed = in_range(token_value, 0, kSlowest, kNoSpeed);
    if (option == TokenKind::Pause) pause = in_range(token_value, 0, kLongestPause, kNoPause);
    if (option == TokenKind::Loops) loops = in_range(token_value, 0, kLoopForever, kOneLoop);
    next_token();
    return true;
}

// The words after -T up to the first that is no transition, which is left
// as the current token. Each list starts again from no fades.
void transition_list(int& fade_in_code, int& fade_out_code) {
    fade_in_code = kCut;
    fade_out_code = kCut;
    for (;;) {
        next_token();
        if (token_kind == TokenKind::FadeIn || token_kind == TokenKind::FadeOut) {
            int& code = token_kind == TokenKind::FadeIn ? fade_in_code : fade_out_code;
            if (code != kCut) {
                script_error(kRepeatedTransition, token_line);
                return;
            }
            code = static_cast<int>(token_kind);
        } else if (token_kind != TokenKind::Cut) {
            return;
        }
    }
}

// A file name and its options; the current token is the name.
void play_statement() {
    std::array<char, kCommandNameSize> name{};
    copy_name(name, token.data());
    // Already past the line end that ended the name, if one did.
    const int16_t name_line = line_count;
    int speed = kNoSpeed, pause = kNoPause, loops = kOneLoop;
    int fade_in_code = kCut, fade_out_code = kCut;
    next_token();
    while (is_option(token_kind) && !script_abort) {
        if (token_kind == TokenKind::Transition) {
            transition_list(fade_in_code, fade_out_code);
        } else {
            option_value(token_kind, speed, pause, loops);
        }
    }
    if (script_abort) return;
    if (const int error = open_error(name.data()); error != 0) {
        script_error(trouble_opening(name.data()).c_str(), name_line);
        note_cannot_open(name.data(), error);
        return;
    }
    if (check_pass && can_be_shown(name.data())) ++shown_count;
    if (!check_pass) {
        const ScriptShow show =
            player_hooks().script_show != nullptr ? player_hooks().script_show : play_file;
        show(name.data(), speed, pause, loops, fade_in_code, fade_out_code, 0);
    }
}

// Counts a round of an armed LOOP; when another round is due the script
// starts again from its first word, which is then the current token.
bool loop_goes_round() {
    if (script_abort || !loop_armed || check_pass) return false;
    if (loop_count != kLoopForever && ++loop_iter >= loop_count) {
        loop_armed = 0;
        return false;
    }
    at_end = 0;
    rewind_script();
    next_token();
    return true;
}

void loop_statement() {
    const int16_t loop_line = token_line;
    if (loop_goes_round()) return;
    next_token();
    if (loop_seen) {
        // The end of the last round, or a later LOOP: the count's line end
        // was counted in the first round already.
        --line_count;
        next_token();
        return;
    }
    if (token_kind != TokenKind::Number) {
        script_error(kExpectLoop, token_line);
        return;
    }
    loop_count = static_cast<int16_t>(in_range(token_value, 0, kLoopForever, kOneLoop));
    loop_iter = 0;
    loop_seen = 1;
    loop_armed = 1;
    // Rounds over nothing to show would never poll for the Escape that ends them.
    if (check_pass && loop_count == kLoopForever && shown_count == 0) {
        script_error(kEmptyLoop, loop_line);
        return;
    }
    if (loop_goes_round()) return;
    next_token();
}

// LINK and its name: true when the script goes on in the linked one, whose
// name is then in `name`.
bool link_statement(std::span<char> name) {
    link_line = token_line;
    next_token();
    if (token_kind != TokenKind::Word && token_kind != TokenKind::Number) {
        script_error(kExpectedFilename, token_line);
        return false;
    }
    if (const int error = open_error(token.data()); error != 0) {
        script_error(kBadLink, token_line);
        note_cannot_open(token.data(), error);
        return false;
    }
    if (!copy_name(name, token.data())) {
        script_error(kLongScriptName, -1);
        return false;
    }
    close_script();
    return true;
}

// The lines of the named script up to line `last` (0-based), as far as the
// file has them. A line exists when the text has any character on it.
std::vector<std::string> script_lines(const char* name, int last) {
    std::vector<std::string> lines;
    int error = 0;
    pc::FilePtr file = open_regular(name, error);
    TextReader text{file.get()};
    std::string current;
    bool started = false;
    for (int c = text.get(); c != EOF && static_cast<int>(lines.size()) <= last; c = text.get()) {
        started = true;
        if (is_line_end(c)) {
            lines.push_back(current);
            current.clear();
            started = false;
        } else {
            current.push_back(static_cast<char>(c));
        }
    }
    if (started && static_cast<int>(lines.size()) <= last) lines.push_back(current);
    return lines;
}

// "Error near line N in NAME" within a box line: a name too long for it
// keeps its end, where the file's own name is.
std::string error_heading(int line) {
    const std::string start = "Error near line " + std::to_string(line + 1) + " in ";
    std::string name = script_name.data();
    const size_t room = kBoxLine - start.size();
    if (name.size() > room) name = "..." + name.substr(name.size() - (room - 3));
    return start + name;
}

// Whatever names the same file, however it is written, gives the same text.
std::string script_identity(const char* name) {
    if (const std::optional<pc::FileIdentity> id = pc::dos_file_identity(name))
        return std::to_string(id->device) + ":" + std::to_string(id->inode);
    std::string host;
    return pc::dos_resolve(name, host) ? host : name;
}

}  // namespace

TokenKind next_token() {
    token.fill('\0');
    token_value = 0;
    if (script_closed) return set_kind(TokenKind::End);
    if (pending) {
        // What followed an option in its word is taken as it is, never as
        // another option.
        token = pending_text;
        pending = 0;
        return classify();
    }
    if (at_end) return set_kind(TokenKind::End);
    int c = script_getc();
    while (is_separator(c)) c = script_getc();
    have_held = true;
    held = c;
    token_line = -1;
    int length = 0;
    for (;;) {
        c = script_getc();
        if (c == EOF) {
            at_end = 1;
            break;
        }
        if (is_separator(c)) break;
        if (length == kTokenLength) {
            script_error(kLongWord, token_line);
            return set_kind(TokenKind::End);
        }
        token[length++] = static_cast<char>(pc::ascii_upper(c));
        if (length == 1) token_line = line_count;
    }
    if (token[0] == '-') {
        for (int i = kFirstOption; i < static_cast<int>(std::size(kKeywords)); ++i) {
            if (std::strstr(token.data(), kKeywords[i]) == nullptr) continue;
            if (length > 2) {
                pending_text.fill('\0');
                std::memcpy(pending_text.data(), token.data() + 2, static_cast<size_t>(length - 2));
                pending = 1;
            }
            return set_kind(static_cast<TokenKind>(10 + i - kFirstOption));
        }
    }
    return classify();
}

std::string script_problem_line(const ScriptProblem& problem) {
    if (!problem.found) return {};
    const std::string cannot_open = "Cannot open " + problem.file + ": " + file_error_text(problem.error);
    // The script itself could not be opened.
    if (!problem.file.empty() && problem.line < 0 && problem.file == problem.script) return cannot_open;
    std::string text = problem.script + ": ";
    if (problem.line >= 0) text += "line " + std::to_string(problem.line + 1) + ": ";
    return text + (problem.file.empty() ? problem.message : cannot_open);
}

void script_error(const char* message, int line) {
    std::string text = message;
    if (text.size() >= kMessageLength) text.resize(kMessageLength);
    script_problem = {
        .found = true, .script = script_name.data(), .message = text, .line = line, .file = {}, .error = 0};
    close_script();
    if (line < 0) {
        report_line(text.c_str());
    } else if (player_hooks().report_box != nullptr) {
        std::vector<std::string> box = {error_heading(line), text, "  "};
        // The lines before, at and after the 0-based line, the one after
        // only when the file has it; for the first line, the first two.
        const int first = line == 0 ? 0 : line - 1;
        const int last = line == 0 ? 1 : line + 1;
        const std::vector<std::string> lines = script_lines(script_name.data(), last);
        for (int n = first; n <= last; ++n) {
            const bool exists = n < static_cast<int>(lines.size());
            if (line > 0 && n == last && !exists) break;
            const std::string shown = exists ? lines[n].substr(0, kLineText) + " " : " ";
            box.push_back("[" + std::to_string(n + 1) + "] " + shown);
        }
        std::vector<char*> list;
        for (std::string& l : box) list.push_back(l.data());
        list.push_back(nullptr);
        player_hooks().report_box(list.data());
    }
    script_abort = 1;
}

int script_open(std::span<char> name) {
    if (!copy_name(script_name, name.data())) {
        script_error(kLongScriptName, -1);
        script_problem.script = name.data();
        return 0;
    }
    at_end = 0;
    script_closed = 0;
    script_abort = 0;
    loop_seen = 0;
    loop_armed = 0;
    loop_iter = 0;
    pending = 0;
    loop_count = 1;
    line_count = 0;
    shown_count = 0;
    link_line = -1;
    int error = 0;
    script_file = open_regular(script_name.data(), error);
    script_text = TextReader{script_file.get()};
    have_held = false;
    if (!script_file) {
        script_error(trouble_opening(script_name.data()).c_str(), -1);
        note_cannot_open(script_name.data(), error);
        return 0;
    }
    return 1;
}

int script_file_run(std::span<char> name) {
    if (!script_open(name)) return 0;
    next_token();
    while (token_kind != TokenKind::End && !script_abort) {
        switch (token_kind) {
            case TokenKind::ExitToDos:
                next_token();
                exit_after_script = 1;
                break;
            case TokenKind::ExitToPlayer:
                next_token();
                exit_after_script = 0;
                break;
            case TokenKind::Link:
                if (link_statement(name)) return 1;
                break;
            case TokenKind::Loop:
                loop_statement();
                break;
            case TokenKind::Word:
                play_statement();
                break;
            case TokenKind::Empty:
                next_token();
                break;
            default:
                script_error(kBadStatement, line_count);
                break;
        }
    }
    close_script();
    return 0;
}

int script_run(std::span<char> name) {
    const uint8_t kept_exit = exit_after_script;
    std::array<char, kCheckNameSize> check_name{};
    if (!copy_name(check_name, name.data())) {
        script_error(kLongScriptName, -1);
        script_problem.script = name.data();
        return 0;
    }
    // The check follows the LINKs as the run will, and stops at a script it
    // has checked already: the chain then goes round for ever, which is
    // only worth running when something in the round is shown.
    check_pass = 1;
    std::vector<std::string> checked;
    std::vector<int> shows;
    while (script_file_run(check_name)) {
        checked.push_back(script_identity(script_name.data()));
        shows.push_back(shown_count);
        const auto again = std::find(checked.begin(), checked.end(), script_identity(check_name.data()));
        if (again == checked.end()) continue;
        const auto round_start = shows.begin() + (again - checked.begin());
        if (std::all_of(round_start, shows.end(), [](int n) { return n == 0; })) {
            script_error(kLinkCircle, link_line);
        }
        break;
    }
    exit_after_script = kept_exit;
    check_pass = 0;
    if (script_abort) return 0;
    while (script_file_run(name)) {
    }
    return 0;
}

namespace {
[[maybe_unused]] const bool script_registered = register_state_reset(StateGroup::Script, reset_script_state);
}  // namespace

void reset_script_state() {
    close_script();
    script_name.fill('\0');
    script_closed = 0;
    at_end = 0;
    token.fill('\0');
    token_value = 0;
    token_kind = TokenKind::End;
    token_line = -1;
    line_count = 0;
    pending = 0;
    pending_text.fill('\0');
    check_pass = 0;
    loop_count = 1;
    loop_iter = 0;
    loop_armed = 0;
    loop_seen = 0;
    shown_count = 0;
    link_line = -1;
    exit_after_script = 0;
    script_problem = {};
    held = EOF;
}

}  // namespace player
