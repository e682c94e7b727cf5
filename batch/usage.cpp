// The usage of every form of the command line, printed by --help and after
// a wrong line: one text, kept beside no single form.
#include "batch/usage.h"

#include <cstdio>

namespace batch {

namespace {

// The full-size form's usage lines, indented to sit under the "Usage:" column that PrintUsage
// opens, and printed after the 320x200 and import forms.
void PrintFullSizeUsage(FILE* out) {
    std::fprintf(out,
                 "        ZENTX --render --size WxH [--fit crop|pad] [--editor-fit crop|pad]\n"
                 "              [--matrix NAME.MTX] [--format png|tga|mp4|webm|agif] [--fps N]\n"
                 "              [--quality N] [--dither diffusion|none] [--delay N] [--bounce]\n"
                 "              [--output NAME] [--mode morph|warp] [--total N] [--start N]\n"
                 "              [--end N] [--jobs N] [--quiet] [--] first second\n");
}

// The full-size notes. The limits and defaults here (16 to 8192, even sizes for video, the quality
// ranges, 25 fps, frames 1 to 9999) are text only: nothing in this file checks them, so a change
// to the parser's limits must be matched here by hand.
void PrintFullSizeHelp(FILE* out) {
    // The text holds no '%' and is passed as the format string as it stands; an added percent sign
    // would have to be written "%%".
    std::fprintf(out,
                 "--size renders at W by H (16 to 8192; even for mp4 and webm) in full colour:\n"
                 "each picture (TGA, PNG or JPEG of any size) is fitted at its own resolution\n"
                 "(--fit, crop unless given). The matrix file's points are carried from the\n"
                 "pictures as the editor showed them (--editor-fit, the same as --fit unless\n"
                 "given) to the pictures as they are fitted to WxH, so each lands on the\n"
                 "feature it was laid on; the warp is filtered.\n"
                 "png (the default) and tga write MORPH0001.PNG (.TGA) and on, each named by\n"
                 "its frame number;\n"
                 "mp4 (H.264), webm (VP9) and agif write MORPH.MP4, MORPH.WEBM or MORPH.GIF:\n"
                 "the first picture, the frames, the second picture. --output names the file,\n"
                 "or the frames' folder and prefix. Without --format its extension says the\n"
                 "format, in any case: .png, .tga, .mp4, .webm or .gif (agif); a --format it\n"
                 "contradicts, or the extension of a format not written (.mkv, .jpg ...), is\n"
                 "refused. --output shots/take.png writes shots/take0001.png and on, and\n"
                 "shots/take (no extension) shots/take0001.PNG and on.\n"
                 "--fps sets the video's rate (25 unless given), --quality its constant rate\n"
                 "factor (mp4 0 to 51, 20 unless given; webm 0 to 63, 32 unless given). The\n"
                 "agif is dithered to its palette by error diffusion unless --dither none is\n"
                 "given.\n"
                 "--bounce adds the frames back to the first picture, for a seamless loop.\n"
                 "--quality 0 makes a lossless mp4 in H.264's High 4:4:4 Predictive profile,\n"
                 "which most browsers and phones do not play (1 to 51 make the High profile,\n"
                 "which they do); webm at 0 is VP9's finest quality, but not lossless.\n"
                 "--total, --start and --end take 1 to 9999 with --size.\n"
                 "From two photos to a video, after laying the matrix in the editor:\n"
                 "  ZENTX me.jpg cat.jpg        (Save Matrix as FACES)\n"
                 "  ZENTX --render --size 1920x1080 --matrix FACES.MTX --format mp4 me.jpg cat.jpg\n");
}

// The match form's usage lines, printed right after the full-size ones so that every form's usage
// comes before any notes.
void PrintMatchUsage(FILE* out) {
    std::fprintf(out,
                 "        ZENTX --match [--grid CxR] [--faces] [--matrix START.MTX]\n"
                 "              [--fit crop|pad] [--output NAME.MTX] [--quiet] [--] first second\n");
}

// The match notes. The "2 to 32" here is the same range as kMinMatchLines and kMaxMatchLines, but
// only as text; it has to be kept in step with them by hand.
void PrintMatchHelp(FILE* out) {
    std::fprintf(out,
                 "--match finds where each point of the first matrix lies in the second picture\n"
                 "and writes both matrices to MATCH.MTX (--output names the file), for the\n"
                 "editor's Load Matrix and --render --matrix. The pictures are seen as the\n"
                 "editor shows them (--fit, crop unless given). The first matrix is START.MTX's,\n"
                 "with its frames; else an even grid of C columns by R rows, 2 to 32 each (9x7\n"
                 "unless given: a line through the middle each way, cells near square), and 25\n"
                 "frames. --faces lays the grid through the face in the first picture (without\n"
                 "--matrix) and follows the faces' features. --grid is for a match without\n"
                 "--matrix. The file is written whole or not at all; it may be START.MTX.\n");
}

}  // namespace

// Writes everything to `out`, in this order: the version line, the usage lines of every form, the
// notes on the editor, 320x200 render and import, then the full-size notes, the match notes and
// the exit statuses. The caller picks the stream, so --help and a wrong line print the same text.
void PrintUsage(FILE* out) {
    // ZENTIX_VERSION is not defined in this file and must expand to a string, as %s reads it.
    std::fprintf(out, "Zentix %s: morphs one 320x200 true-colour picture into another.\n", ZENTIX_VERSION);
    // The usage lines of the editor, the 320x200 render and the import. The full-size and match
    // lines go between these and the help/version line, so the usage block stays one column.
    std::fprintf(out,
                 "Usage:  ZENTX [--fit crop|pad] [--] filename.TGA filename.TGA\n"
                 "        ZENTX --render [--matrix NAME.MTX] [--format tga|gif|fli|agif] [--delay N]\n"
                 "              [--mode morph|warp] [--fit crop|pad] [--total N] [--start N]\n"
                 "              [--end N] [--jobs N] [--quiet] [--]\n"
                 "              filename.TGA filename.TGA\n"
                 "        ZENTX --import photo.jpg OUT.TGA [--fit crop|pad]\n");
    PrintFullSizeUsage(out);
    PrintMatchUsage(out);
    // The blank line separates the usage block from the notes. The notes on the 320x200 render
    // give --total, --start and --end the range 1 to 255, unlike the 1 to 9999 the full-size notes
    // give.
    std::fprintf(out,
                 "        ZENTX --help | --version\n"
                 "\n"
                 "The first form opens the editor; after --, its names may start with -.\n"
                 "Its --fit fits photos to 320x200 (crop: filled, the centre kept; pad: all of\n"
                 "it between black bars), crop unless given; --render without --size takes the\n"
                 "same --fit, so that its frames are made of the pictures as the editor showed\n"
                 "them.\n"
                 "--render writes the frames the \"Go\" button writes (MORPH001.TGA ...,\n"
                 "MORPH001.GIF ... or MORPH.FLI) in the current directory without opening a\n"
                 "window. Without --matrix the starting 2 by 2 matrices and 25 frames are\n"
                 "used, else the matrix file's frames. --total, --start and --end take 1 to\n"
                 "255, start <= end <= total; --total without --end renders frames 1 to N.\n"
                 "--jobs sets how many frames are rendered at once (one per processor unless\n"
                 "given). -- ends the options.\n"
                 "--format agif writes one animated GIF, MORPH.GIF, of the frames MORPH.FLI\n"
                 "holds, looping for ever; --delay shows each of its frames N hundredths of a\n"
                 "second, 1 to 65535 (6 unless given), and is for agif only.\n"
                 "--import fits a PNG or JPEG photo to 320x200 (crop: filled, the centre kept;\n"
                 "pad: all of it, black bars) and writes it as a TGA picture. Wherever a\n"
                 "picture is named, a .PNG, .JPG or .JPEG name is imported the same way (by\n"
                 "--fit, crop unless given).\n");
    // The full-size notes come after the general ones because they refer to options explained
    // there (--total, --delay, --fit).
    PrintFullSizeHelp(out);
    PrintMatchHelp(out);
    // The exit statuses are described only as text here; this file returns none of them.
    std::fprintf(out,
                 "Exit status: 0 every file written, 1 an input could not be read, no match could\n"
                 "be found or an output could not be written, 2 a wrong command line.\n");
}

}  // namespace batch
