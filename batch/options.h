// The command line of the batch forms, read by one parser: `ZENTX --render
// ...` at 320x200, `ZENTX --render --size WxH ...` at full size (chosen by
// --size before "--") and `ZENTX --match ...`, the second matrix found from
// two pictures. Each form has its own table of options and limits; the
// numbers, the names and the reports are read and told alike. Options are
// written "--name value" or "--name=value"; "--" ends them.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "batch/exit_status.h"
#include "core/matrix.h"
#include "encode/gifmap.h"
#include "match/match.h"
#include "photo/photo.h"

namespace batch {

// The outputs of a full-size run.
enum class FullFormat { Png, Tga, Mp4, Webm, Agif };
// Its name, as --format takes it and the table of outputs knows it.
std::string_view FullFormatName(FullFormat format);

// What both forms take.
struct SharedOptions {
    core::MorphMode mode = core::MorphMode::Morph;
    std::string matrix;                           // "" for the starting matrices
    std::optional<int> total, start, end, delay;  // as given
    int workers = 1;                              // --jobs, else one per processor
    bool quiet = false;
    std::vector<std::string> pictures;
    bool operator==(const SharedOptions&) const = default;
};

// What only a full-size run takes.
struct SizeOptions {
    int width = 0, height = 0;
    photo::Fit fit = photo::Fit::Crop;  // of the pictures to WxH
    // How the editor showed the pictures at 320x200 when the matrix was
    // laid on them: --editor-fit, else the same as `fit`.
    photo::Fit editor_fit = photo::Fit::Crop;
    FullFormat format = FullFormat::Png;
    std::string output;  // "" for the format's own name
    std::optional<int> quality, fps;
    std::optional<encode::GifDither> dither;  // as given; diffusion unless given
    bool bounce = false;
    bool operator==(const SizeOptions&) const = default;
};

constexpr int kMinMatchLines = 2, kMaxMatchLines = 32;
// The file a match writes unless --output names one.
constexpr const char* kMatchFileName = "MATCH.MTX";

// What only a match run takes; --matrix, --fit, --quiet and the pictures
// are the shared ones.
struct MatchOptions {
    int columns = match::kDefaultColumns, rows = match::kDefaultRows;
    bool grid = false;  // --grid was given
    bool faces = false;
    std::string output;  // "" for kMatchFileName
    bool operator==(const MatchOptions&) const = default;
};

// A command line read.
struct RenderOptions : SharedOptions {
    bool help = false;                                    // --help came first: the usage, nothing else
    core::OutputFormat format = core::OutputFormat::Tga;  // of a 320x200 run
    photo::Fit fit = photo::Fit::Crop;  // of a 320x200 run's or a match's photos, as the editor's
    std::optional<SizeOptions> size;    // present for a full-size run
    std::optional<MatchOptions> match;  // present for a match run
    bool operator==(const RenderOptions&) const = default;
};

// argv[0] is the program, "--render" or "--match" may follow. kExitDone with the record
// filled, or kExitUsage with the first problem said on standard error, in
// the order the arguments come, then the checks of the whole line.
int ReadOptions(int argc, char** argv, RenderOptions& options);

// The editor's command line, `ZENTX [--fit crop|pad] [--] first second`:
// the fit of the photos it shows.
struct EditorOptions {
    photo::Fit fit = photo::Fit::Crop;
    bool operator==(const EditorOptions&) const = default;
};

// argv[0] is the program. kExitDone with the record filled and the options
// taken out of argc and argv (the program, then the names, as the editor
// takes them), or kExitUsage with the problem said on standard error (an
// unknown option followed by the usage). Without "--" either of the two
// names that starts with '-' is an unknown option, and a --fit after the
// names is refused rather than passed over.
int ReadEditorOptions(int& argc, char**& argv, EditorOptions& options);

// The frames a run renders: `frames` (the matrix file's, or the starting
// ones) with --total, --start and --end put over them; --total alone
// renders the whole of the new total. kExitUsage, said, when they are not
// start <= end <= total.
int MergeFrames(const SharedOptions& options, core::FrameSettings& frames);

namespace options {

// "ZENTX: line" on standard error; the status given back.
int Say(int status, const std::string& line);
// The same for a wrong command line, pointing at --help: kExitUsage.
int Usage(const std::string& line);

// One argument: a name, or an option with the value it carried after "=".
struct Arg {
    std::string_view text;  // the name, or the option without its "=value"
    std::string_view value;
    bool option = false;
    bool has_value = false;
};

struct ArgWalk {
    int argc;
    char** argv;
    int at;               // the next argument to look at
    bool options = true;  // until "--"
    // The next argument into `arg`; false when there are no more.
    bool next(Arg& arg);
    // The option's value: after its "=", else the argument that follows
    // (taken). False when there is none.
    bool value(Arg& arg);
};

}  // namespace options

}  // namespace batch
