#include "batch/match_command.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <new>
#include <string>

#include "batch/options.h"
#include "batch/usage.h"
#include "core/import.h"
#include "core/matrixfile.h"
#include "core/names.h"
#include "progress.h"

using namespace base;
using namespace core;

namespace batch {

namespace {

int Fail(const std::string& line) { return options::Say(kExitFailed, line); }

// A text of a failure without the full stop the editor's texts end with,
// as every line of the command line is written.
std::string Unstopped(std::string text) {
    if (!text.empty() && text.back() == '.') text.pop_back();
    return text;
}

// Why a file could not be read or written: the host's words, else ours.
std::string FileReason(const Result& failure) {
    return Unstopped(failure.reason().empty() ? failure.why() : failure.reason());
}

// Reads the first matrix, checks the name written and that matching is
// here, reads the pictures, matches and writes the file. Nothing is written
// before the matrices are whole.
int MatchRun(const RenderOptions& o, const MatchOptions& m, const Matcher& matcher) {
    const auto began = std::chrono::steady_clock::now();
    const std::string output = m.output.empty() ? kMatchFileName : m.output;
    const std::string& first = o.pictures[0];
    const std::string& second = o.pictures[1];

    // The editor's starting frames with an even grid, else the file's own.
    MatrixSet set{match::EvenGrid(m.columns, m.rows), FrameSettings{}};
    if (!o.matrix.empty()) {
        if (const Result read = LoadMatrixSet(o.matrix, set); !read)
            return Fail("Cannot read " + o.matrix + ": " + FileReason(read));
    }
    // The matrix file itself may be written: it was read whole, and the new
    // one takes its place only once whole.
    if (const Result clash = CheckInputsAreNotOutputs(o.pictures, {output}); !clash)
        return Fail("Cannot write " + clash.file() + ": it is one of the pictures");
    if (const Result ready = matcher.available(); !ready) return Fail(Unstopped(ready.why()));

    const photo::Target target = match::WorkingTarget(o.fit);
    photo::Image image[2];
    for (int p = 0; p < 2; ++p) {
        photo::Shape shape;
        if (const Result read = ReadPictureFitted(o.pictures[p], target, image[p], shape); !read)
            return Fail("Cannot read " + o.pictures[p] + ": " + FileReason(read));
    }

    PercentProgress progress(!o.quiet && isatty(fileno(stderr)) != 0);
    match::Request request;
    request.first = &image[0];
    request.second = &image[1];
    request.faces = m.faces;
    request.progress = [&progress](int percent) {
        progress.at(percent);
        return true;
    };
    if (m.faces && o.matrix.empty()) {
        progress.begin("Finding the face in " + first);
        const Result laid = matcher.lay_faces(request, m.columns, m.rows, set.matrices);
        progress.end();
        if (!laid) return Fail("Cannot match " + first + ": " + Unstopped(laid.why()));
    }
    progress.begin("Matching");
    const Result found = matcher.second(request, set.matrices);
    progress.end();
    if (!found) return Fail("Cannot match " + first + " with " + second + ": " + Unstopped(found.why()));

    if (const Result saved = SaveMatrixSet(output, set); !saved)
        return Fail("Cannot write " + (saved.file().empty() ? output : saved.file()) + ": " +
                    FileReason(saved));
    if (!o.quiet) {
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        std::fprintf(stderr, "Wrote %s: %dx%d points, %.1f s\n", output.c_str(), set.matrices.max_x,
                     set.matrices.max_y, seconds);
    }
    return kExitDone;
}

}  // namespace

int MatchCommand(int argc, char** argv, const Matcher& matcher) {
    RenderOptions o;
    if (const int status = ReadOptions(argc, argv, o); status != kExitDone) return status;
    if (o.help) {
        PrintUsage(stdout);
        return kExitDone;
    }
    try {
        return MatchRun(o, *o.match, matcher);
    } catch (const std::bad_alloc&) {
        return Fail("Not enough memory to run.");
    } catch (const std::exception& e) {
        return Fail(std::string("The run stopped: ") + e.what());
    }
}

}  // namespace batch
