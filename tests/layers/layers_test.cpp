// The include lines of the whole tree follow the layers: a file includes
// only from its own library or from the libraries below it, and the headers
// of no library include each other in a circle.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path kRoot = ZENTIX_SOURCE_DIR;

// Each library folder with the folders it may include from, its own first.
const std::map<std::string, std::set<std::string>> kLayers = {
    {"pc", {"pc"}},
    // Photos in: pure work on bytes and pixels, on nothing of ours.
    {"photo", {"photo"}},
    {"core", {"core", "photo", "pc"}},
    {"fli", {"fli", "core"}},
    {"encode", {"encode", "core", "fli", "pc"}},
    {"morph", {"morph", "encode", "core", "fli", "pc"}},
    {"editor", {"editor", "morph", "encode", "core", "fli", "pc"}},
    // Full-size runs fit the pictures at their own size, never through 320x200.
    {"batch", {"batch", "morph", "encode", "core", "fli", "pc", "photo"}},
    {"programs", {"editor", "batch", "core", "pc"}},
    // The player's main: the player's libraries and the platform layer, none of the editor's.
    {"programs/player_main.cpp", {"player/core", "player/ui", "pc"}},
    {"player/core", {"player/core", "fli", "core", "pc"}},
    {"player/ui", {"player/ui", "player/core", "fli", "core", "pc"}},
};

// The library folder of a path relative to the source root ("" for none);
// a file with an entry of its own is its own library.
std::string LibraryOf(const std::string& path) {
    std::string best;
    for (const auto& [folder, allowed] : kLayers) {
        const bool within = path == folder || path.rfind(folder + "/", 0) == 0;
        if (within && folder.size() > best.size()) best = folder;
    }
    return best;
}

struct Include {
    std::string file, target;  // target as written
    int line;
};

std::vector<Include> IncludesOf(const fs::path& root, const std::string& file) {
    static const std::regex kLine(R"(^\s*#\s*include\s*"([^"]+)\")");
    std::vector<Include> out;
    std::ifstream in(root / file);
    std::string text;
    for (int n = 1; std::getline(in, text); ++n) {
        std::smatch m;
        if (std::regex_search(text, m, kLine)) out.push_back({file, m[1], n});
    }
    return out;
}

std::vector<std::string> SourcesUnder(const fs::path& root) {
    std::vector<std::string> files;
    for (const auto& [folder, allowed] : kLayers) {
        if (!fs::is_directory(root / folder)) continue;
        for (const auto& e : fs::recursive_directory_iterator(root / folder)) {
            const std::string ext = e.path().extension().string();
            if (e.is_regular_file() && (ext == ".h" || ext == ".cpp"))
                files.push_back(fs::relative(e.path(), root).generic_string());
        }
    }
    std::sort(files.begin(), files.end());
    files.erase(std::unique(files.begin(), files.end()), files.end());
    return files;
}

// Where an include lands, relative to the root: as the compiler looks for
// a quoted name, beside the including file first, then from the exported
// folders (which are named as the source folders are).
std::string Resolve(const std::string& file, const std::string& target) {
    const std::string beside = (fs::path(file).parent_path() / target).generic_string();
    if (fs::exists(kRoot / beside)) return beside;
    return target;
}

TEST(Layers, EveryIncludeStaysInItsLayerOrBelow) {
    const std::vector<std::string> files = SourcesUnder(kRoot);
    ASSERT_GT(files.size(), 20u);
    for (const std::string& file : files) {
        const std::string lib = LibraryOf(file);
        for (const Include& inc : IncludesOf(kRoot, file)) {
            SCOPED_TRACE(file + ":" + std::to_string(inc.line) + " includes \"" + inc.target + "\"");
            EXPECT_EQ(inc.target.find(".."), std::string::npos)
                << "no way out of the folder by a relative path";
            const std::string landed = Resolve(file, inc.target);
            if (inc.target.find('/') == std::string::npos) {
                EXPECT_TRUE(fs::exists(kRoot / landed)) << "a bare name is a header beside the file";
                continue;
            }
            const std::string to = LibraryOf(landed);
            if (to.empty() && !fs::exists(kRoot / landed)) continue;  // a system or library header
            EXPECT_TRUE(kLayers.at(lib).count(to))
                << "the " << lib << " library may not include from "
                << (to.empty() ? std::string("outside the libraries") : to);
        }
    }
}

TEST(Layers, NoHeadersIncludeEachOtherInACircle) {
    std::map<std::string, std::vector<std::string>> edges;
    for (const std::string& file : SourcesUnder(kRoot)) {
        for (const Include& inc : IncludesOf(kRoot, file)) {
            const std::string to = Resolve(file, inc.target);
            if (fs::exists(kRoot / to)) edges[file].push_back(to);
        }
    }
    // Depth-first search; a file met again while still open closes a circle.
    std::map<std::string, int> state;  // 0 new, 1 open, 2 done
    std::vector<std::string> path;
    std::string circle;
    std::function<bool(const std::string&)> visit = [&](const std::string& f) {
        state[f] = 1;
        path.push_back(f);
        for (const std::string& to : edges[f]) {
            if (state[to] == 1) {
                for (auto it = std::find(path.begin(), path.end(), to); it != path.end(); ++it)
                    circle += *it + " -> ";
                circle += to;
                return true;
            }
            if (state[to] == 0 && visit(to)) return true;
        }
        path.pop_back();
        state[f] = 2;
        return false;
    };
    for (const auto& [file, targets] : edges) {
        if (state[file] == 0 && visit(file)) break;
    }
    EXPECT_TRUE(circle.empty()) << circle;
}

TEST(Layers, TheTableCatchesABackEdge) {
    // The check itself must be able to fail: an engine file that includes the editor.
    EXPECT_FALSE(kLayers.at("morph").count(LibraryOf("editor/zentx.h")));
    EXPECT_FALSE(kLayers.at("encode").count(LibraryOf("morph/runview.h")));
    EXPECT_FALSE(kLayers.at("player/core").count(LibraryOf("editor/zentx.h")));
    EXPECT_EQ(LibraryOf("player/core/x.h"), "player/core");
    const std::string player_main = LibraryOf("programs/player_main.cpp");
    EXPECT_EQ(player_main, "programs/player_main.cpp");
    for (const char* engine : {"editor/zentx.h", "morph/runview.h", "encode/gifmake.h", "batch/batch.h"})
        EXPECT_FALSE(kLayers.at(player_main).count(LibraryOf(engine))) << engine;
    EXPECT_TRUE(kLayers.at(player_main).count(LibraryOf("player/ui/x.h")));
}

}  // namespace
