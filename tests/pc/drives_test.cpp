// Drive and directory services: the drive list, the current directory
// text and its limits, changing directory, scans and suffixes.
#include "pc/drives.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/scratch_dir.h"

namespace fs = std::filesystem;

namespace {

using namespace pc;

// The DOS form of a host directory: "C:\" and the path without its leading slash.
std::string dos_form(const fs::path& host) {
    // The leading slash is dropped because "C:\" already supplies it, so "/tmp/x" becomes
    // "C:\tmp\x".
    std::string out = "C:\\";
    const std::string s = host.string();
    for (size_t i = 1; i < s.size(); ++i) out += s[i] == '/' ? '\\' : s[i];
    return out;
}

// std::string(t.data()) stops at the first NUL, so only the text is compared, not the padding
// after it.
std::string text(const DirText& t) { return std::string(t.data()); }

class Drives : public support::ScratchDirTest {
  protected:
    void SetUp() override {
        ScratchDirTest::SetUp();
        // Each test starts from a cleared drive state and a drive list built from the host, and
        // TearDown clears the state again, so values such as current_dir and current_drive do not
        // carry from one test to the next.
        reset_drive_state();
        build_drive_list();
    }
    void TearDown() override {
        reset_drive_state();
        ScratchDirTest::TearDown();
    }
    // A directory under the scratch one whose DOS path, without "C:\", is
    // `length` characters long. Empty when the scratch path is already too long.
    fs::path directory_of_length(size_t length) {
        // base is the length of the DOS path without "C:\", and the child adds a separator plus
        // the letters, giving exactly length. For example, a 20-character scratch path gives base
        // 19, and length 63 adds 43 d's: 19 + 1 + 43 = 63.
        const size_t base = dir().string().size() - 1;  // without the leading slash
        // If base + 2 exceeds length, even a one-letter child would be too long.
        if (base + 2 > length) return {};
        const fs::path p = dir() / std::string(length - base - 1, 'd');
        fs::create_directory(p);
        return p;
    }
};

// This set is a global because build_drive_list_on takes a plain function, which cannot capture.
// Each case sets it before building.
std::set<int> answering;
bool answers_from_set(int code) { return answering.count(code) != 0; }

TEST_F(Drives, DriveListFromEquipmentAndAnsweringDrives) {
    struct Case {
        const char* what;
        uint16_t equipment;
        std::set<int> codes;
        std::vector<int> drives;
    };
    std::set<int> all;
    std::vector<int> all_drives;
    for (int code = 3; code <= 26; ++code) {
        all.insert(code);
        all_drives.push_back(code - 1);
    }
    // Codes 1 and 2 are never asked of the callback, so diskette drives come only from the
    // equipment word. A diskette count without the diskette bit adds none, and an answering code
    // from 3 to 26 gives drive code minus one.
    const Case cases[] = {
        {"one diskette, C: and D:", 0x0001, {3, 4}, {0, 2, 3}},
        {"two diskettes, C:", 0x0041, {3}, {0, 1, 2}},
        {"four diskettes, Z:", 0x00C1, {26}, {0, 1, 2, 3, 25}},
        {"diskette count without the diskette bit", 0x00C0, {3}, {2}},
        {"nothing answers", 0x0000, {}, {}},
        {"codes 1 and 2 are never asked", 0x0000, {1, 2, 3}, {2}},
        {"every hard disk", 0x0000, all, all_drives},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        answering = c.codes;
        build_drive_list_on(c.equipment, answers_from_set);
        // Only the first drive_count entries of drive_list count, and drive_is_valid is checked
        // for all 26 drives against the same list.
        EXPECT_EQ(std::vector<int>(drive_list.begin(), drive_list.begin() + drive_count), c.drives);
        for (int d = 0; d < 26; ++d)
            EXPECT_EQ(drive_is_valid(d), std::count(c.drives.begin(), c.drives.end(), d) ? 1 : 0) << d;
    }
}

TEST_F(Drives, TheHostHasDriveCOnly) {
    ASSERT_EQ(drive_count, 1);
    EXPECT_EQ(drive_list[0], 2);
    EXPECT_EQ(drive_is_valid(2), 1);
    EXPECT_EQ(drive_is_valid(0), 0);
    EXPECT_EQ(drive_is_valid(3), 0);
}

TEST_F(Drives, CurrentDirectoryTexts) {
    struct Case {
        fs::path host;
        std::string expected;
    };
    // 63 characters is the longest path these cases expect the text to hold; the next test shows
    // 64 being refused.
    const fs::path at_63 = directory_of_length(63);
    ASSERT_FALSE(at_63.empty()) << "the scratch directory's path is too long for these cases";
    const Case cases[] = {
        {dir(), dos_form(dir())},
        {"/", "C:\\"},
        {at_63, dos_form(at_63)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host.string());
        fs::current_path(c.host);
        // Both values are wiped first, so a pass proves that read_current_dir wrote them.
        current_dir.fill('\0');
        current_drive = -1;
        EXPECT_EQ(read_current_dir(), 1);
        EXPECT_EQ(text(current_dir), c.expected);
        EXPECT_EQ(current_drive, 2);
    }
}

TEST_F(Drives, APathTooLongForTheTextIsRefusedNotCut) {
    const fs::path at_64 = directory_of_length(64);
    ASSERT_FALSE(at_64.empty());
    ASSERT_EQ(read_current_dir(), 1);
    const std::string before = text(current_dir);

    fs::current_path(at_64);
    // A 64-character path makes read_current_dir return 0 and leaves the earlier text whole and
    // terminated, rather than storing a cut path.
    EXPECT_EQ(read_current_dir(), 0);
    EXPECT_EQ(text(current_dir), before);
    EXPECT_EQ(current_dir.back(), '\0');

    // Back at the start directory, which fits.
    start_dir = current_dir;
    // With start_dir set to a directory that fits, the call moves the host back there and returns
    // 1.
    EXPECT_EQ(current_dir_or_start(), 1);
    EXPECT_EQ(fs::current_path(), dir());
    EXPECT_EQ(text(current_dir), before);

    // Entering it is refused too, and the directory stays where it was.
    EXPECT_EQ(change_dir(at_64.filename().c_str()), 0);
    EXPECT_EQ(fs::current_path(), dir());
    std::string dos_path = dos_form(at_64);
    EXPECT_EQ(change_dir(dos_path.c_str()), 0);
    EXPECT_EQ(fs::current_path(), dir());
}

// With start_dir as reset_drive_state left it, there is no fallback, so the call returns 0 and the
// host stays in the long directory.
TEST_F(Drives, NoStartDirectoryToFallBackTo) {
    const fs::path at_64 = directory_of_length(64);
    ASSERT_FALSE(at_64.empty());
    fs::current_path(at_64);
    EXPECT_EQ(current_dir_or_start(), 0);
    EXPECT_EQ(fs::current_path(), at_64);
}

TEST_F(Drives, ChangesDriveAndDirectory) {
    fs::create_directories("Games/Old");
    support::WriteFile("FILE.TXT", {});
    struct Case {
        const char* text;
        int16_t drive_before;
        int result;
        fs::path where;  // relative to the scratch directory
        int16_t drive_after;
    };
    const std::string games = dos_form(dir() / "Games");
    // drive_before is always 7, so a change to 2 is visible. A drive letter followed by a path
    // sets the drive to 2, while no drive, a bare "C:" or a failure leaves it at 7.
    const Case cases[] = {
        {"", 7, 1, ".", 7},
        {"C:", 7, 1, ".", 7},  // the drive alone leaves the current drive number alone
        {"c:games", 7, 1, "Games", 2},
        {"GAMES\\OLD", 7, 1, "Games/Old", 7},
        {games.c_str(), 7, 1, "Games", 2},
        {"C:\\", 7, 1, "/", 2},
        {"Q:\\X", 7, 0, ".", 7},
        {"Q:", 7, 0, ".", 7},
        {"NOSUCH", 7, 0, ".", 7},
        {"FILE.TXT", 7, 0, ".", 7},
        {"C:NOSUCH", 7, 0, ".", 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Each case starts back in the scratch directory, because successful cases move it.
        fs::current_path(dir());
        current_drive = c.drive_before;
        EXPECT_EQ(change_dir(c.text), c.result);
        EXPECT_EQ(current_drive, c.drive_after);
        const fs::path expected = c.where.is_absolute() ? c.where : dir() / c.where;
        // fs::equivalent compares the actual directories, so the spelling of the path does not
        // matter.
        EXPECT_TRUE(fs::equivalent(fs::current_path(), expected)) << fs::current_path();
    }
}

TEST_F(Drives, SuffixesWithoutRegardToCase) {
    struct Case {
        const char* text;
        const char* suffix;
        int result;
    };
    // Only letters fold: "[" and "{", or "@" and "`", differ by the same ASCII bit as upper and
    // lower case, yet must not match. An empty suffix matches anything, a trailing space defeats
    // the match, and a null on either side gives 0.
    const Case cases[] = {
        {"demo.fli", ".FLI", 1},
        {"FLI", ".FLI", 0},
        {"DEMO.GIF", ".FLI", 0},
        {"x.GiF", ".gif", 1},
        {".FLI", ".FLI", 1},
        {"anything", "", 1},
        {"", "", 1},
        {"", ".FLI", 0},
        {"A[", "a{", 0},  // only letters fold
        {"A@", "a`", 0},
        {"*.FLI", ".fli", 1},
        {"demo.fli ", ".FLI", 0},
        {nullptr, ".FLI", 0},
        {"demo.fli", nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << (c.text ? c.text : "(null)") << " / " << (c.suffix ? c.suffix : "(null)"));
        EXPECT_EQ(suffix_is(c.text, c.suffix), c.result);
    }
}

struct Found {
    std::string name;
    uint8_t attribute;
    uint32_t size;
    bool operator==(const Found&) const = default;
};
// Lets gtest print a Found readably in failure messages.
void PrintTo(const Found& f, std::ostream* os) {
    *os << f.name << " attribute " << int(f.attribute) << " size " << f.size;
}

std::vector<Found> scan(const char* pattern, uint8_t attribute) {
    std::vector<Found> out;
    DirScan s;
    for (int ok = find_first(s, pattern, attribute); ok; ok = find_next(s)) {
        // The name array's last byte must be NUL, and data() copies the name only up to its first
        // NUL.
        EXPECT_EQ(s.entry.name.back(), '\0');
        out.push_back({s.entry.name.data(), s.entry.attribute, s.entry.size});
    }
    return out;
}

TEST_F(Drives, ScansWithWildcardsAndAttributes) {
    support::WriteFile("DEMO.FLI", std::vector<uint8_t>(300));
    support::WriteFile("other.fli", std::vector<uint8_t>(5));
    support::WriteFile("PIC.GIF", std::vector<uint8_t>(7));
    support::WriteFile("README", std::vector<uint8_t>(1));
    support::WriteFile("ABCDEFGH.FLI", std::vector<uint8_t>(2));   // 12 characters: fits
    support::WriteFile("ABCDEFGHI.FLI", std::vector<uint8_t>(2));  // 13: passed over, not cut
    fs::create_directory("Sub");
    fs::create_directory("ANIM.FLI");
    // The ANIM.FLI directory and the PIPE.FLI fifo test attributes: the directory appears only
    // when kAttrDirectory is requested, and the fifo appears in no case.
    ASSERT_EQ(mkfifo("PIPE.FLI", 0600), 0);
    support::WriteFile("Sub/INNER.FLI", std::vector<uint8_t>(9));

    constexpr uint8_t D = kAttrDirectory;
    struct Case {
        const char* pattern;
        uint8_t attribute;
        std::vector<Found> found;
    };
    const Case cases[] = {
        {"*.FLI", 0, {{"ABCDEFGH.FLI", 0, 2}, {"DEMO.FLI", 0, 300}, {"other.fli", 0, 5}}},
        {"*.fli", D, {{"ABCDEFGH.FLI", 0, 2}, {"ANIM.FLI", D, 0}, {"DEMO.FLI", 0, 300}, {"other.fli", 0, 5}}},
        {"*.*",
         D,
         {{".", D, 0},
          {"..", D, 0},
          {"ABCDEFGH.FLI", 0, 2},
          {"ANIM.FLI", D, 0},
          {"DEMO.FLI", 0, 300},
          {"PIC.GIF", 0, 7},
          {"README", 0, 1},
          {"Sub", D, 0},
          {"other.fli", 0, 5}}},
        {"????.*", 0, {{"DEMO.FLI", 0, 300}, {"PIC.GIF", 0, 7}}},  // ? also takes nothing
        {"sub\\*.*", 0, {{"INNER.FLI", 0, 9}}},
        {"C:SUB\\I*", 0, {{"INNER.FLI", 0, 9}}},
        {"*.TGA", D, {}},
        {"NOSUCH\\*.*", D, {}},
        {"D:*.*", D, {}},
        {"", D, {}},
        {nullptr, D, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << (c.pattern ? c.pattern : "(null)") << " attribute " << int(c.attribute));
        EXPECT_EQ(scan(c.pattern, c.attribute), c.found);
    }
}

}  // namespace
