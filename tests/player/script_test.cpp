// The script interpreter: script texts and the shows they ask for, recorded
// where they would reach play_file, or the error box they give, line by
// line; and scripts named on the command line of the whole program.
#include "player/core/script.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "boxes.h"
#include "fli/fli_format.h"
#include "pc/headless.h"
#include "pc/key_words.h"
#include "player/core/pc_services.h"
#include "player/core/playback.h"
#include "player/core/player_hooks.h"
#include "player/core/player_state.h"
#include "player/core/screen.h"
#include "player/core/startup.h"
#include "player/ui/message.h"
#include "support/files.h"
#include "support/scratch_dir.h"

using namespace fli;
using namespace player;

namespace {

namespace fs = std::filesystem;
namespace hl = pc::headless;

// One call of play_file as the interpreter made it.
struct Show {
    std::string name;
    int speed = -1, pause = 0, loops = 1, fade_in = kCut, fade_out = kCut, defaults = 0;
    bool operator==(const Show&) const = default;
};
void PrintTo(const Show& s, std::ostream* os) {
    *os << "{" << s.name << " " << s.speed << " " << s.pause << " " << s.loops << " " << s.fade_in << " "
        << s.fade_out << " " << s.defaults << "}";
}
Show S(const char* name, int speed = -1, int pause = 0, int loops = 1, int fade_in = kCut,
       int fade_out = kCut) {
    return {name, speed, pause, loops, fade_in, fade_out, 0};
}

std::vector<Show> shows;
// After this many shows the next one "ends with Escape": script_abort is
// set as playback sets it. 0 for never.
size_t escape_after = 0;
// Done at the first show, to change the files between the check and the run.
void (*at_first_show)() = nullptr;
int record_show(const char* name, int speed, int pause, int loops, int fade_in, int fade_out, int defaults) {
    shows.push_back({name, speed, pause, loops, fade_in, fade_out, defaults});
    if (shows.size() == 1 && at_first_show != nullptr) at_first_show();
    if (shows.size() == escape_after) script_abort = 1;
    return 1;
}

using player_test::Box;
using player_test::boxes;
using player_test::record_box;

using Files = std::vector<std::pair<std::string, std::string>>;

// The header of an animation of no frames: enough for the check to take
// the file as something to show. Nothing reads further (the shows are
// recorded).
std::string AnimationHeader() {
    std::string header(FliHeader::kBytes, '\0');
    put_fli_header(reinterpret_cast<uint8_t*>(header.data()), FliHeader{});
    return header;
}
const std::string kAnimation = AnimationHeader();

// The start of a picture, up to its image descriptor, and no image data:
// every load of it reports the file truncated. `width` by `height`.
std::string PictureStart(int width, int height) {
    std::string b = {'G', 'I', 'F', '8', '9', 'a', 0x40, 0x01, static_cast<char>(0xC8), 0, 0, 0, 0, ','};
    b += std::string(4, '\0');
    for (int v : {width, height}) b += {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
    b += '\0';
    return b;
}
void write_files(const fs::path& dir, const Files& files) {
    for (const auto& [name, text] : files) support::WriteFile(dir / name, {text.begin(), text.end()});
}

// Runs the script in a name buffer as the command line gives it; the
// buffer's text afterwards.
std::string run_script(const std::string& name) {
    std::array<char, kCommandNameSize> buffer{};
    std::copy(name.begin(), name.end(), buffer.begin());
    EXPECT_EQ(script_run(buffer), 0);
    return buffer.data();
}

class Script : public support::ScratchDirTest {
  protected:
    void SetUp() override {
        ScratchDirTest::SetUp();
        reset_player_state();
        script_abort = 0;
        hooks.set(&PlayerHooks::script_show, record_show);
        shows.clear();
        boxes.clear();
        escape_after = 0;
        at_first_show = nullptr;
    }
    void TearDown() override {
        reset_player_state();
        at_first_show = nullptr;
        script_abort = 0;
        ScratchDirTest::TearDown();
    }
    player_test::TestHooks hooks;
};

const std::string k33 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ123.FLI";
const std::string k32 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ12.FLI";
const std::string kLongMissing = "MISSINGMISSINGMISSINGMISSING.FLI";

// Each case writes its files, runs SHOW.TXT through run_script and compares the recorded shows,
// the error boxes, exit_after_script and the name left in the buffer. The expected names are upper
// case even where the script wrote them in lower case, and the error boxes list the line before
// the one reported, that line and the line after it.
TEST_F(Script, ScriptTextsGiveTheirShowsOrTheirErrorBox) {
    // exit_before is put into exit_after_script before the run, and exit_after is the value
    // expected after it. An error found before anything is shown leaves the value as it was.
    // last_script is the text the name buffer should hold at the end.
    struct Case {
        const char* what;
        Files files;  // the first is the script run, SHOW.TXT unless it is missing
        std::vector<Show> run;
        std::vector<Box> boxes;
        size_t escape_after = 0;
        uint8_t exit_before = 1, exit_after = 1;
        const char* last_script = "SHOW.TXT";
    };
    const std::string crlf_missing = "A.FLI\r\nB.FLI\r\nMISSING.FLI\r\nC.FLI\r\nD.FLI\r\nE.FLI\r\n";
    std::string cr_missing = crlf_missing;
    // Removing every LF leaves CR-only line ends. The expected box is the same, so CR, LF and CRLF
    // must each count as one line end.
    cr_missing.erase(std::remove(cr_missing.begin(), cr_missing.end(), '\n'), cr_missing.end());
    const Box missing_box = {"Error near line 4 in SHOW.TXT",
                             "Trouble opening  MISSING.FLI",
                             "  ",
                             "[3] MISSING.FLI ",
                             "[4] C.FLI ",
                             "[5] D.FLI "};
    // Five playable animation headers, so the cases that need A to E.FLI only have to name their
    // script.
    const Files abcde = {{"A.FLI", kAnimation},
                         {"B.FLI", kAnimation},
                         {"C.FLI", kAnimation},
                         {"D.FLI", kAnimation},
                         {"E.FLI", kAnimation}};
    // Puts the given files first and the five animations after them, so the script stays first in
    // the list as Case asks.
    auto with = [&](Files files) {
        files.insert(files.end(), abcde.begin(), abcde.end());
        return files;
    };
    // Among the cases: "-SPEED" is read as -S followed by the value PEED, which is not a number. A
    // value out of its range leaves the default, as S("A.FLI") shows. A name that is not a show,
    // such as NOTES.TXT, still reaches the show hook with its options.
    const Case cases[] = {
        // Statements and options.
        {"every option",
         with({{"SHOW.TXT", "INTRO.FLI -S 6 -L 2 -T FADEIN FADEOUT\n"}, {"INTRO.FLI", ""}}),
         {S("INTRO.FLI", 6, 0, 2, kFadeIn, kFadeOut)},
         {}},
        {"options joined to their values, any case",
         {{"SHOW.TXT", "intro.fli -s6 -p3 -l2 -tfadeout\n"}, {"intro.fli", ""}},
         {S("INTRO.FLI", 6, 3, 2, kCut, kFadeOut)},
         {}},
        {"-SPEED is -S with the value PEED",
         {{"SHOW.TXT", "INTRO.FLI -SPEED\n"}, {"INTRO.FLI", ""}},
         {},
         {{"Error near line 1 in SHOW.TXT", "Expecting int parameter for speed", "  ",
           "[1] INTRO.FLI -SPEED ", "[2]  "}}},
        {"values outside their ranges",
         with({{"SHOW.TXT", "A.FLI -S 500 -P 14401 -L 1000\nB.FLI -S -1 -P -1 -L -1\nC.FLI -P 99999\n"}}),
         {S("A.FLI"), S("B.FLI"), S("C.FLI")},
         {}},
        {"values at the ends of their ranges",
         with({{"SHOW.TXT", "A.FLI -S 120 -P 14400 -L 999\nB.FLI -S 0 -P 0 -L 0\nC.FLI -S +5\n"}}),
         {S("A.FLI", 120, 14400, 999), S("B.FLI", 0, 0, 0), S("C.FLI", 5)},
         {}},
        {"-T FADEIN -T FADEOUT: each -T starts from CUT",
         with({{"SHOW.TXT", "A.FLI -T FADEIN -T FADEOUT\nB.FLI -T CUT CUT FADEOUT FADEIN\n"}}),
         {S("A.FLI", -1, 0, 1, kCut, kFadeOut), S("B.FLI", -1, 0, 1, kFadeIn, kFadeOut)},
         {}},
        {"a transition twice in one list",
         with({{"SHOW.TXT", "A.FLI -T FADEIN CUT FADEIN\n"}}),
         {},
         {{"Error near line 1 in SHOW.TXT", "Can't repeat transition parameter", "  ",
           "[1] A.FLI -T FADEIN CUT FADEIN ", "[2]  "}}},
        {"a pause without its value",
         with({{"SHOW.TXT", "A.FLI -P LOOP\n"}}),
         {},
         {{"Error near line 1 in SHOW.TXT", "Expecting int parameter for pause", "  ", "[1] A.FLI -P LOOP ",
           "[2]  "}}},
        {"a loop count missing at the end: no line to show",
         with({{"SHOW.TXT", "A.FLI -L\n"}}),
         {},
         {{"Expecting int parameter for loop"}}},
        {"separators and comments",
         with({{"SHOW.TXT",
                "A.FLI ; -S 5 is a comment\n;a whole line\nB.FLI;none before\nC.FLI,-S,7\tD.FLI\v\fE.FLI"}}),
         {S("A.FLI"), S("B.FLI"), S("C.FLI", 7), S("D.FLI"), S("E.FLI")},
         {}},
        {"Ctrl-Z ends the script", with({{"SHOW.TXT", "A.FLI\n\x1A MISSING.FLI\n"}}), {S("A.FLI")}, {}},
        {"an empty script", {{"SHOW.TXT", "; nothing\n"}}, {}, {}},
        {"a text file is handed on to be passed over",
         with({{"SHOW.TXT", "NOTES.TXT -S 3\nA.FLI\n"}, {"NOTES.TXT", "text"}}),
         {S("NOTES.TXT", 3), S("A.FLI")},
         {}},
        {"the script missing", {}, {}, {{"Trouble opening  SHOW.TXT"}}},
        {"a 32-character name", {{"SHOW.TXT", k32 + "\n"}, {k32, ""}}, {S(k32.c_str())}, {}},
        {"a 33-character word is refused",
         with({{"SHOW.TXT", "A.FLI\n" + k33 + "\nB.FLI\n"}, {k33, ""}}),
         {},
         {{"Error near line 2 in SHOW.TXT", "Word longer than 32 characters", "  ", "[1] A.FLI ",
           "[2] " + k33 + " ", "[3] B.FLI "}}},

        // Errors and the lines around them.
        {"a missing file, in the middle", with({{"SHOW.TXT", crlf_missing}}), {}, {missing_box}},
        {"the same with LF line ends",
         with({{"SHOW.TXT", "A.FLI\nB.FLI\nMISSING.FLI\nC.FLI\nD.FLI\nE.FLI\n"}}),
         {},
         {missing_box}},
        {"the same with CR line ends", with({{"SHOW.TXT", cr_missing}}), {}, {missing_box}},
        {"an error at the first line",
         with({{"SHOW.TXT", "-S 5 A.FLI\r\nB.FLI\r\nC.FLI\r\n"}}),
         {},
         {{"Error near line 1 in SHOW.TXT", "Error in processing batch file", "  ", "[1] -S 5 A.FLI ",
           "[2] B.FLI "}}},
        {"an error on the last line, no line end after it",
         with({{"SHOW.TXT", "A.FLI\nB.FLI\nLOOP X"}}),
         {},
         {{"Error near line 3 in SHOW.TXT", "Expecting int parameter for loop", "  ", "[2] B.FLI ",
           "[3] LOOP X "}}},
        {"an error before the last line end",
         with({{"SHOW.TXT", "A.FLI\r42\r"}}),
         {},
         {{"Error near line 3 in SHOW.TXT", "Error in processing batch file", "  ", "[2] 42 ", "[3]  "}}},
        {"FADEIN on its own line",
         with({{"SHOW.TXT", "A.FLI\nFADEIN\nB.FLI"}}),
         {},
         {{"Error near line 3 in SHOW.TXT", "Error in processing batch file", "  ", "[2] FADEIN ",
           "[3] B.FLI "}}},
        {"a long message and a long line are cut",
         with({{"SHOW.TXT", "A.FLI ; a comment long enough to be cut in the box\n" + kLongMissing + "\n"}}),
         {},
         {{"Error near line 3 in SHOW.TXT", "Trouble opening  MISSINGMISSINGMISSINGMISSING.", "  ",
           "[2] " + kLongMissing + " ", "[3]  "}}},
        {"a LOOP line followed by an error",
         with({{"SHOW.TXT", "A.FLI\nLOOP 2\nFADEOUT\n"}}),
         {},
         {{"Error near line 3 in SHOW.TXT", "Error in processing batch file", "  ", "[2] LOOP 2 ",
           "[3] FADEOUT "}}},
        {"the check counts no lines after a LOOP",
         with({{"SHOW.TXT", "A.FLI\nLOOP 2\nB.FLI\nCUT\n"}}),
         {},
         {{"Error near line 3 in SHOW.TXT", "Error in processing batch file", "  ", "[2] LOOP 2 ",
           "[3] B.FLI ", "[4] CUT "}}},

        // LOOP.
        {"LOOP 3 after two statements",
         with({{"SHOW.TXT", "A.FLI\r\nB.FLI -P 2\r\nLOOP 3\r\nC.FLI\r\n"}}),
         {S("A.FLI"), S("B.FLI", -1, 2), S("A.FLI"), S("B.FLI", -1, 2), S("A.FLI"), S("B.FLI", -1, 2),
          S("C.FLI")},
         {}},
        {"LOOP 999 until Escape",
         with({{"SHOW.TXT", "A.FLI\nB.FLI\nLOOP 999\nC.FLI\n"}}),
         {S("A.FLI"), S("B.FLI"), S("A.FLI"), S("B.FLI"), S("A.FLI")},
         {},
         5},
        {"LOOP 0 and 1 go round no more; a later LOOP is passed over",
         with({{"SHOW.TXT", "A.FLI\nLOOP 0\nB.FLI\nLOOP 3\nC.FLI\n"}}),
         {S("A.FLI"), S("B.FLI"), S("C.FLI")},
         {}},
        {"a second LOOP is passed over",
         with({{"SHOW.TXT", "A.FLI\nLOOP 2\nB.FLI\nLOOP 3\nC.FLI\n"}}),
         {S("A.FLI"), S("A.FLI"), S("B.FLI"), S("C.FLI")},
         {}},
        {"LOOP 999 over nothing to show",
         {{"SHOW.TXT", "NOTES.TXT\nLOOP 999\n"}, {"NOTES.TXT", ""}},
         {},
         {{"Error near line 2 in SHOW.TXT", "LOOP 999 with nothing to show", "  ", "[1] NOTES.TXT ",
           "[2] LOOP 999 "}}},
        // Shown, these would only ever bring their error boxes.
        {"LOOP 999 over names that cannot be shown",
         {{"SHOW.TXT", "TEXT.FLI\nBIG.GIF\nTEXT.GIF\nLOOP 999\n"},
          {"TEXT.FLI", "an animation's name, a text"},
          {"BIG.GIF", PictureStart(640, 480)},
          {"TEXT.GIF", "a picture's name, a text"}},
         {},
         {{"Error near line 4 in SHOW.TXT", "LOOP 999 with nothing to show", "  ", "[3] TEXT.GIF ",
           "[4] LOOP 999 "}}},
        {"a picture that opens counts as something to show, its data cut or not",
         {{"SHOW.TXT", "CUT.GIF\nLOOP 999\n"}, {"CUT.GIF", PictureStart(320, 200)}},
         {S("CUT.GIF"), S("CUT.GIF"), S("CUT.GIF")},
         {},
         3},

        // The way out.
        {"EXITTOPLAYER last",
         with({{"SHOW.TXT", "EXITTODOS\nA.FLI\nEXITTOPLAYER\n"}}),
         {S("A.FLI")},
         {},
         0,
         1,
         0},
        {"EXITTODOS last", with({{"SHOW.TXT", "EXITTOPLAYER A.FLI EXITTODOS"}}), {S("A.FLI")}, {}, 0, 0, 1},
        {"an error in the check keeps the way out",
         with({{"SHOW.TXT", "EXITTOPLAYER\nMISSING.FLI\n"}}),
         {},
         {{"Error near line 3 in SHOW.TXT", "Trouble opening  MISSING.FLI", "  ", "[2] MISSING.FLI ",
           "[3]  "}},
         0,
         1,
         1},

        // LINK.
        {"LINK ends the script",
         with({{"SHOW.TXT", "A.FLI\nLINK next.txt\nMISSING.FLI\n"},
               {"next.txt", "B.FLI -P 1 LINK THIRD"},
               {"THIRD", "C.FLI"}}),
         {S("A.FLI"), S("B.FLI", -1, 1), S("C.FLI")},
         {},
         0,
         1,
         1,
         "THIRD"},
        {"LINK to a missing script",
         with({{"SHOW.TXT", "A.FLI LINK NOSUCH.TXT\n"}}),
         {},
         {{"Error near line 1 in SHOW.TXT", "Couldn't open linked-to file", "  ",
           "[1] A.FLI LINK NOSUCH.TXT ", "[2]  "}}},
        {"LINK without a name",
         with({{"SHOW.TXT", "A.FLI\nLINK -S\n"}}),
         {},
         {{"Error near line 2 in SHOW.TXT", "Expected filename here", "  ", "[1] A.FLI ", "[2] LINK -S "}}},
        {"a circle of two showing nothing",
         {{"SHOW.TXT", "NOTES.TXT\nLINK B.TXT\n"}, {"B.TXT", "\nLINK SHOW.TXT\n"}, {"NOTES.TXT", ""}},
         {},
         {{"Error near line 2 in B.TXT", "Scripts link in a circle", "  ", "[1]  ", "[2] LINK SHOW.TXT "}}},
        {"a circle around an animation that cannot be shown",
         {{"SHOW.TXT", "TEXT.FLI\nLINK SHOW.TXT\n"}, {"TEXT.FLI", "text"}},
         {},
         {{"Error near line 2 in SHOW.TXT", "Scripts link in a circle", "  ", "[1] TEXT.FLI ",
           "[2] LINK SHOW.TXT "}}},
        {"a circle of three showing nothing",
         {{"SHOW.TXT", "LINK B.TXT"},
          {"B.TXT", "LINK C.TXT"},
          {"C.TXT", "EXITTOPLAYER\r\nLINK SHOW.TXT\r\n"}},
         {},
         {{"Error near line 2 in C.TXT", "Scripts link in a circle", "  ", "[1] EXITTOPLAYER ",
           "[2] LINK SHOW.TXT "}}},
        {"a circle after a script that shows",
         with({{"SHOW.TXT", "A.FLI\nLINK B.TXT"}, {"B.TXT", "LINK C.TXT"}, {"C.TXT", "LINK B.TXT"}}),
         {},
         {{"Error near line 1 in C.TXT", "Scripts link in a circle", "  ", "[1] LINK B.TXT ", "[2]  "}}},
        {"a circle known however its names are written",
         {{"SHOW.TXT", "LINK .\\show.txt"}},
         {},
         {{"Error near line 1 in SHOW.TXT", "Scripts link in a circle", "  ", "[1] LINK .\\show.txt ",
           "[2]  "}}},
        {"a circle of three that shows plays until Escape",
         with({{"SHOW.TXT", "A.FLI LINK B.TXT"}, {"B.TXT", "LINK C.TXT"}, {"C.TXT", "B.FLI\nLINK SHOW.TXT"}}),
         {S("A.FLI"), S("B.FLI"), S("A.FLI"), S("B.FLI"), S("A.FLI")},
         {},
         5,
         1,
         1,
         "SHOW.TXT"},
    };
    // SetUp and TearDown are called by hand so that every case starts from reset state. The case
    // with no files expects SHOW.TXT to be missing, so no file may be left over from the case
    // before it.
    for (const Case& c : cases) {
        SetUp();
        write_files(dir(), c.files);
        escape_after = c.escape_after;
        // Presetting the way out shows which of EXITTODOS and EXITTOPLAYER wins. In "EXITTOPLAYER
        // last" it goes from 1 to 0. In "an error in the check keeps the way out" it stays 1,
        // although EXITTOPLAYER comes before the error.
        exit_after_script = c.exit_before;
        const std::string last = run_script("SHOW.TXT");
        EXPECT_EQ(shows, c.run) << c.what;
        EXPECT_EQ(boxes, c.boxes) << c.what;
        EXPECT_EQ(exit_after_script, c.exit_after) << c.what;
        EXPECT_EQ(last, c.last_script) << c.what;
        // The script file must be closed after every case: after errors, after LINK, and when the
        // script never opened.
        EXPECT_EQ(script_closed, 1) << c.what;
        TearDown();
    }
}

TEST_F(Script, LinesAfterALoopAreNumberedRightWhenItHasGoneRound) {
    // C.FLI goes once the check has passed, so the run meets it missing
    // after the rounds of the LOOP, which read the lines before it again.
    write_files(dir(),
                {{"SHOW.TXT", "A.FLI\nLOOP 2\nB.FLI\nC.FLI\n"}, {"A.FLI", ""}, {"B.FLI", ""}, {"C.FLI", ""}});
    // A lambda without captures converts to the plain function pointer. The relative name is
    // resolved in the same working directory as the script's own names.
    at_first_show = [] { fs::remove("C.FLI"); };
    run_script("SHOW.TXT");
    EXPECT_EQ(shows, (std::vector<Show>{S("A.FLI"), S("A.FLI"), S("B.FLI")}));
    EXPECT_EQ(boxes, (std::vector<Box>{{"Error near line 5 in SHOW.TXT", "Trouble opening  C.FLI", "  ",
                                        "[4] C.FLI ", "[5]  "}}));
}

// Checks, token by token, the kind the tokenizer returns, the kind it keeps in token_kind, the
// text, the value and the line counted from 0.
TEST_F(Script, TheTokenizerGivesClassesValuesLinesAndThePendingText) {
    write_files(dir(), {{"T.TXT", "loop +12 -7 - +\r\n-s-p -XX-T fadein CUT\rexittodos ;x\n\n Link"}});
    // The rest of the array is zero, which ends the name. script_name keeps the lower case given,
    // while the tokens come back upper case.
    std::array<char, kCommandNameSize> name{'t', '.', 't', 'x', 't'};
    // script_open returns 1 when the script opened.
    ASSERT_EQ(script_open(name), 1);
    struct Word {
        TokenKind kind;
        const char* text;
        int value;
        int line;
    };
    // A sign with digits is a Number with its signed value, for example "+12" gives 12 and "-7"
    // gives -7. A lone "-" or "+" is only a Word. The comment after "exittodos" is passed over.
    const Word words[] = {
        {TokenKind::Loop, "LOOP", 0, 0},
        {TokenKind::Number, "+12", 12, 0},
        {TokenKind::Number, "-7", -7, 0},
        {TokenKind::Word, "-", 0, 0},
        {TokenKind::Word, "+", 0, 0},
        {TokenKind::Speed, "-S-P", 0, 1},
        {TokenKind::Word, "-P", 0, 1},  // what follows an option is never an option
        {TokenKind::Transition, "-XX-T", 0, 1},
        {TokenKind::Word, "X-T", 0, 1},
        {TokenKind::FadeIn, "FADEIN", 0, 1},
        {TokenKind::Cut, "CUT", 0, 1},
        {TokenKind::ExitToDos, "EXITTODOS", 0, 2},
        {TokenKind::Link, "LINK", 0, 4},
    };
    for (const Word& w : words) {
        EXPECT_EQ(next_token(), w.kind) << w.text;
        EXPECT_EQ(token_kind, w.kind) << w.text;
        EXPECT_STREQ(token.data(), w.text);
        EXPECT_EQ(token_value, w.value) << w.text;
        EXPECT_EQ(token_line, w.line) << w.text;
    }
    // Four line ends were read before LINK, and at_end is set once the text runs out, so any later
    // call gives End.
    EXPECT_EQ(line_count, 4);
    EXPECT_EQ(at_end, 1);
    EXPECT_EQ(next_token(), TokenKind::End);
    EXPECT_STREQ(script_name.data(), "t.txt");
}

// A 71-character name, the longest one accepted.
TEST_F(Script, ALongScriptNameKeepsItsEndInTheErrorBox) {
    const std::string name = std::string(67, 'S') + ".TXT";  // 71 characters, the most a script name has
    write_files(dir(), {{name, "A.FLI\nFADEIN\n"}, {"A.FLI", ""}});
    run_script(name);
    const std::string heading = "Error near line 3 in ..." + name.substr(name.size() - 26);
    EXPECT_EQ(heading.size(), 50u);
    EXPECT_EQ(boxes,
              (std::vector<Box>{{heading, "Error in processing batch file", "  ", "[2] FADEIN ", "[3]  "}}));
}

// play_file itself is installed as the hook here, so nothing is recorded in shows and only its
// effects can be checked.
TEST_F(Script, OnlyShowingNamesReachTheDisplay) {
    // The real play_file passes over any other file without a word.
    hooks.set(&PlayerHooks::script_show, play_file);
    // Neither NOTES.TXT nor README is a show: one has an ending that is not a show's, the other
    // has no ending at all.
    write_files(dir(), {{"SHOW.TXT", "NOTES.TXT -S 3\nREADME\n"}, {"NOTES.TXT", "x"}, {"README", "x"}});
    run_script("SHOW.TXT");
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(script_abort, 0);
    // The screen pointer is still null, so nothing reached the display.
    EXPECT_EQ(vga_screen.pixels, nullptr);
}

// The whole program with a script named on its command line.
class ScriptCommandLine : public Script {
  protected:
    // The headless back end is enabled after the Script set-up, and the state is then reset again
    // so that it starts from that back end.
    void SetUp() override {
        Script::SetUp();
        hl::enable();
        reset_player_state();
    }
    void TearDown() override {
        reset_player_state();
        hl::disable();
        Script::TearDown();
    }
    // argv ends in a null pointer, as a command line does. The strings it points into live until
    // player_main returns.
    int run_player(const std::string& name) {
        std::string program = "player", argument = name;
        char* argv[] = {program.data(), argument.data(), nullptr};
        return player_main(2, argv);
    }
};

// One Escape is queued before each run. It is used only when the program waits in the cleared
// screen after EXITTOPLAYER, so pending is 0 there and 1 wherever the program went straight to the
// shell.
TEST_F(ScriptCommandLine, TheScriptEndsInTheShellOrInTheWaitingScreen) {
    struct Case {
        const char* what;
        std::string name;
        std::vector<Show> run;
        std::vector<Box> boxes;
        size_t pending;  // of the Escape queued for a wait
        int status = 0;  // 1 after a mistake, with its line on standard error
    };
    // Written once before the loop, these files serve every case.
    const std::string longest = std::string(67, 'S') + ".TXT";
    write_files(dir(), {{"SHOW.TXT", "A.FLI -L 2\n"},
                        {"DOS.TXT", "EXITTOPLAYER A.FLI EXITTODOS"},
                        {"PLAYER.TXT", "A.FLI\nEXITTOPLAYER\n"},
                        {"BAD.TXT", "EXITTOPLAYER\nFADEIN\n"},
                        {longest, "A.FLI"},
                        {"A.FLI", ""}});
    const Case cases[] = {
        {"to the shell by default", "show.txt", {S("A.FLI", -1, 0, 2)}, {}, 1},
        {"EXITTODOS last", "DOS.TXT", {S("A.FLI")}, {}, 1},
        {"EXITTOPLAYER last: the cleared screen waits", "PLAYER.TXT", {S("A.FLI")}, {}, 0},
        {"a mistake: to the shell, as the command line asked",
         "BAD.TXT",
         {},
         {{"Error near line 3 in BAD.TXT", "Error in processing batch file", "  ", "[2] FADEIN ", "[3]  "}},
         1,
         1},
        {"no such script", "NOSUCH", {}, {{"Trouble opening  NOSUCH"}}, 1, 1},
        {"the longest name", longest, {S("A.FLI")}, {}, 1},
        {"a name too long for the interpreter",
         std::string(72, 'S'),
         {},
         {{"Script name longer than 71 characters"}},
         1,
         1},
        {"a name too long for the command line",
         std::string(86, 'S'),
         {},
         {{"Script name longer than 71 characters"}},
         1,
         1},
    };
    // The per-case state is reset by hand here, and the record hook is set again after each reset.
    for (const Case& c : cases) {
        hl::enable();
        reset_player_state();
        hooks.set(&PlayerHooks::script_show, record_show);
        shows.clear();
        boxes.clear();
        bool cleared = false;
        // This runs at every pump and records whether the whole screen was colour 0, so the flag
        // holds what the last pump saw.
        hl::on_pump([&] {
            if (vga_screen.pixels == nullptr) return;
            cleared = std::all_of(vga_screen.pixels, vga_screen.pixels + kScreenBytes,
                                  [](uint8_t p) { return p == 0; });
        });
        hl::key(pc::kKeyEscape);
        testing::internal::CaptureStderr();
        EXPECT_EQ(run_player(c.name), c.status) << c.what;
        const std::string err = testing::internal::GetCapturedStderr();
        // rfind with position 0 only tests for a leading "player: ". That line must appear exactly
        // when the status is 1.
        EXPECT_EQ(err.rfind("player: ", 0) == 0, c.status == 1) << c.what << ": " << err;
        EXPECT_EQ(shows, c.run) << c.what;
        EXPECT_EQ(boxes, c.boxes) << c.what;
        EXPECT_EQ(hl::pending(), c.pending) << c.what;
        // Only a run that took the Escape waited, so only it has to have shown a cleared screen.
        if (c.pending == 0) {
            EXPECT_TRUE(cleared) << c.what;
        }
        // The callback holds a reference to cleared, which dies at the end of this round, so the
        // callback is removed before the next one.
        hl::on_pump({});  // it looks at this round's flag
    }
}

// A script that repeats a file whose header opens but which fails every
// time it is shown: each round brings the reader's error box, and Escape
// in that box ends the script as Escape in a show does; another key only
// answers the box. The real message box, on scripted keys.
int boxes_shown = 0;
// Counts each box and then passes it on to message_box, which reads the scripted keys.
int counted_message_box(char** lines) {
    ++boxes_shown;
    return message_box(lines);
}

// Each case runs a script through the whole program and checks that the number of boxes matches
// the number of keys queued, with every key used.
TEST_F(ScriptCommandLine, EscapeInAShowsErrorBoxEndsTheScript) {
    // One frame, which is not there.
    std::string broken = kAnimation;
    // The header now claims one frame that the file does not hold, so the header opens but every
    // show of the file fails.
    broken[FliHeader::kFramesAt] = 1;
    write_files(dir(), {{"BROKEN.FLI", broken},
                        {"CUT.GIF", PictureStart(320, 200)},
                        {"FOREVER.TXT", "BROKEN.FLI\nLOOP 999\n"},
                        {"CIRCLE.TXT", "BROKEN.FLI LINK CIRCLE.TXT\n"},
                        {"PICTURE.TXT", "CUT.GIF\nLOOP 999\n"},
                        {"TWICE.TXT", "BROKEN.FLI\nLOOP 2\n"}});
    struct Case {
        const char* script;
        std::vector<uint16_t> keys;  // one for each box
        std::string err;
    };
    // Only one such line is expected on standard error, even in TWICE.TXT and in the three-key
    // run, where the file fails on every round.
    const std::string fli_line = "player: BROKEN.FLI: frame 1: File truncated!\n";
    const Case cases[] = {
        {"FOREVER.TXT", {pc::kKeyEscape}, fli_line},
        {"CIRCLE.TXT", {pc::kKeyEscape}, fli_line},
        // The truncation box's Escape ends the show: the box after it is not shown.
        {"PICTURE.TXT", {pc::kKeyEscape}, "player: CUT.GIF: File truncated!\n"},
        {"TWICE.TXT", {pc::kKeyEnter, pc::kKeyEnter}, fli_line},
        {"FOREVER.TXT", {pc::kKeyEnter, pc::kKeyEnter, pc::kKeyEscape}, fli_line},
    };
    // Traced: FOREVER.TXT with Escape ends after one box. With Enter, Enter, Escape it goes round
    // three times. TWICE.TXT gives its two boxes to two Enters, and LOOP 2 then ends the script.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script + std::string(" with ") + std::to_string(c.keys.size()) + " keys");
        hl::enable();
        reset_player_state();
        // A null hook means play_file itself, so the readers' own error boxes come up.
        hooks.set(&PlayerHooks::script_show, nullptr);  // the real play_file
        hooks.set(&PlayerHooks::report_box, counted_message_box);
        boxes_shown = 0;
        for (uint16_t key : c.keys) hl::key(key);
        testing::internal::CaptureStderr();
        EXPECT_EQ(run_player(c.script), 1);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.err);
        // The box count must equal the key count, so a box never opens without a key to answer it.
        EXPECT_EQ(boxes_shown, static_cast<int>(c.keys.size()));
        EXPECT_EQ(hl::pending(), 0u);
    }
}

}  // namespace
