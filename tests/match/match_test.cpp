// Matching through the door: a photo bent by a known field found again to
// within a fraction of an editor pixel, the editor's rules kept by every
// result, a cancelled match changing nothing, and the door's word when the
// module is missing or not the one it was built with.
#include "match/match.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "bent_field.h"
#include "support/files.h"
#include "support/process.h"
#include "support/scratch_dir.h"

namespace fs = std::filesystem;
using namespace support;

namespace {

// The photo and its bent twin, fitted to the working size once for all tests.
struct Pair {
    photo::Image first, second;
};

Pair BentPair(const std::string& name, photo::Fit fit) {
    Pair p;
    const std::vector<uint8_t> bytes = ReadFile(std::string(ZENTIX_TEST_PHOTOS) + "/" + name);
    if (bytes.empty()) return p;
    photo::Decoded d = photo::ImportPhoto(bytes.data(), bytes.size(), match::WorkingTarget(fit));
    if (!d.ok()) return p;
    p.first = std::move(d.image);
    p.second = Bend(static_cast<double>(p.first.width) / p.first.height).Bent(p.first);
    return p;
}

const Pair& Coffee() {
    static const Pair pair = BentPair("coffee.png", photo::Fit::Crop);
    return pair;
}

// A face, all of it: padded, as a crop to 16:10 would cut into the head.
const Pair& Astronaut() {
    static const Pair pair = BentPair("astronaut.png", photo::Fit::Pad);
    return pair;
}

#define NEED_PHOTO()                                                          \
    ASSERT_FALSE(Coffee().first.bgr.empty() || Astronaut().first.bgr.empty()) \
        << "the photos are missing from " ZENTIX_TEST_PHOTOS                  \
           ": their fixture test fetches "                                    \
           "them from Debian's packages"

match::Request RequestFor(const Pair& pair) {
    match::Request r;
    r.first = &pair.first;
    r.second = &pair.second;
    return r;
}

// A first matrix: an even grid with its inner points moved by up to
// `jitter` pixels, or (`fold`) moved anywhere at all.
core::Matrices FirstMatrix(int columns, int rows, int jitter, unsigned seed, bool fold = false) {
    core::Matrices m = match::EvenGrid(columns, rows);
    std::mt19937 random(seed);
    for (int c = 2; c < columns; ++c) {
        for (int r = 2; r < rows; ++r) {
            if (fold) {
                m.x[1][c][r] = static_cast<int16_t>(std::uniform_int_distribution<int>(0, 319)(random));
                m.y[1][c][r] = static_cast<int16_t>(std::uniform_int_distribution<int>(0, 199)(random));
            } else if (jitter > 0) {
                std::uniform_int_distribution<int> d(-jitter, jitter);
                m.x[1][c][r] = static_cast<int16_t>(m.x[1][c][r] + d(random));
                m.y[1][c][r] = static_cast<int16_t>(m.y[1][c][r] + d(random));
            }
        }
    }
    // The second matrix starts far from any answer.
    for (int c = 1; c <= core::kMaxLines; ++c)
        for (int r = 1; r <= core::kMaxLines; ++r) m.x[2][c][r] = m.y[2][c][r] = -7;
    return m;
}

// The editor's rules, each broken one named.
std::string RulesBroken(const core::Matrices& m) {
    std::string broken;
    auto say = [&](const std::string& s) { broken += s + "; "; };
    for (int c = 1; c <= m.max_x; ++c) {
        for (int r = 1; r <= m.max_y; ++r) {
            const int x = m.x[2][c][r], y = m.y[2][c][r];
            const std::string at = "(" + std::to_string(c) + "," + std::to_string(r) + ")";
            if (x < 320 || x > 639 || y < 0 || y > 199) say("outside " + at);
            if (c == 1 && x != 320) say("off the left edge " + at);
            if (c == m.max_x && x != 639) say("off the right edge " + at);
            if (r == 1 && y != 0) say("off the top " + at);
            if (r == m.max_y && y != 199) say("off the bottom " + at);
            if (c > 1 && x <= m.x[2][c - 1][r]) say("crosses its left neighbour " + at);
            if (r > 1 && y <= m.y[2][c][r - 1]) say("crosses the one above " + at);
        }
    }
    return broken;
}

struct FieldCase {
    int columns, rows, jitter;
};

class KnownField : public ::testing::TestWithParam<FieldCase> {};

// The found second matrix against the true places, inner points whose true
// place is inside the picture (border points are held on their borders).
// How far the found second matrix lies from the true places: the mean, the
// 90th percentile and the mean drift each way, over the inner points whose
// place and true place both lie between `left` and `right` (editor columns
// of the picture's own part) and inside the picture (border points are
// held on their borders).
struct Errors {
    size_t count = 0;
    double mean = 0, p90 = 0, bias_x = 0, bias_y = 0;
};

Errors ErrorsOf(const core::Matrices& m, double left = 1, double right = 318) {
    const Bend bend(1.6);
    std::vector<double> errors;
    Errors e;
    for (int c = 2; c < m.max_x; ++c) {
        for (int r = 2; r < m.max_y; ++r) {
            const Spot p{(m.x[1][c][r] + 0.5) / 320, (m.y[1][c][r] + 0.5) / 200};
            const Spot q = bend.TruePlace(p);
            const double tx = q.u * 320 - 0.5, ty = q.v * 200 - 0.5;
            if (m.x[1][c][r] < left || m.x[1][c][r] > right || tx < left || tx > right || ty < 1 || ty > 198)
                continue;
            const double ex = m.x[2][c][r] - 320 - tx, ey = m.y[2][c][r] - ty;
            e.bias_x += ex;
            e.bias_y += ey;
            errors.push_back(std::hypot(ex, ey));
        }
    }
    e.count = errors.size();
    if (errors.empty()) return e;
    for (double d : errors) e.mean += d;
    e.mean /= e.count;
    e.bias_x /= e.count;
    e.bias_y /= e.count;
    std::sort(errors.begin(), errors.end());
    e.p90 = errors[errors.size() * 9 / 10];
    return e;
}

TEST_P(KnownField, SecondMatrixWithinAFractionOfAPixel) {
    NEED_PHOTO();
    const FieldCase f = GetParam();
    core::Matrices m = FirstMatrix(f.columns, f.rows, f.jitter, 7);
    ASSERT_TRUE(match::MatchSecond(RequestFor(Coffee()), m).ok());
    const Errors e = ErrorsOf(m);
    ASSERT_GT(e.count, static_cast<size_t>((f.columns - 2) * (f.rows - 2) / 2));
    std::cout << "known field " << f.columns << "x" << f.rows << ": mean " << e.mean << ", 90th percentile "
              << e.p90 << ", bias " << e.bias_x << " " << e.bias_y << "\n";
    EXPECT_LE(e.mean, 0.5);
    EXPECT_LE(e.p90, 1.0);
    // Whole pixels are rounded, not cut: no drift either way.
    EXPECT_LT(std::abs(e.bias_x), 0.15);
    EXPECT_LT(std::abs(e.bias_y), 0.15);
    EXPECT_EQ(RulesBroken(m), "");
}

// A face bent by the same field: the grid laid through its landmarks, the
// second matrix found following both faces' landmarks near the face. Only
// the points on the photo count, not those in the padding's bars, where
// black matches black anywhere.
TEST(KnownFieldFaces, SecondMatrixFollowsTheFace) {
    NEED_PHOTO();
    match::Request r = RequestFor(Astronaut());
    r.faces = true;
    core::Matrices m;
    ASSERT_TRUE(match::LayFaceGrid(r, match::kDefaultColumns, match::kDefaultRows, m).ok());
    ASSERT_TRUE(match::MatchSecond(r, m).ok());
    // The astronaut is square: 600 of the 960 columns, 200 of the 320 in the editor.
    const Errors e = ErrorsOf(m, 60, 259);
    ASSERT_GE(e.count, 10u);
    std::cout << "known field with faces " << m.max_x << "x" << m.max_y << ": mean " << e.mean
              << ", 90th percentile " << e.p90 << " over " << e.count << " points\n";
    EXPECT_LE(e.mean, 0.75);
    EXPECT_LE(e.p90, 1.5);
    EXPECT_EQ(RulesBroken(m), "");
}

// No face, no match by faces: the picture is named and nothing changes.
TEST(KnownFieldFaces, APictureWithoutAFaceIsSaid) {
    NEED_PHOTO();
    match::Request r = RequestFor(Coffee());
    r.faces = true;
    core::Matrices m = FirstMatrix(9, 7, 0, 3);
    const core::Matrices before = m;
    const base::Result laid = match::LayFaceGrid(r, 9, 7, m);
    ASSERT_FALSE(laid.ok());
    EXPECT_EQ(laid.why(), "No face was found in the first picture");
    const base::Result matched = match::MatchSecond(r, m);
    ASSERT_FALSE(matched.ok());
    EXPECT_EQ(matched.why(), "No face was found in the first picture");
    EXPECT_EQ(std::memcmp(&m, &before, sizeof m), 0);
    Pair face_then_none{Astronaut().first, Coffee().first};
    const base::Result second = match::MatchSecond(RequestFor(face_then_none), m);
    ASSERT_TRUE(second.ok());  // without faces a match is a match
    r = RequestFor(face_then_none);
    r.faces = true;
    m = FirstMatrix(9, 7, 0, 3);
    EXPECT_EQ(match::MatchSecond(r, m).why(), "No face was found in the second picture");
    EXPECT_EQ(std::memcmp(&m, &before, sizeof m), 0);
}

INSTANTIATE_TEST_SUITE_P(Grids, KnownField,
                         ::testing::Values(FieldCase{32, 32, 0}, FieldCase{17, 11, 4}, FieldCase{9, 7, 0}),
                         [](const ::testing::TestParamInfo<FieldCase>& i) {
                             return std::to_string(i.param.columns) + "x" + std::to_string(i.param.rows);
                         });

// Random first matrices, some folded, some with points a pixel apart: the
// second always keeps the editor's rules; entries beyond the counts and
// the first matrix are left alone.
TEST(MatchRules, EveryResultKeepsTheEditorsRules) {
    NEED_PHOTO();
    struct Case {
        int columns, rows;
        bool fold;
        unsigned seed;
    };
    for (const Case k :
         {Case{32, 32, true, 1}, Case{5, 30, true, 2}, Case{20, 3, false, 3}, Case{12, 12, true, 4}}) {
        core::Matrices m = FirstMatrix(k.columns, k.rows, 9, k.seed, k.fold);
        const core::Matrices before = m;
        ASSERT_TRUE(match::MatchSecond(RequestFor(Coffee()), m).ok());
        EXPECT_EQ(RulesBroken(m), "") << k.columns << "x" << k.rows;
        EXPECT_EQ(std::memcmp(m.x[1], before.x[1], sizeof m.x[1]), 0);
        EXPECT_EQ(std::memcmp(m.y[1], before.y[1], sizeof m.y[1]), 0);
        for (int c = 1; c <= core::kMaxLines; ++c) {
            for (int r = 1; r <= core::kMaxLines; ++r) {
                if (c <= k.columns && r <= k.rows) continue;
                EXPECT_EQ(m.x[2][c][r], -7);
                EXPECT_EQ(m.y[2][c][r], -7);
            }
        }
    }
}

// The same picture twice: every point stays where it is.
TEST(MatchRules, SamePictureTwiceGivesTheFirstMatrixBack) {
    NEED_PHOTO();
    Pair same{Coffee().first, Coffee().first};
    core::Matrices m = FirstMatrix(23, 19, 5, 11);
    ASSERT_TRUE(match::MatchSecond(RequestFor(same), m).ok());
    for (int c = 1; c <= m.max_x; ++c) {
        for (int r = 1; r <= m.max_y; ++r) {
            EXPECT_EQ(m.x[2][c][r], m.x[1][c][r] + 320) << c << "," << r;
            EXPECT_EQ(m.y[2][c][r], m.y[1][c][r]) << c << "," << r;
        }
    }
}

// Stopped at each of its stages in turn, a match fails as cancelled and
// changes nothing; let run, it is told every stage up to 100.
TEST(MatchProgress, StoppingAtAnyStageChangesNothing) {
    NEED_PHOTO();
    std::vector<int> told;
    core::Matrices m = FirstMatrix(9, 7, 3, 5);
    match::Request r = RequestFor(Coffee());
    r.progress = [&](int percent) {
        told.push_back(percent);
        return true;
    };
    ASSERT_TRUE(match::MatchSecond(r, m).ok());
    ASSERT_GE(told.size(), 3u);
    EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));
    EXPECT_EQ(told.back(), 100);
    for (size_t stop = 0; stop < told.size(); ++stop) {
        core::Matrices n = FirstMatrix(9, 7, 3, 5);
        const core::Matrices before = n;
        size_t calls = 0;
        r.progress = [&](int) { return calls++ < stop; };
        const base::Result result = match::MatchSecond(r, n);
        ASSERT_FALSE(result.ok()) << "stopped at call " << stop;
        EXPECT_EQ(result.why(), match::kCancelled);
        EXPECT_EQ(calls, stop + 1);
        EXPECT_EQ(std::memcmp(&n, &before, sizeof n), 0);
    }
}

TEST(MatchRequests, PicturesOfTwoSizesAreRefused) {
    NEED_PHOTO();
    Pair odd{Coffee().first, photo::Image{8, 8, std::vector<uint8_t>(8 * 8 * 3)}};
    core::Matrices m = FirstMatrix(4, 4, 0, 1);
    const core::Matrices before = m;
    const base::Result result = match::MatchSecond(RequestFor(odd), m);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.why(), "The two pictures are not of one size");
    EXPECT_EQ(std::memcmp(&m, &before, sizeof m), 0);
}

// Run in a copy of this program (see the door tests below): what the door
// says, on standard error.
TEST(MatchDoorProbe, DISABLED_Tell) {
    const base::Result available = match::MatchingAvailable();
    core::Matrices m = match::EvenGrid(3, 3);
    const core::Matrices before = m;
    const photo::Image picture{16, 16, std::vector<uint8_t>(16 * 16 * 3)};
    match::Request r;
    r.first = r.second = &picture;
    const base::Result matched = match::MatchSecond(r, m);
    std::cerr << "available: " << (available.ok() ? "yes" : available.why()) << "\n"
              << "match: " << (matched.ok() ? "yes" : matched.why()) << "\n"
              << "unchanged: " << (std::memcmp(&m, &before, sizeof m) == 0 ? "yes" : "no") << "\n";
}

// This program copied into a folder of its own, with or without something
// named zentix_match.so beside it.
std::string DoorSays(const fs::path& dir, const fs::path& module) {
    const fs::path program = dir / "match_test";
    fs::copy_file("/proc/self/exe", program);
    if (!module.empty()) fs::copy_file(module, dir / "zentix_match.so");
    ChildEnd end = RunChild(program.string(), {program.string(), "--gtest_also_run_disabled_tests",
                                               "--gtest_filter=MatchDoorProbe.*"});
    EXPECT_TRUE(end.exited && end.code == 0) << end.err;
    return end.err;
}

class MatchDoor : public ScratchDirTest {};

TEST_F(MatchDoor, ModuleBesideTheProgramIsFound) {
    EXPECT_NE(DoorSays(dir(), ZENTIX_MATCH_MODULE_FILE).find("available: yes\n"), std::string::npos);
}

TEST_F(MatchDoor, NoModuleSaysWhyAndChangesNothing) {
    const std::string said = DoorSays(dir(), {});
    const std::string why = "Matching is not available: zentix_match.so is not installed beside this program";
    EXPECT_NE(said.find("available: " + why + "\n"), std::string::npos) << said;
    EXPECT_NE(said.find("match: " + why + "\n"), std::string::npos) << said;
    EXPECT_NE(said.find("unchanged: yes\n"), std::string::npos) << said;
}

TEST_F(MatchDoor, ModuleOfAnotherVersionIsRefused) {
    const std::string said = DoorSays(dir(), ZENTIX_MATCH_OLD_MODULE_FILE);
    EXPECT_NE(
        said.find("available: Matching is not available: zentix_match.so is of another version than this "
                  "program\n"),
        std::string::npos)
        << said;
    EXPECT_NE(said.find("unchanged: yes\n"), std::string::npos) << said;
}

TEST_F(MatchDoor, FileThatIsNoLibraryIsRefused) {
    WriteFile(dir() / "not_a_library", std::vector<uint8_t>(64, 'x'));
    const std::string said = DoorSays(dir(), dir() / "not_a_library");
    EXPECT_NE(said.find("available: Matching is not available: "), std::string::npos) << said;
    EXPECT_NE(said.find("unchanged: yes\n"), std::string::npos) << said;
}

}  // namespace
