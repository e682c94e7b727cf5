/*
 * Tests the layer that maps DOS-style names (an optional drive letter, backslashes, any letter
 * case) onto host paths. The fixture makes a scratch directory current and fills it with four
 * files and a Sub directory, where two names differ only in case. Against those known host names
 * the tests check resolution, opening, wildcard finding, renaming, deletion, same-file checks and
 * confinement. The listing tests count directory reads through pc::dos_directory_listings and
 * compare kept answers with fresh ones from the same run. The confinement test lifts its own limit
 * with dos_confine(""), because TearDown does not.
 */
#include "pc/dosfs.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Binary mode writes the text byte for byte, so sizes checked later (demo.fli is 10 bytes) equal
// the string lengths. The temporary stream is flushed and closed at the end of the statement.
void write_file(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

// Reads the whole file through stream-buffer iterators; a file that cannot be opened gives an
// empty string rather than an error.
std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> names_in(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    // The sort makes comparisons independent of the host iterator's order. It is byte-wise, so
    // upper-case names such as "Other.FLI" and "Sub" come before lower-case ones.
    std::sort(names.begin(), names.end());
    return names;
}

// "C:\..." for a host path.
std::string dos_name(const std::string& host) {
    // Only slashes are swapped and the leading slash of an absolute host path stays, so "/tmp/x"
    // becomes "C:\tmp\x".
    std::string out = "C:";
    for (char c : host) out += c == '/' ? '\\' : c;
    return out;
}

// A scratch directory with mixed-case names, made the current directory.
class DosFs : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp replaces the six X's in place, so the template must be a writable array. If the
        // assertion fails, SetUp returns early with root_ still empty.
        char tmpl[] = "/tmp/dosfs_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root_ = tmpl;
        // The old directory is saved before switching so TearDown can go back to it. From here on,
        // every relative name in a test resolves against root_.
        old_cwd_ = fs::current_path();
        fs::current_path(root_);
        write_file("mesh.mtx", "mesh");
        write_file("demo.fli", "0123456789");
        write_file("Other.FLI", "x");
        write_file("readme", "r");
        fs::create_directory("Sub");
        write_file("Sub/file.txt", "inner");
        // Dup.txt and dUp.txt differ only in case; the resolve, find and same-file tests rely on
        // this ambiguous pair.
        write_file("Sub/Dup.txt", "upper");
        write_file("Sub/dUp.txt", "lower");
    }
    void TearDown() override {
        // Returns to the saved directory before deleting the tree, so later tests do not start
        // inside a removed directory.
        fs::current_path(old_cwd_);
        fs::remove_all(root_);
    }
    std::string root_;
    fs::path old_cwd_;
};

TEST_F(DosFs, ResolvesNamesWithoutRegardToCase) {
    struct Case {
        const char* name;
        bool for_create;
        bool ok;
        const char* host;
    };
    // for_create lets a missing last component resolve to the name as written, inside an existing
    // directory whose real case is kept, e.g. "sub\NEW.TXT" gives "Sub/NEW.TXT". A missing
    // directory, a file used as a directory, another drive letter or an empty name fails either
    // way. A leading backslash or "C:\" starts at the host root.
    const Case cases[] = {
        {"MESH.MTX", false, true, "mesh.mtx"},
        {"mesh.mtx", false, true, "mesh.mtx"},
        {"C:mesh.mtx", false, true, "mesh.mtx"},
        {"sub\\FILE.TXT", false, true, "Sub/file.txt"},
        {"SUB/File.Txt", false, true, "Sub/file.txt"},
        {"sub\\DUP.TXT", false, true, "Sub/Dup.txt"},  // several match: first in sorted order
        {"sub\\dUp.txt", false, true, "Sub/dUp.txt"},  // as written wins
        {"C:\\tmp", false, true, "/tmp"},
        {"c:/TMP", false, true, "/tmp"},
        {"\\tmp", false, true, "/tmp"},
        {"D:\\tmp", false, false, ""},
        {"d:mesh.mtx", false, false, ""},
        {"", false, false, ""},
        {"", true, false, ""},
        {"missing.txt", false, false, ""},
        {"missing.txt", true, true, "missing.txt"},
        {"sub\\NEW.TXT", true, true, "Sub/NEW.TXT"},
        {"sub\\FILE.TXT", true, true, "Sub/file.txt"},
        {"NODIR\\new.txt", true, false, ""},
        {"mesh.mtx\\new.txt", true, false, ""},
    };
    for (const Case& c : cases) {
        // host starts as "stale", so a successful resolve must replace it entirely; failing cases
        // do not check it.
        std::string host = "stale";
        EXPECT_EQ(pc::dos_resolve(c.name, host, c.for_create), c.ok) << c.name;
        if (c.ok) {
            EXPECT_EQ(host, c.host) << c.name;
        }
    }
    std::string host;
    // The absolute form of the scratch path, with SUB in upper case, must resolve back to the real
    // case of every component.
    ASSERT_TRUE(pc::dos_resolve(dos_name(root_) + "\\SUB\\FILE.TXT", host));
    EXPECT_EQ(host, root_ + "/Sub/file.txt");
}

// The kept listings answer as a fresh listing would, name for name, and
// list a directory once however many new names are looked up in it.
TEST_F(DosFs, KeptListingsAnswerAsFreshOnesAndListOnce) {
    // The same names appear in several cases, so kept listings must reproduce every fresh answer:
    // the first-in-sorted-order choice between Dup and dUp, and the failure for nothing.txt.
    std::vector<std::string> names = {"MESH.MTX",     "Mesh.Mtx",      "sub\\DUP.TXT", "sub\\dup.txt",
                                      "SUB\\dUp.txt", "sub\\FILE.TXT", "other.fli",    "OTHER.fli",
                                      "sub",          "SUB\\",         "README",       "nothing.txt"};
    // Forty names missing from Sub: without kept listings each of these lookups lists a directory
    // at least once, which is why at least 40 listings are expected below.
    for (int i = 0; i < 40; ++i) names.push_back("sub\\NEW" + std::to_string(i) + ".TXT");
    // Both modes run because create mode turns missing names into successes, and those results
    // must still match the fresh ones.
    for (const bool for_create : {false, true}) {
        std::vector<std::pair<bool, std::string>> fresh;
        const long before = pc::dos_directory_listings();
        for (const std::string& n : names) {
            std::string host;
            const bool ok = pc::dos_resolve(n, host, for_create);
            fresh.emplace_back(ok, host);
        }
        EXPECT_GE(pc::dos_directory_listings() - before, 40);
        // Listings are kept only while a CaseBlindListings object lives. This one ends with each
        // loop pass, so the next pass starts with nothing kept.
        const pc::CaseBlindListings listings;
        const long kept_before = pc::dos_directory_listings();
        for (size_t i = 0; i < names.size(); ++i) {
            std::string host;
            const bool ok = pc::dos_resolve(names[i], host, for_create);
            EXPECT_EQ(std::make_pair(ok, host), fresh[i]) << names[i];
        }
        EXPECT_EQ(pc::dos_directory_listings() - kept_before, 2)
            << "the current directory and Sub, once each";
    }
}

// A name found in a kept listing that has gone since lists the directory
// again; the listings go with the last keeper.
TEST_F(DosFs, KeptListingsFollowNamesThatChanged) {
    std::string host;
    {
        const pc::CaseBlindListings listings;
        ASSERT_TRUE(pc::dos_resolve("SUB\\FILE.TXT", host));
        EXPECT_EQ(host, "Sub/file.txt");
        // Changing only the case makes the kept entry stale; the lookup below must notice that and
        // list Sub again to find FILE.txt.
        fs::rename("Sub/file.txt", "Sub/FILE.txt");
        ASSERT_TRUE(pc::dos_resolve("sub\\File.Txt", host));
        EXPECT_EQ(host, "Sub/FILE.txt");
        fs::remove("Sub/FILE.txt");
        // After the removal, a new listing lacks the name as well, so resolution fails.
        EXPECT_FALSE(pc::dos_resolve("sub\\File.Txt", host));
        // Added meanwhile under another case: not seen while the listing is kept.
        write_file("Sub/fiLe.txt", "again");
        EXPECT_FALSE(pc::dos_resolve("sub\\File.Txt", host));
    }
    // The keeper has been destroyed, so this lookup lists Sub anew and sees fiLe.txt.
    ASSERT_TRUE(pc::dos_resolve("sub\\File.Txt", host));
    EXPECT_EQ(host, "Sub/fiLe.txt");
}

TEST_F(DosFs, OddNamesFailWithoutHarm) {
    // Odd inputs: a 5000-character leaf, a path of 1500 short components (4501 characters), an
    // embedded NUL that would name mesh.mtx if the string were cut there, and runs of backslashes.
    const std::string long_leaf(5000, 'A');
    std::string long_path;
    for (int i = 0; i < 1500; ++i) long_path += "ab\\";
    const std::string odd[] = {long_leaf, long_path + "x", std::string("mesh.mtx\0x", 10), "\\\\\\",
                               "C:\\\\"};
    for (const std::string& name : odd) {
        pc::FindState st;
        pc::FindData fd;
        // If "wb" succeeded it would create a file; the listing at the end shows that nothing
        // appeared or disappeared.
        EXPECT_FALSE(pc::dos_fopen(name, "wb")) << name.substr(0, 20);
        EXPECT_FALSE(pc::dos_fopen(name, "rb")) << name.substr(0, 20);
        EXPECT_FALSE(pc::dos_findfirst(name, pc::kAttrDirectory, st, fd)) << name.substr(0, 20);
        EXPECT_FALSE(pc::dos_delete(name)) << name.substr(0, 20);
    }
    EXPECT_FALSE(pc::dos_exists(long_leaf));
    EXPECT_FALSE(pc::dos_chdir(long_path));
    EXPECT_EQ(names_in("."),
              (std::vector<std::string>{"Other.FLI", "Sub", "demo.fli", "mesh.mtx", "readme"}));
}

TEST_F(DosFs, OpensExistingFilesUnderAnyCase) {
    pc::FilePtr f = pc::dos_fopen("MESH.MTX", "rb");
    ASSERT_TRUE(f);
    char buf[8] = {};
    // buf holds 8 bytes but the file has 4, so the count fread returns confirms the file's length
    // too.
    EXPECT_EQ(std::fread(buf, 1, sizeof buf, f.get()), 4u);
    EXPECT_EQ(std::string(buf, 4), "mesh");
    // Closes the read handle before the same file is reopened for writing.
    f.reset();

    // Writing a name that exists under another case replaces that file.
    f = pc::dos_fopen("Mesh.Mtx", "wb");
    ASSERT_TRUE(f);
    std::fputs("new", f.get());
    // The content check then shows that the write went into the existing lower-case file rather
    // than into a new Mesh.Mtx.
    EXPECT_TRUE(pc::dos_fclose_checked(f));
    EXPECT_EQ(read_file("mesh.mtx"), "new");

    f = pc::dos_fopen("sub\\OUT.DAT", "wb");
    ASSERT_TRUE(f);
    EXPECT_TRUE(pc::dos_fclose_checked(f));
    // The new file keeps the case given for its leaf, inside the existing Sub, and nothing new
    // appears in the current directory.
    EXPECT_EQ(names_in("Sub"), (std::vector<std::string>{"Dup.txt", "OUT.DAT", "dUp.txt", "file.txt"}));
    EXPECT_EQ(names_in("."),
              (std::vector<std::string>{"Other.FLI", "Sub", "demo.fli", "mesh.mtx", "readme"}));

    // "r+b" needs an existing file, so a missing one fails instead of being created; a null mode
    // fails too.
    EXPECT_FALSE(pc::dos_fopen("missing.dat", "r+b"));
    EXPECT_FALSE(pc::dos_fopen("mesh.mtx", nullptr));
}

TEST_F(DosFs, CreateInMissingDirectoryFails) {
    EXPECT_FALSE(pc::dos_fopen("NODIR\\X.TXT", "wb"));
    EXPECT_FALSE(pc::dos_fopen("NODIR\\X.TXT", "ab"));
    EXPECT_FALSE(pc::dos_rename("MESH.MTX", "NODIR\\M.MTX"));
    // No directory or file was made as a side effect, and the failed rename left mesh.mtx in
    // place.
    EXPECT_EQ(names_in("."),
              (std::vector<std::string>{"Other.FLI", "Sub", "demo.fli", "mesh.mtx", "readme"}));
}

// Names found, each with a trailing backslash when listed as a directory.
std::vector<std::string> find_all(const std::string& pattern, uint8_t attrib) {
    // Follows the findfirst/findnext protocol: st carries the position between calls, fd is
    // overwritten by each hit, and the loop stops at the first false.
    std::vector<std::string> out;
    pc::FindState st;
    pc::FindData fd;
    for (bool more = pc::dos_findfirst(pattern, attrib, st, fd); more; more = pc::dos_findnext(st, fd))
        out.push_back(fd.name + ((fd.attrib & pc::kAttrDirectory) ? "\\" : ""));
    return out;
}

TEST_F(DosFs, FindsNamesByWildcard) {
    using V = std::vector<std::string>;
    // Results come in byte-wise order after "." and "..", which appear only when kAttrDirectory is
    // requested.
    const V all_with_dirs = {".\\", "..\\", "Other.FLI", "Sub\\", "demo.fli", "mesh.mtx", "readme"};
    struct Case {
        const char* pattern;
        uint8_t attrib;
        V expected;
    };
    const Case cases[] = {
        {"*.FLI", 0, {"Other.FLI", "demo.fli"}},
        {"*.fli", pc::kAttrDirectory, {"Other.FLI", "demo.fli"}},
        {"*.*", 0, {"Other.FLI", "demo.fli", "mesh.mtx", "readme"}},
        {"*.*", pc::kAttrDirectory, all_with_dirs},
        {"C:*", pc::kAttrDirectory, all_with_dirs},
        {"SUB\\*.TXT", 0, {"Dup.txt", "dUp.txt", "file.txt"}},
        {"sub/FILE.*", 0, {"file.txt"}},
        {"DEMO.?LI", 0, {"demo.fli"}},
        {"README.*", 0, {"readme"}},
        {"READ??.*", 0, {"readme"}},
        {"MESH????.MTX", 0, {"mesh.mtx"}},
        {"SU?", pc::kAttrDirectory, {"Sub\\"}},
        {"SUB", 0, {}},
        {"nothing*", pc::kAttrDirectory, {}},
        {"NODIR\\*.*", pc::kAttrDirectory, {}},
        {"D:*.*", pc::kAttrDirectory, {}},
        {"", pc::kAttrDirectory, {}},
        {"sub\\", pc::kAttrDirectory, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(find_all(c.pattern, c.attrib), c.expected) << c.pattern;

    pc::FindState st;
    pc::FindData fd;
    ASSERT_TRUE(pc::dos_findfirst("DEMO.FLI", 0, st, fd));
    // demo.fli holds 10 bytes and is an ordinary file with attribute 0. After the only match has
    // been returned, findnext keeps returning false on further calls.
    EXPECT_EQ(fd.size, 10u);
    EXPECT_EQ(fd.attrib, 0);
    EXPECT_FALSE(pc::dos_findnext(st, fd));
    EXPECT_FALSE(pc::dos_findnext(st, fd));
}

TEST_F(DosFs, RootListsNoDotEntries) {
    // At the host root "." and ".." are left out, while /tmp, which holds the scratch directory,
    // must be listed.
    std::vector<std::string> root = find_all("C:\\*.*", pc::kAttrDirectory);
    EXPECT_NE(std::find(root.begin(), root.end(), "tmp\\"), root.end());
    EXPECT_EQ(std::find(root.begin(), root.end(), ".\\"), root.end());
    EXPECT_EQ(std::find(root.begin(), root.end(), "..\\"), root.end());
    for (std::string& n : root)
        if (n.back() == '\\') n.pop_back();
    // Trailing backslashes were stripped first, so the directory marks do not affect the order
    // check.
    EXPECT_TRUE(std::is_sorted(root.begin(), root.end()));
}

TEST_F(DosFs, CurrentDirectoryInDosForm) {
    std::string expected = "C:\\";
    // Drops root_'s leading slash after "C:\", so "/tmp/dosfs_abc" becomes "C:\tmp\dosfs_abc"; the
    // host root alone gives "C:\".
    for (char c : root_.substr(1)) expected += c == '/' ? '\\' : c;
    EXPECT_EQ(pc::dos_getcwd(), expected);
    fs::current_path("/");
    EXPECT_EQ(pc::dos_getcwd(), "C:\\");

    // Numbering starts at 0 for A:, so C: is 2 and it is the only drive that exists; negative and
    // larger numbers are rejected.
    EXPECT_EQ(pc::dos_getdrive(), 2);
    const std::pair<int, bool> drives[] = {{-1, false}, {0, false}, {1, false},
                                           {2, true},   {3, false}, {25, false}};
    for (auto [drive, valid] : drives) EXPECT_EQ(pc::dos_drive_exists(drive), valid) << drive;
}

TEST_F(DosFs, ChangesDirectoryAndBack) {
    const std::string start = pc::dos_getcwd();
    ASSERT_EQ(start, dos_name(root_));
    EXPECT_TRUE(pc::dos_chdir("SUB"));
    EXPECT_EQ(pc::dos_getcwd(), start + "\\Sub");
    EXPECT_TRUE(pc::dos_chdir(".."));
    EXPECT_EQ(pc::dos_getcwd(), start);
    // "C:" alone keeps the directory, while "c:\" goes to the host root. An absolute path with a
    // lower-case "sub" lands in Sub, shown in its real case.
    EXPECT_TRUE(pc::dos_chdir("C:"));
    EXPECT_EQ(pc::dos_getcwd(), start);
    EXPECT_TRUE(pc::dos_chdir("c:\\"));
    EXPECT_EQ(pc::dos_getcwd(), "C:\\");
    EXPECT_TRUE(pc::dos_chdir(start + "\\sub"));
    EXPECT_EQ(pc::dos_getcwd(), start + "\\Sub");
    EXPECT_TRUE(pc::dos_chdir(start));

    // Every refused change must leave the current directory where it was.
    for (const char* bad : {"", "D:", "D:\\", "nosuch", "mesh.mtx", "C:\\nosuch\\x"}) {
        EXPECT_FALSE(pc::dos_chdir(bad)) << bad;
        EXPECT_EQ(pc::dos_getcwd(), start) << bad;
    }
}

TEST_F(DosFs, CloseReportsLostWrites) {
    // Opening /dev/full succeeds, but writes to it fail for lack of space. Because stdio may
    // buffer the 100 bytes until close, dos_fclose_checked is where the loss shows. The pointer is
    // reset whether the close succeeds or fails.
    pc::FilePtr full = pc::dos_fopen("C:\\dev\\full", "wb");
    ASSERT_TRUE(full);
    const char data[100] = {};
    std::fwrite(data, 1, sizeof data, full.get());
    EXPECT_FALSE(pc::dos_fclose_checked(full));
    EXPECT_FALSE(full);

    pc::FilePtr ok = pc::dos_fopen("ok.dat", "wb");
    ASSERT_TRUE(ok);
    std::fwrite("abc", 1, 3, ok.get());
    EXPECT_TRUE(pc::dos_fclose_checked(ok));
    EXPECT_FALSE(ok);
    EXPECT_EQ(read_file("ok.dat"), "abc");

    pc::FilePtr none;
    // An empty FilePtr counts as a failure rather than as nothing to do.
    EXPECT_FALSE(pc::dos_fclose_checked(none));
}

TEST_F(DosFs, RenameReplacesAndDeleteRemoves) {
    EXPECT_TRUE(pc::dos_exists("MESH.MTX"));
    EXPECT_TRUE(pc::dos_exists("sub"));
    EXPECT_FALSE(pc::dos_exists("nosuch"));
    EXPECT_FALSE(pc::dos_exists(""));

    // DEMO.FLI matches the existing demo.fli, which is replaced: its content becomes "mesh" and
    // mesh.mtx disappears.
    EXPECT_TRUE(pc::dos_rename("MESH.MTX", "DEMO.FLI"));
    EXPECT_EQ(read_file("demo.fli"), "mesh");
    EXPECT_EQ(names_in("."), (std::vector<std::string>{"Other.FLI", "Sub", "demo.fli", "readme"}));

    // Moving a file into Sub keeps the new leaf's case as written.
    EXPECT_TRUE(pc::dos_rename("readme", "sub\\README.TXT"));
    EXPECT_EQ(read_file("Sub/README.TXT"), "r");

    EXPECT_FALSE(pc::dos_rename("nosuch", "x"));
    EXPECT_FALSE(pc::dos_rename("", "x"));
    EXPECT_FALSE(pc::dos_rename("demo.fli", ""));
    // Deleting works under any case, but only once; the second attempt finds nothing.
    EXPECT_TRUE(pc::dos_delete("Demo.Fli"));
    EXPECT_FALSE(pc::dos_delete("Demo.Fli"));
    EXPECT_EQ(names_in("."), (std::vector<std::string>{"Other.FLI", "Sub"}));
}

TEST_F(DosFs, SameFileHoweverItIsNamed) {
    fs::create_symlink("demo.fli", "link.fli");
    fs::create_hard_link("readme", "Sub/again");
    struct Case {
        std::string a, b;
        bool same;
    };
    // Same file means the same underlying file, so a symlink, a hard link, a change of case or a
    // "." component all count. Two distinct files that differ only in case do not, and a missing
    // name is not the same even as itself.
    const Case cases[] = {
        {"demo.fli", "demo.fli", true},
        {"demo.fli", "DEMO.FLI", true},
        {"demo.fli", dos_name((fs::path(root_) / "DEMO.FLI").string()), true},
        {"demo.fli", "link.fli", true},
        {"readme", "sub\\AGAIN", true},
        {"Sub\\file.txt", "sub/./FILE.TXT", true},
        {"demo.fli", "other.fli", false},
        {"Sub\\Dup.txt", "Sub\\dUp.txt", false},
        {"demo.fli", "nosuch", false},
        {"nosuch", "nosuch", false},
        {"", "", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pc::dos_same_file(c.a, c.b), c.same) << c.a << " and " << c.b;
        // Every pair is also checked in reverse order, so the result must not depend on which name
        // comes first.
        EXPECT_EQ(pc::dos_same_file(c.b, c.a), c.same) << c.b << " and " << c.a;
    }
    // Identities tell files apart, and a missing name has none.
    EXPECT_EQ(pc::dos_file_identity("DEMO.FLI"), pc::dos_file_identity("link.fli"));
    EXPECT_NE(pc::dos_file_identity("demo.fli"), pc::dos_file_identity("readme"));
    // A missing name's identity tests as false.
    EXPECT_FALSE(pc::dos_file_identity("nosuch"));
}

// Confined to Sub, a name resolves only to what lies in Sub, however it
// climbs out; listings and changes of directory stop at its edge too.
TEST_F(DosFs, ConfinedNamesStayInTheirDirectory) {
    // The "up" symlink inside Sub points at the scratch root, so escape through a link is tested
    // as well as escape through ".." and absolute names.
    fs::create_symlink("..", "Sub/up");
    // The change into Sub comes before the confinement, so the relative cases start inside Sub.
    ASSERT_TRUE(pc::dos_chdir("Sub"));
    pc::dos_confine(root_ + "/Sub");
    struct Case {
        std::string name;
        bool for_create;
        bool ok;
    };
    const Case cases[] = {
        {"FILE.TXT", false, true},
        {"new.mtx", true, true},
        {".", false, true},
        {dos_name(root_ + "/Sub/file.txt"), false, true},
        {"..\\mesh.mtx", false, false},
        {"..\\new.mtx", true, false},
        {"..", false, false},
        {"up\\mesh.mtx", false, false},
        {"up\\new.mtx", true, false},
        {dos_name(root_ + "/mesh.mtx"), false, false},
        {"\\tmp", false, false},
        {"C:\\", false, false},
    };
    for (const Case& c : cases) {
        std::string host;
        EXPECT_EQ(pc::dos_resolve(c.name, host, c.for_create), c.ok) << c.name;
        // A refused name must leave host empty rather than holding the path outside Sub.
        if (!c.ok) {
            EXPECT_EQ(host, "") << c.name;
        }
    }
    pc::FindState state;
    pc::FindData found;
    EXPECT_TRUE(pc::dos_findfirst("*.TXT", 0, state, found));
    EXPECT_FALSE(pc::dos_findfirst("..\\*.*", 0, state, found));
    EXPECT_FALSE(pc::dos_findfirst("\\*.*", pc::kAttrDirectory, state, found));
    EXPECT_FALSE(pc::dos_chdir(".."));
    EXPECT_FALSE(pc::dos_fopen("..\\made.txt", "wb"));
    // An empty path lifts the confinement, which would otherwise carry over into later tests.
    pc::dos_confine("");
    std::string host;
    EXPECT_TRUE(pc::dos_resolve("..\\mesh.mtx", host)) << "the confinement lifted";
    // The create that was refused while confined really made nothing in the scratch root.
    EXPECT_FALSE(fs::exists(fs::path(root_) / "made.txt"));
}

}  // namespace
