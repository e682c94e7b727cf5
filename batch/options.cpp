#include "batch/options.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <span>
#include <thread>

#include "batch/usage.h"
#include "encode/outputs.h"
#include "encode/video.h"
#include "morph/anysize.h"
#include "pc/ascii_case.h"

namespace batch {

namespace options {

int Say(int status, const std::string& line) {
    std::fprintf(stderr, "ZENTX: %s\n", line.c_str());
    return status;
}

int Usage(const std::string& line) { return Say(kExitUsage, line + " (ZENTX --help shows the usage)"); }

bool ArgWalk::next(Arg& arg) {
    for (; at < argc; ++at) {
        arg = Arg{};
        arg.text = argv[at];
        if (!options || arg.text.size() < 2 || arg.text[0] != '-') {
            ++at;
            return true;
        }
        if (arg.text == "--") {
            options = false;
            continue;
        }
        arg.option = true;
        if (arg.text.size() > 2 && arg.text.substr(0, 2) == "--") {
            const size_t eq = arg.text.find('=');
            if (eq != std::string_view::npos) {
                arg.value = arg.text.substr(eq + 1);
                arg.text = arg.text.substr(0, eq);
                arg.has_value = true;
            }
        }
        ++at;
        return true;
    }
    return false;
}

bool ArgWalk::value(Arg& arg) {
    if (arg.has_value) return true;
    if (at >= argc) return false;
    arg.value = argv[at++];
    arg.has_value = true;
    return true;
}

}  // namespace options

namespace {

using core::MorphMode;
using core::OutputFormat;
using options::Usage;

// What an option takes after its name.
enum class Takes {
    Flag,    // nothing (a value after "=" is not looked at)
    Number,  // a number from `low` to `high`
    Word,    // one of `words`, in either case
    Name,    // any text but ""
    Size,    // WIDTHxHEIGHT, each side from `low` to `high`
};

// Puts a value in the record: the number, the place of the word among
// `words`, or the text.
using Put = void (*)(RenderOptions&, long, std::string_view);
// Puts the two numbers of a size.
using PutTwo = void (*)(RenderOptions&, long, long);

struct OptionRow {
    std::string_view name;
    Takes takes;
    long low = 0, high = 0;
    std::span<const std::string_view> words;
    const char* needs = nullptr;  // what a word or a name is said to need; how a size is written
    Put put = nullptr;
    PutTwo put_two = nullptr;  // of a size
};

constexpr std::string_view kModes[] = {"morph", "warp"};
constexpr std::string_view kSmallFormats[] = {"tga", "gif", "fli", "agif"};
constexpr std::string_view kFullFormats[] = {"png", "tga", "mp4", "webm", "agif"};
constexpr std::string_view kFits[] = {"crop", "pad"};
constexpr std::string_view kDithers[] = {"diffusion", "none"};
constexpr encode::GifDither kDitherValues[] = {encode::GifDither::Diffusion, encode::GifDither::None};
constexpr photo::Fit kFitValues[] = {photo::Fit::Crop, photo::Fit::Pad};
constexpr OutputFormat kSmallFormatValues[] = {OutputFormat::Tga, OutputFormat::Gif, OutputFormat::Fli,
                                               OutputFormat::AnimatedGif};
constexpr FullFormat kFullFormatValues[] = {FullFormat::Png, FullFormat::Tga, FullFormat::Mp4,
                                            FullFormat::Webm, FullFormat::Agif};

}  // namespace

std::string_view FullFormatName(FullFormat format) { return kFullFormats[static_cast<int>(format)]; }

namespace {

// The rows, each written as what it takes.
constexpr OptionRow Flag(std::string_view name, Put put) {
    return {name, Takes::Flag, 0, 0, {}, nullptr, put};
}
constexpr OptionRow Number(std::string_view name, long low, long high, Put put) {
    return {name, Takes::Number, low, high, {}, nullptr, put};
}
constexpr OptionRow Word(std::string_view name, std::span<const std::string_view> words, const char* needs,
                         Put put) {
    return {name, Takes::Word, 0, 0, words, needs, put};
}
constexpr OptionRow Name(std::string_view name, const char* needs, Put put) {
    return {name, Takes::Name, 0, 0, {}, needs, put};
}
// `shape` is how the two numbers are written, e.g. "WIDTHxHEIGHT".
constexpr OptionRow Size(std::string_view name, const char* shape, long low, long high, PutTwo put) {
    return {name, Takes::Size, low, high, {}, shape, nullptr, put};
}

// The rows both forms share.
constexpr OptionRow kHelp = Flag("--help", [](RenderOptions& o, long, std::string_view) { o.help = true; });
constexpr OptionRow kQuiet =
    Flag("--quiet", [](RenderOptions& o, long, std::string_view) { o.quiet = true; });
constexpr OptionRow kMatrix = Name("--matrix", "--matrix needs a file name",
                                   [](RenderOptions& o, long, std::string_view text) { o.matrix = text; });
constexpr OptionRow kMode =
    Word("--mode", kModes, "--mode needs morph or warp", [](RenderOptions& o, long word, std::string_view) {
        o.mode = word == 0 ? MorphMode::Morph : MorphMode::Warp;
    });
constexpr OptionRow kDelay = Number(
    "--delay", 1, 65535, [](RenderOptions& o, long n, std::string_view) { o.delay = static_cast<int>(n); });
constexpr OptionRow kJobs = Number(
    "--jobs", 1, 255, [](RenderOptions& o, long n, std::string_view) { o.workers = static_cast<int>(n); });
// The editor's fit of photos to 320x200, and the 320x200 run's: the same
// option, so that what renders is what the editor showed.
constexpr OptionRow kSmallFit =
    Word("--fit", kFits, "--fit needs crop or pad",
         [](RenderOptions& o, long word, std::string_view) { o.fit = kFitValues[word]; });

// The frame options, 1 to `high`.
constexpr OptionRow Total(long high) {
    return Number("--total", 1, high,
                  [](RenderOptions& o, long n, std::string_view) { o.total = static_cast<int>(n); });
}
constexpr OptionRow Start(long high) {
    return Number("--start", 1, high,
                  [](RenderOptions& o, long n, std::string_view) { o.start = static_cast<int>(n); });
}
constexpr OptionRow End(long high) {
    return Number("--end", 1, high,
                  [](RenderOptions& o, long n, std::string_view) { o.end = static_cast<int>(n); });
}

// 320x200: the frames the editor's fields take.
constexpr OptionRow kSmallRows[] = {
    kHelp,
    kQuiet,
    kMatrix,
    kSmallFit,
    Word("--format", kSmallFormats, "--format needs tga, gif, fli or agif",
         [](RenderOptions& o, long word, std::string_view) { o.format = kSmallFormatValues[word]; }),
    kDelay,
    kMode,
    Total(255),
    Start(255),
    End(255),
    kJobs,
};

// Full size: runs of frames long enough for a video.
constexpr int kMaxFullFrames = 9999;
constexpr int kMaxFps = 240;

constexpr OptionRow kFullRows[] = {
    kHelp,
    kQuiet,
    Flag("--bounce", [](RenderOptions& o, long, std::string_view) { o.size->bounce = true; }),
    Word("--dither", kDithers, "--dither needs diffusion or none",
         [](RenderOptions& o, long word, std::string_view) { o.size->dither = kDitherValues[word]; }),
    Size("--size", "WIDTHxHEIGHT", morph::kMinFullSide, morph::kMaxFullSide,
         [](RenderOptions& o, long w, long h) {
             o.size->width = static_cast<int>(w);
             o.size->height = static_cast<int>(h);
         }),
    Word("--fit", kFits, "--fit needs crop or pad",
         [](RenderOptions& o, long word, std::string_view) { o.size->fit = kFitValues[word]; }),
    Word("--editor-fit", kFits, "--editor-fit needs crop or pad",
         [](RenderOptions& o, long word, std::string_view) { o.size->editor_fit = kFitValues[word]; }),
    Word("--format", kFullFormats, "--format with --size needs png, tga, mp4, webm or agif",
         [](RenderOptions& o, long word, std::string_view) { o.size->format = kFullFormatValues[word]; }),
    kMode,
    kMatrix,
    Name("--output", "--output needs a name",
         [](RenderOptions& o, long, std::string_view text) { o.size->output = text; }),
    Total(kMaxFullFrames),
    Start(kMaxFullFrames),
    End(kMaxFullFrames),
    Number("--fps", 1, kMaxFps,
           [](RenderOptions& o, long n, std::string_view) { o.size->fps = static_cast<int>(n); }),
    // The widest codec's range here; mp4's narrower one once the format is known.
    Number("--quality", 0, encode::kMaxVp9Quality,
           [](RenderOptions& o, long n, std::string_view) { o.size->quality = static_cast<int>(n); }),
    kDelay,
    kJobs,
};

// A match: the first matrix is the matrix file's or an even grid, the
// pictures fitted as the editor fits them.
constexpr OptionRow kMatchRows[] = {
    kHelp,
    kQuiet,
    Size("--grid", "COLUMNSxROWS", kMinMatchLines, kMaxMatchLines,
         [](RenderOptions& o, long columns, long rows) {
             o.match->columns = static_cast<int>(columns);
             o.match->rows = static_cast<int>(rows);
             o.match->grid = true;
         }),
    Flag("--faces", [](RenderOptions& o, long, std::string_view) { o.match->faces = true; }),
    kMatrix,
    kSmallFit,
    Name("--output", "--output needs a name",
         [](RenderOptions& o, long, std::string_view text) { o.match->output = text; }),
};

// The checks of a whole line, once every option is read.
int CheckSmall(const RenderOptions& o) {
    // A delay that no file of the run would hold is refused rather than dropped.
    if (o.delay && o.format != OutputFormat::AnimatedGif) return Usage("--delay is for --format agif only");
    return kExitDone;
}

int CheckFull(const RenderOptions& o) {
    const SizeOptions& s = *o.size;
    const bool video = s.format == FullFormat::Mp4 || s.format == FullFormat::Webm;
    if (encode::FindOutputRow(FullFormatName(s.format))->even_sides &&
        (s.width % 2 != 0 || s.height % 2 != 0))
        return Usage("--size " + std::to_string(s.width) + "x" + std::to_string(s.height) + ": " +
                     std::string(kFullFormats[static_cast<int>(s.format)]) +
                     " needs an even width and height");
    if (s.fps && !video) return Usage("--fps is for mp4 and webm only");
    if (s.quality && !video) return Usage("--quality is for mp4 and webm only");
    if (s.quality && s.format == FullFormat::Mp4 && *s.quality > encode::kMaxH264Quality)
        return Usage("--quality for mp4 needs a number from 0 to " + std::to_string(encode::kMaxH264Quality));
    if ((o.delay || s.dither) && s.format != FullFormat::Agif)
        return Usage(std::string(o.delay ? "--delay" : "--dither") + " is for --format agif only");
    return kExitDone;
}

// Extensions of formats no row writes: a file so named would say it is
// what it is not, so the run is refused rather than written under it.
constexpr std::string_view kUnwritableExtensions[] = {
    ".mkv",  ".avi", ".mov", ".m4v",  ".mpg",  ".mpeg", ".ts",   ".ogv",  ".flv", ".wmv", ".3gp", ".jpg",
    ".jpeg", ".bmp", ".tif", ".tiff", ".webp", ".avif", ".heic", ".apng", ".jxl", ".fli", ".flc",
};

std::string Lower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) c = pc::ascii_lower(c);
    return lower;
}

// The extensions the rows write, as a list in words: ".png, .tga, .mp4,
// .webm and .gif".
std::string WrittenExtensions() {
    std::string list;
    const std::span<const encode::OutputRow> rows = encode::OutputRows();
    for (size_t i = 0; i < rows.size(); ++i) {
        if (i > 0) list += i + 1 == rows.size() ? " and " : ", ";
        list += Lower(encode::OutputExtension(rows[i]));
    }
    return list;
}

// The format the extension of --output names, as ffmpeg takes it: without
// --format it is the run's; with one, they must agree. A name without an
// extension, or with one no format goes by, is the format's name as it is.
int TakeFormatFromOutput(SizeOptions& s, bool format_given) {
    const std::string_view extension = encode::NameExtension(s.output);
    if (const encode::OutputRow* row = encode::FindOutputRowByExtension(extension)) {
        const auto named =
            static_cast<FullFormat>(std::find(std::begin(kFullFormats), std::end(kFullFormats), row->name) -
                                    std::begin(kFullFormats));
        if (format_given && named != s.format)
            return Usage("--format " + std::string(FullFormatName(s.format)) +
                         " does not match the extension of " + s.output + " (" + row->name + ")");
        s.format = named;
        return kExitDone;
    }
    for (const std::string_view unwritable : kUnwritableExtensions) {
        if (pc::equals_no_case(extension, unwritable))
            return Usage("--output " + s.output + ": ZENTX cannot write " + Lower(extension) +
                         "; it writes " + WrittenExtensions());
    }
    return kExitDone;
}

int CheckMatch(const RenderOptions& o) {
    // The matrix file's own points are the ones matched: a grid beside
    // them would be passed over.
    if (o.match->grid && !o.matrix.empty()) return Usage("--grid is for a match without --matrix");
    return kExitDone;
}

// The editor's form: its fit alone.
constexpr OptionRow kEditorRows[] = {kSmallFit};

int CheckNothing(const RenderOptions&) { return kExitDone; }

// A form of the command line: the options it takes, the longest number it
// takes (0 for any length, leading zeros then counting for nothing) and the
// checks of its whole line.
struct Form {
    std::span<const OptionRow> rows;
    size_t digits;
    int (*check)(const RenderOptions&);
};

constexpr Form kSmallForm{kSmallRows, 0, CheckSmall};
constexpr Form kFullForm{kFullRows, 9, CheckFull};
constexpr Form kEditorForm{kEditorRows, 0, CheckNothing};
constexpr Form kMatchForm{kMatchRows, 0, CheckMatch};

// A number from `low` to `high` in decimal digits; nothing else is taken.
std::optional<long> ReadNumber(std::string_view text, long low, long high, size_t digits) {
    if (text.empty() || (digits != 0 && text.size() > digits)) return std::nullopt;
    long v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        v = std::min(v * 10 + (c - '0'), high + 1);  // beyond `high` stays beyond it
    }
    if (v < low || v > high) return std::nullopt;
    return v;
}

// The option's value read and put in the record; kExitUsage, said, when it
// is missing or not one the row takes.
int Take(const OptionRow& row, const Form& form, options::ArgWalk& walk, options::Arg& a, RenderOptions& o) {
    const std::string name(a.text);
    const auto not_this = [&a]() { return std::string(", not \"") + std::string(a.value) + "\""; };
    switch (row.takes) {
        case Takes::Flag:
            row.put(o, 0, {});
            return kExitDone;
        case Takes::Name:
            if (!walk.value(a) || a.value.empty()) return Usage(row.needs);
            row.put(o, 0, a.value);
            return kExitDone;
        case Takes::Word:
            if (!walk.value(a)) return Usage(row.needs);
            for (size_t w = 0; w < row.words.size(); ++w) {
                if (pc::equals_no_case(a.value, row.words[w])) {
                    row.put(o, static_cast<long>(w), a.value);
                    return kExitDone;
                }
            }
            return Usage(row.needs + not_this());
        case Takes::Number: {
            const std::string needs =
                name + " needs a number from " + std::to_string(row.low) + " to " + std::to_string(row.high);
            if (!walk.value(a)) return Usage(needs);
            const std::optional<long> n = ReadNumber(a.value, row.low, row.high, form.digits);
            if (!n) return Usage(needs + not_this());
            row.put(o, *n, a.value);
            return kExitDone;
        }
        case Takes::Size: {
            const std::string needs = name + " needs " + row.needs + ", each from " +
                                      std::to_string(row.low) + " to " + std::to_string(row.high);
            if (!walk.value(a)) return Usage(needs);
            const size_t x = a.value.find_first_of("xX");
            if (x == std::string_view::npos) return Usage(needs + not_this());
            const std::optional<long> w = ReadNumber(a.value.substr(0, x), row.low, row.high, form.digits);
            const std::optional<long> h = ReadNumber(a.value.substr(x + 1), row.low, row.high, form.digits);
            if (!w || !h) return Usage(needs + not_this());
            row.put_two(o, *w, *h);
            return kExitDone;
        }
    }
    return kExitDone;
}

// --size before "--" asks for a full-size run.
bool WantsFullSize(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a == "--") return false;
        if (a == "--size" || a.substr(0, 7) == "--size=") return true;
    }
    return false;
}

const OptionRow* FindRow(const Form& form, std::string_view name) {
    const auto row = std::find_if(form.rows.begin(), form.rows.end(),
                                  [name](const OptionRow& r) { return r.name == name; });
    return row == form.rows.end() ? nullptr : &*row;
}

// The editor's unknown option: the line, then the whole usage.
int UnknownEditorOption(std::string_view option) {
    std::fprintf(stderr, "ZENTX: unknown option %.*s (ZENTX --help shows the usage)\n",
                 static_cast<int>(option.size()), option.data());
    PrintUsage(stderr);
    return kExitUsage;
}

}  // namespace

int ReadOptions(int argc, char** argv, RenderOptions& o) {
    o = RenderOptions{};
    o.workers = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    const bool matching = argc > 1 && std::strcmp(argv[1], "--match") == 0;
    const bool full = !matching && WantsFullSize(argc, argv);
    const Form& form = matching ? kMatchForm : full ? kFullForm : kSmallForm;
    if (full) o.size.emplace();
    if (matching) o.match.emplace();
    options::ArgWalk walk{argc, argv, 1};
    if (argc > 1 && (matching || std::strcmp(argv[1], "--render") == 0)) walk.at = 2;
    bool editor_fit_given = false, format_given = false;
    for (options::Arg a; walk.next(a);) {
        if (!a.option) {
            o.pictures.emplace_back(a.text);
            continue;
        }
        const OptionRow* row = FindRow(form, a.text);
        if (!row) return Usage("unknown option " + std::string(a.text));
        if (const int status = Take(*row, form, walk, a, o); status != kExitDone) return status;
        if (o.help) return kExitDone;
        editor_fit_given = editor_fit_given || row->name == "--editor-fit";
        format_given = format_given || row->name == "--format";
    }
    if (o.pictures.size() != 2) return Usage("two picture names are needed");
    if (full) {
        // The pictures were shown as they are fitted now unless said
        // otherwise, wherever --fit stands on the line.
        if (!editor_fit_given) o.size->editor_fit = o.size->fit;
        if (const int status = TakeFormatFromOutput(*o.size, format_given); status != kExitDone)
            return status;
    }
    return form.check(o);
}

int ReadEditorOptions(int& argc, char**& argv, EditorOptions& e) {
    e = EditorOptions{};
    RenderOptions o;
    options::ArgWalk walk{argc, argv, 1};
    // The options come first; the first name ends them.
    int names = argc;
    for (options::Arg a; walk.next(a);) {
        if (!a.option) {
            names = walk.at - 1;
            break;
        }
        const OptionRow* row = FindRow(kEditorForm, a.text);
        if (!row) return UnknownEditorOption(argv[walk.at - 1]);
        if (const int status = Take(*row, kEditorForm, walk, a, o); status != kExitDone) return status;
    }
    // After "--" the names are names, whatever they start with.
    for (int i = names; walk.options && i < argc; ++i) {
        const std::string_view arg = argv[i];
        // Taken as the editor's picture, an option would only be "Bad file
        // name"; a fit after the names would be passed over.
        if (arg == "--fit" || arg.starts_with("--fit=")) return Usage("--fit goes before the picture names");
        if (i < names + 2 && arg.size() > 1 && arg[0] == '-') return UnknownEditorOption(arg);
        if (arg == "--") break;
    }
    e.fit = o.fit;
    const int taken = names - 1;
    argv[taken] = argv[0];
    argv += taken;
    argc -= taken;
    return kExitDone;
}

int MergeFrames(const SharedOptions& o, core::FrameSettings& frames) {
    if (o.total) {
        frames.total = static_cast<int16_t>(*o.total);
        if (!o.end) frames.end = frames.total;
        if (!o.start) frames.start = 1;
    }
    if (o.start) frames.start = static_cast<int16_t>(*o.start);
    if (o.end) frames.end = static_cast<int16_t>(*o.end);
    if (frames.start > frames.end)
        return Usage("--start " + std::to_string(frames.start) + " is after --end " +
                     std::to_string(frames.end));
    if (frames.end > frames.total)
        return Usage("--end " + std::to_string(frames.end) + " is beyond --total " +
                     std::to_string(frames.total));
    return kExitDone;
}

}  // namespace batch
