// What the faces add to matching: the largest face's landmarks in each
// picture and a thin-plate spline through them, in the terms the rest of
// the module works in.
#pragma once
#include <opencv2/core.hpp>
#include <string>
#include <vector>

namespace match::module {

// Near the faces: `places` (where the flow puts `points` of the first
// picture in the second, working pixels) moved to follow the thin-plate
// spline through the two faces' landmark pairs. False, with `why` naming
// the picture, when either shows no face.
bool FollowFaces(const cv::Mat& first, const cv::Mat& second, const std::vector<cv::Point2f>& points,
                 std::vector<cv::Point2f>& places, std::string& why);

// The first matrix laid through the first picture's face landmarks, at most
// `columns` by `rows` (both brought down to those laid): `points` column by
// column, `rows` a column, in working pixels, border points on the borders.
// False, with `why`, when the picture shows no face.
bool LayFaceGrid(const cv::Mat& first, int& columns, int& rows, std::vector<cv::Point2f>& points,
                 std::string& why);

}  // namespace match::module
