// The include lines of the whole tree follow the layers: a file includes
// only from its own library or from the libraries below it, the headers
// of no library include each other in a circle, and inside each of the
// player's folders no unit (x.h with x.cpp) reaches back to itself.
#include <gtest/gtest.h>
#include <stdlib.h>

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
// The byte helpers and the picture's size (base) lie under every library.
const std::map<std::string, std::set<std::string>> kLayers = {
    {"base", {"base"}},
    {"pc", {"pc", "base"}},
    // Photos in: pure work on bytes and pixels, on nothing of ours.
    {"photo", {"photo", "base"}},
    {"core", {"core", "photo", "pc", "base"}},
    {"match", {"match", "core", "photo", "pc", "base"}},
    // The layouts of the formats both programs share, on the byte helpers alone.
    {"fli", {"fli", "base"}},
    {"gif", {"gif", "base"}},
    {"encode", {"encode", "core", "fli", "gif", "pc", "base"}},
    {"morph", {"morph", "encode", "core", "fli", "pc", "base"}},
    {"editor", {"editor", "match", "morph", "encode", "core", "fli", "pc", "photo", "base"}},
    // Full-size runs fit the pictures at their own size, never through 320x200.
    {"batch", {"batch", "match", "morph", "encode", "core", "fli", "pc", "photo", "base"}},
    {"programs", {"editor", "batch", "core", "pc", "base"}},
    // The player's main: the player's libraries and the platform layer, none of the editor's.
    {"programs/player_main.cpp", {"player/core", "player/ui", "pc", "base"}},
    // The player on the platform layer and the formats' layouts, none of the editor's core.
    {"player/core", {"player/core", "fli", "gif", "pc", "base"}},
    {"player/ui", {"player/ui", "player/core", "fli", "pc", "base"}},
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
std::string Resolve(const std::string& file, const std::string& target, const fs::path& root = kRoot) {
    const std::string beside = (fs::path(file).parent_path() / target).generic_string();
    if (fs::exists(root / beside)) return beside;
    return target;
}

using Graph = std::map<std::string, std::set<std::string>>;

// A circle of the graph as "a -> b -> a", or "" when it has none: a
// depth-first search, where a node met again while still open closes one.
std::string CircleIn(const Graph& graph) {
    std::map<std::string, int> state;  // 0 new, 1 open, 2 done
    std::vector<std::string> path;
    std::string circle;
    std::function<bool(const std::string&)> visit = [&](const std::string& node) {
        state[node] = 1;
        path.push_back(node);
        const auto arrows = graph.find(node);
        if (arrows != graph.end()) {
            for (const std::string& to : arrows->second) {
                if (state[to] == 1) {
                    for (auto it = std::find(path.begin(), path.end(), to); it != path.end(); ++it)
                        circle += *it + " -> ";
                    circle += to;
                    return true;
                }
                if (state[to] == 0 && visit(to)) return true;
            }
        }
        path.pop_back();
        state[node] = 2;
        return false;
    };
    for (const auto& [node, arrows] : graph) {
        if (state[node] == 0 && visit(node)) break;
    }
    return circle;
}

// The units of one folder (x.h and x.cpp together are unit x), with an
// arrow from a unit to every other unit of the same folder whose header
// one of its files includes.
Graph UnitsOf(const fs::path& root, const std::string& folder) {
    Graph units;
    for (const auto& e : fs::directory_iterator(root / folder)) {
        const std::string ext = e.path().extension().string();
        if (!e.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
        const std::string unit = e.path().stem().string();
        const std::string file = (fs::path(folder) / e.path().filename()).generic_string();
        std::set<std::string>& arrows = units[unit];
        for (const Include& inc : IncludesOf(root, file)) {
            const fs::path landed = Resolve(file, inc.target, root);
            const std::string to = landed.stem().string();
            if (landed.parent_path() == fs::path(folder) && to != unit) arrows.insert(to);
        }
    }
    return units;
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
    Graph edges;
    for (const std::string& file : SourcesUnder(kRoot)) {
        for (const Include& inc : IncludesOf(kRoot, file)) {
            const std::string to = Resolve(file, inc.target);
            if (fs::exists(kRoot / to)) edges[file].insert(to);
        }
    }
    const std::string circle = CircleIn(edges);
    EXPECT_TRUE(circle.empty()) << circle;
}

// Inside the player's folders, the machine's and the command line's, the
// units stand in layers too: a unit that includes one above it would tie
// the two into one that cannot be understood, or tested, apart.
TEST(Layers, NoUnitsOfAPlayerFolderIncludeEachOtherInACircle) {
    for (const char* folder : {"player/core", "player/ui", "pc", "batch"}) {
        const Graph units = UnitsOf(kRoot, folder);
        ASSERT_GT(units.size(), 5u) << folder;
        const std::string circle = CircleIn(units);
        EXPECT_TRUE(circle.empty()) << folder << ": " << circle;
    }
}

// The unit check must be able to fail: a made-up folder whose sources tie
// three units into a circle, once by a header beside the file and once by
// the exported name, and the same graphs without the arrow back.
TEST(Layers, TheUnitCheckFindsACircleOfUnits) {
    std::string made = (fs::temp_directory_path() / "layers_units_XXXXXX").string();
    ASSERT_NE(::mkdtemp(made.data()), nullptr);
    const fs::path root = made;
    fs::create_directories(root / "lib");
    const auto write = [&](const char* name, const std::string& text) {
        std::ofstream(root / "lib" / name) << text;
    };
    write("start.h", "#pragma once\n");
    write("start.cpp", "#include \"lib/start.h\"\n#include \"lib/readers.h\"\n");
    write("readers.h", "#pragma once\n#include <cstdint>\n");
    write("readers.cpp", "#include \"readers.h\"\n#include \"machine.h\"\n");
    write("machine.h", "#pragma once\n");
    write("machine.cpp", "#include \"lib/machine.h\"\n#include \"lib/start.h\"\n#include \"other/x.h\"\n");
    const Graph units = UnitsOf(root, "lib");
    EXPECT_EQ(units, (Graph{{"machine", {"start"}}, {"readers", {"machine"}}, {"start", {"readers"}}}));
    EXPECT_EQ(CircleIn(units), "machine -> start -> readers -> machine");

    write("machine.cpp", "#include \"lib/machine.h\"\n");
    EXPECT_EQ(CircleIn(UnitsOf(root, "lib")), "");
    EXPECT_EQ(CircleIn(Graph{{"a", {"b", "c"}}, {"b", {"c"}}, {"c", {}}}), "")
        << "two ways down are no circle";
    EXPECT_EQ(CircleIn(Graph{{"a", {"b"}}, {"b", {"c"}}, {"c", {"b"}}}), "b -> c -> b");
    fs::remove_all(root);
}

TEST(Layers, TheTableCatchesABackEdge) {
    // The check itself must be able to fail: an engine file that includes the editor.
    EXPECT_FALSE(kLayers.at("morph").count(LibraryOf("editor/model.h")));
    EXPECT_FALSE(kLayers.at("encode").count(LibraryOf("morph/runview.h")));
    EXPECT_FALSE(kLayers.at("player/core").count(LibraryOf("editor/model.h")));
    EXPECT_EQ(LibraryOf("player/core/x.h"), "player/core");
    for (const char* player : {"player/core", "player/ui"})
        EXPECT_FALSE(kLayers.at(player).count(LibraryOf("core/tga.h"))) << player;
    EXPECT_FALSE(kLayers.at("fli").count(LibraryOf("core/picture.h")));
    EXPECT_EQ(kLayers.at("base"), std::set<std::string>{"base"});
    const std::string player_main = LibraryOf("programs/player_main.cpp");
    EXPECT_EQ(player_main, "programs/player_main.cpp");
    for (const char* engine : {"editor/model.h", "morph/runview.h", "encode/gifmake.h", "batch/batch.h"})
        EXPECT_FALSE(kLayers.at(player_main).count(LibraryOf(engine))) << engine;
    EXPECT_TRUE(kLayers.at(player_main).count(LibraryOf("player/ui/x.h")));
}

}  // namespace
