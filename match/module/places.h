// Where points of the first picture lie in the second: a global fit of
// features matched both ways, then dense optical flow from the aligned first
// picture to the second, kept where it agrees both ways, read around each
// point robustly. Everything here is in working pixels, a pixel's centre at
// its whole coordinates (OpenCV's convention).
#pragma once
#include <functional>
#include <opencv2/core.hpp>
#include <vector>

namespace match::module {

// Told each stage's end as a percentage; false stops the work.
using Stage = std::function<bool(int percent)>;

// Where the first picture's content is found in the second, for all its
// pixels: the global fit takes a point p of the first to fit * p, the flow
// adds flow(fit * p) there; `sureness` (0 to 1) says how far each of the
// flow's vectors is to be believed: 0 where the backward flow does not
// confirm it, more the more texture there is to match.
struct Correspondence {
    cv::Matx23d fit = cv::Matx23d(1, 0, 0, 0, 1, 0);
    cv::Mat flow;      // CV_32FC2, the second picture's size
    cv::Mat sureness;  // CV_32FC1
};

// Both pictures of the same size, CV_8UC3 (blue, green, red). False when
// `stage` said stop.
bool Correspond(const cv::Mat& first, const cv::Mat& second, Correspondence& out, const Stage& stage);

// The affine map of `from` onto `to` that most pairs agree with (within
// `tolerance` pixels), refined on those; the identity from fewer than three
// pairs or when no three agree.
cv::Matx23d RobustAffine(const std::vector<cv::Point2f>& from, const std::vector<cv::Point2f>& to,
                         double tolerance);

// The places in the second picture of `points` in the first: each the
// flow at the point as a robust local affine fit of the sure flow around
// it gives it, the window widened until it holds enough; a point with too
// little sure flow even then moves as its neighbours do (by the global fit
// alone when none has any).
std::vector<cv::Point2f> PlacesOf(const Correspondence& c, const std::vector<cv::Point2f>& points);

}  // namespace match::module
