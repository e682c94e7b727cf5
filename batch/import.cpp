/*
 * Turns a photo into a TGA source picture from the command line. It takes `--fit crop` or `pad`
 * and two names, then checks that the second ends in .tga and is not the photo itself. It then
 * reads the photo fitted and writes it bottom row first. Say and Usage print one line on standard
 * error and return the status, so each refusal is a single return.
 */
#include "batch/import.h"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "batch/batch.h"
#include "core/import.h"
#include "core/tga.h"
#include "pc/dosfs.h"

namespace {

int Say(int status, const std::string& line) {
    std::fprintf(stderr, "ZENTX: %s\n", line.c_str());
    return status;
}

int Usage(const std::string& line) { return Say(kExitUsage, line + " (ZENTX --help shows the usage)"); }

// Case-blind test of the last four characters: "A.TGA" ends in ".TGA", lowered to ".tga", and
// passes; a name under four characters never does.
bool IsTgaName(std::string_view name) {
    if (name.size() < 4) return false;
    std::string end(name.substr(name.size() - 4));
    for (char& c : end) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return end == ".tga";
}

// Whether two names are one file already there (a link or another spelling).
bool SameFile(const std::string& a, const std::string& b) {
    // A name that cannot be resolved, or an output not there yet (equivalent then reports through
    // ec), counts as another file, so the run goes on.
    std::string ha, hb;
    if (!pc::dos_resolve(a, ha) || !pc::dos_resolve(b, hb)) return false;
    std::error_code ec;
    return std::filesystem::equivalent(ha, hb, ec);
}

}  // namespace

int ImportPhotoCommand(int argc, char** argv) {
    photo::Fit fit = photo::Fit::Crop;
    std::vector<std::string> names;
    bool options = true;
    // argv[1] is the command, so reading starts at 2; "-" alone and everything after "--" are
    // names.
    for (int i = 2; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (!options || arg.size() < 2 || arg[0] != '-') {
            names.emplace_back(arg);
            continue;
        }
        if (arg == "--") {
            options = false;
            continue;
        }
        std::string_view value;
        bool has_value = false;
        // Both "--fit=pad" and "--fit pad" are taken; "--fit=" leaves an empty value that is
        // refused below, and a later --fit replaces an earlier one.
        if (arg.rfind("--fit=", 0) == 0) {
            value = arg.substr(6);
            arg = "--fit";
            has_value = true;
        }
        if (arg != "--fit") return Usage("unknown option " + std::string(arg));
        if (!has_value) {
            if (i + 1 >= argc) return Usage("--fit needs crop or pad");
            value = argv[++i];
        }
        // Values are compared as written, so "CROP" is refused.
        if (value == "crop") {
            fit = photo::Fit::Crop;
        } else if (value == "pad") {
            fit = photo::Fit::Pad;
        } else {
            return Usage("--fit needs crop or pad, not \"" + std::string(value) + "\"");
        }
    }
    if (names.size() != 2) return Usage("--import needs a photo and the name of the TGA file to write");
    const std::string& from = names[0];
    const std::string& to = names[1];
    if (!IsTgaName(to))
        return Usage("the picture written is a TGA file: its name must end in .TGA, not \"" + to + "\"");
    if (SameFile(from, to)) return Usage(to + " is the photo itself: writing it would lose the photo");

    Picture picture;
    const Result read = ImportPictureFile(from, picture, fit);
    if (!read) return Say(kExitFailed, "Cannot read " + read.file() + ": " + read.reason());
    const Result written = WriteTga(to, picture, "", TgaRows::BottomFirst);
    if (!written) {
        std::string reason = written.reason();
        // The trailing full stop goes so the reason ends the one line.
        if (!reason.empty() && reason.back() == '.') reason.pop_back();
        return Say(kExitFailed, "Cannot write " + written.file() + ": " + reason);
    }
    return kExitDone;
}
