// The matching module's entry point: the plain call checked and taken
// apart, the work done in OpenCV's terms, and every failure (an exception
// included) turned into an outcome and a text, so that nothing but the
// plain call ever goes back to the program.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <opencv2/core.hpp>
#include <string>
#include <vector>

#include "entry.h"
#include "face_follow.h"
#include "grid.h"
#include "places.h"

namespace match::module {
namespace {

// Copies the text into the caller's fixed error buffer and returns the outcome, so each failure is
// one `return Fail(...)`. snprintf cuts a long text to the buffer and always ends it with a NUL.
int Fail(ZentixMatchCall& call, int outcome, const std::string& why) {
    std::snprintf(call.error, sizeof call.error, "%s", why.c_str());
    return outcome;
}

// The pixels must be present and each side must be 8 to 20000 pixels, so a 7 by 100 picture is
// refused.
bool PictureOk(const ZentixMatchPicture& p) {
    return p.bgr && p.width >= 8 && p.height >= 8 && p.width <= 20000 && p.height <= 20000;
}

// Wraps the caller's bytes without copying them, so they must stay alive until the call returns.
// Rows are taken as packed, at width times three bytes each.
cv::Mat Wrap(const ZentixMatchPicture& p) {
    return cv::Mat(p.height, p.width, CV_8UC3, const_cast<uint8_t*>(p.bgr));
}

int Second(ZentixMatchCall& call, const Stage& stage) {
    if (!PictureOk(call.second) || call.second.width != call.first.width ||
        call.second.height != call.first.height)
        return Fail(call, ZENTIX_MATCH_REFUSED, "The two pictures are not of one size");
    const int width = call.first.width, height = call.first.height;
    const cv::Mat first = Wrap(call.first), second = Wrap(call.second);
    std::vector<cv::Point2f> points;
    // Points are listed column by column, so point (c, r) sits at index (c - 1) * rows + (r - 1).
    // Places come back in this same order, and the writing loop below depends on it.
    for (int c = 1; c <= call.columns; ++c)
        for (int r = 1; r <= call.rows; ++r)
            points.push_back(ToWorking(call.x1[c][r], call.y1[c][r], width, height));

    Correspondence correspondence;
    // Correspond returns false only after a stage call has asked to stop, so false here means the
    // call was cancelled.
    if (!Correspond(first, second, correspondence, stage)) return ZENTIX_MATCH_CANCELLED;
    std::vector<cv::Point2f> places = PlacesOf(correspondence, points);
    if (!stage(90)) return ZENTIX_MATCH_CANCELLED;
    if (call.faces) {
        std::string why;
        if (!FollowFaces(first, second, points, places, why)) return Fail(call, ZENTIX_MATCH_FAILED, why);
        if (!stage(97)) return ZENTIX_MATCH_CANCELLED;
    }

    // Only now, with nothing left that can fail, the second matrix is written.
    Plane x, y;
    // Starting from the caller's planes keeps every cell outside the columns and rows in use
    // exactly as it was.
    std::memcpy(x, call.x2, sizeof x);
    std::memcpy(y, call.y2, sizeof y);
    size_t i = 0;
    for (int c = 1; c <= call.columns; ++c) {
        for (int r = 1; r <= call.rows; ++r, ++i) {
            const cv::Point2d p = FromWorking(places[i], width, height);
            // Far outside the picture a place is still a number the rules clamp.
            x[c][r] = static_cast<int16_t>(std::clamp(std::lround(p.x), -1000L, 1000L) + 320);
            y[c][r] = static_cast<int16_t>(std::clamp(std::lround(p.y), -1000L, 1000L));
        }
    }
    KeepEditorRules(x, y, call.columns, call.rows, 320);
    // A stop asked for here still leaves the caller's second matrix untouched.
    if (!stage(100)) return ZENTIX_MATCH_CANCELLED;
    std::memcpy(call.x2, x, sizeof x);
    std::memcpy(call.y2, y, sizeof y);
    return ZENTIX_MATCH_DONE;
}

int FaceGrid(ZentixMatchCall& call, const Stage& stage) {
    const int width = call.first.width, height = call.first.height;
    int columns = call.columns, rows = call.rows;
    std::vector<cv::Point2f> points;
    std::string why;
    if (!stage(0)) return ZENTIX_MATCH_CANCELLED;
    // The counts go in as the largest allowed and may come back smaller. They are checked before
    // any point is read.
    if (!LayFaceGrid(Wrap(call.first), columns, rows, points, why))
        return Fail(call, ZENTIX_MATCH_FAILED, why);
    if (columns < 2 || rows < 2 || columns > call.columns || rows > call.rows ||
        points.size() != static_cast<size_t>(columns) * rows)
        return Fail(call, ZENTIX_MATCH_FAILED, "The face grid came out of its bounds");
    if (!stage(100)) return ZENTIX_MATCH_CANCELLED;
    Plane x, y;
    size_t i = 0;
    for (int c = 1; c <= columns; ++c) {
        for (int r = 1; r <= rows; ++r, ++i) {
            const cv::Point2d p = FromWorking(points[i], width, height);
            // The first picture starts at column 0, so no offset is added. The second matrix below
            // receives the same points shifted by 320, which makes the two matrices start out
            // identical.
            x[c][r] = static_cast<int16_t>(std::clamp(std::lround(p.x), -1000L, 1000L));
            y[c][r] = static_cast<int16_t>(std::clamp(std::lround(p.y), -1000L, 1000L));
        }
    }
    KeepEditorRules(x, y, columns, rows, 0);
    for (int c = 1; c <= columns; ++c) {
        for (int r = 1; r <= rows; ++r) {
            call.x1[c][r] = x[c][r];
            call.y1[c][r] = y[c][r];
            call.x2[c][r] = static_cast<int16_t>(x[c][r] + 320);
            call.y2[c][r] = y[c][r];
        }
    }
    // The caller learns the counts the grid actually uses.
    call.columns = columns;
    call.rows = rows;
    return ZENTIX_MATCH_DONE;
}

int Run(ZentixMatchCall& call) {
    // A size that differs means the call's layout is not the one this module was built with.
    if (call.size != static_cast<int32_t>(sizeof(ZentixMatchCall)))
        return Fail(call, ZENTIX_MATCH_REFUSED, "The matching module was built for another program");
    if (!PictureOk(call.first))
        return Fail(call, ZENTIX_MATCH_REFUSED, "The first picture is not one to match");
    if (call.columns < 2 || call.rows < 2 || call.columns > 32 || call.rows > 32)
        return Fail(call, ZENTIX_MATCH_REFUSED, "The matrix has not 2 to 32 columns and rows");
    // With no progress callback the work never stops early. A callback that returns 0 asks for
    // cancellation.
    const Stage stage = [&call](int percent) {
        return !call.progress || call.progress(call.user, percent) != 0;
    };
    switch (call.task) {
        case ZENTIX_MATCH_SECOND:
            return Second(call, stage);
        case ZENTIX_MATCH_FACE_GRID:
            return FaceGrid(call, stage);
        default:
            return Fail(call, ZENTIX_MATCH_REFUSED,
                        "The matching module was asked for something it does not do");
    }
}

}  // namespace
}  // namespace match::module

extern "C" __attribute__((visibility("default"))) int zentix_match_version(void) {
    return ZENTIX_MATCH_VERSION;
}

extern "C" __attribute__((visibility("default"))) int zentix_match_run(ZentixMatchCall* call) {
    // The version is the one field every layout shares: nothing else is
    // read from a call of another.
    if (!call || call->version != ZENTIX_MATCH_VERSION) return ZENTIX_MATCH_REFUSED;
    // A call that succeeds leaves the error text empty.
    call->error[0] = '\0';
    // Every exception is caught here, so none crosses the C boundary. A shortage of memory,
    // whether reported by the standard library or by OpenCV, gets its own outcome.
    try {
        return match::module::Run(*call);
    } catch (const std::bad_alloc&) {
        return match::module::Fail(*call, ZENTIX_MATCH_NO_MEMORY, "not enough memory");
    } catch (const cv::Exception& e) {
        if (e.code == cv::Error::StsNoMem)
            return match::module::Fail(*call, ZENTIX_MATCH_NO_MEMORY, "not enough memory");
        return match::module::Fail(*call, ZENTIX_MATCH_FAILED, "Matching failed: " + e.err);
    } catch (const std::exception& e) {
        return match::module::Fail(*call, ZENTIX_MATCH_FAILED, std::string("Matching failed: ") + e.what());
    }
}
