// Stand-ins for faces.cpp: weak, so that the real ones take their place
// when faces.cpp is built into the module.
#include "faces.h"

namespace match::module {

namespace {
constexpr const char* kNoFaces = "Matching by faces is not built into this program";
}

__attribute__((weak)) bool FollowFaces(const cv::Mat&, const cv::Mat&, const std::vector<cv::Point2f>&,
                                       std::vector<cv::Point2f>&, std::string& why) {
    why = kNoFaces;
    return false;
}

__attribute__((weak)) bool LayFaceGrid(const cv::Mat&, int&, int&, std::vector<cv::Point2f>&,
                                       std::string& why) {
    why = kNoFaces;
    return false;
}

}  // namespace match::module
