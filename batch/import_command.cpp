/*
 * Brings a photo in as a TGA source picture. options::ArgWalk walks the arguments from index 2,
 * keeping names and options apart, and walk.value takes --fit's value from after "=" or from the
 * next argument. The two names must be a photo and a .tga output that pc::dos_same_file does not
 * find to be the photo. The photo is read fitted, then written bottom row first, and each failure
 * is one line through Say or Usage.
 */
#include "batch/import_command.h"

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "core/import.h"
#include "core/tga.h"
#include "options.h"
#include "pc/ascii_case.h"
#include "pc/dosfs.h"

using namespace base;
using namespace core;

namespace batch {

namespace {

using options::Arg;
using options::ArgWalk;
using options::Say;
using options::Usage;
using pc::equals_no_case;

// ends_with_no_case makes ".TGA" and ".tga" alike.
bool IsTgaName(std::string_view name) { return pc::ends_with_no_case(name, ".tga"); }

}  // namespace

int ImportPhotoCommand(int argc, char** argv) {
    photo::Fit fit = photo::Fit::Crop;
    std::vector<std::string> names;
    ArgWalk walk{argc, argv, 2};
    for (Arg a; walk.next(a);) {
        if (!a.option) {
            names.emplace_back(a.text);
            continue;
        }
        if (a.text != "--fit") return Usage("unknown option " + std::string(a.text));
        if (!walk.value(a)) return Usage("--fit needs crop or pad");
        // Values are compared without case, so "PAD" is taken; the last --fit given wins.
        if (equals_no_case(a.value, "crop")) {
            fit = photo::Fit::Crop;
        } else if (equals_no_case(a.value, "pad")) {
            fit = photo::Fit::Pad;
        } else {
            return Usage("--fit needs crop or pad, not \"" + std::string(a.value) + "\"");
        }
    }
    if (names.size() != 2) return Usage("--import needs a photo and the name of the TGA file to write");
    const std::string& from = names[0];
    const std::string& to = names[1];
    if (!IsTgaName(to))
        return Usage("the picture written is a TGA file: its name must end in .TGA, not \"" + to + "\"");
    if (pc::dos_same_file(from, to))
        return Usage(to + " is the photo itself: writing it would lose the photo");

    Picture picture;
    const Result read = ImportPictureFile(from, picture, fit);
    if (!read) return Say(kExitFailed, "Cannot read " + read.file() + ": " + read.reason());
    const Result written = WriteTga(to, picture, "", TgaRows::BottomFirst);
    if (!written) {
        std::string reason = written.reason();
        // A trailing full stop is dropped so the reason ends the line as written.
        if (!reason.empty() && reason.back() == '.') reason.pop_back();
        return Say(kExitFailed, "Cannot write " + written.file() + ": " + reason);
    }
    return kExitDone;
}

}  // namespace batch
