// Real pairs of photos from Debian's packages: a stereo pair and two views
// of one wall from different angles. Warped all the way to the matrix found
// for the second picture, the first comes much nearer the second than it is
// unwarped.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/import.h"
#include "match/match.h"
#include "morph/anysize.h"

namespace {

const std::string kPhotos = ZENTIX_TEST_PHOTOS;

// The mean absolute difference of two pictures' bytes.
double MeanDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i) sum += std::abs(a[i] - b[i]);
    return sum / static_cast<double>(a.size());
}

TEST(RealPairs, TheFoundMatrixBringsTheFirstPictureNearTheSecond) {
    ASSERT_TRUE(match::MatchingAvailable()) << match::MatchingAvailable().why();
    struct Pair {
        const char* first;
        const char* second;
        double most;  // of the difference before, what may be left after
    };
    const Pair pairs[] = {
        {"motorcycle_left.png", "motorcycle_right.png", 0.6},  // stereo
        {"aloeL.jpg", "aloeR.jpg", 0.6},                       // stereo
        {"graf1.png", "graf3.png", 0.8},                       // another viewpoint
    };
    const photo::Target target = match::WorkingTarget(photo::Fit::Crop);
    for (const Pair& p : pairs) {
        SCOPED_TRACE(std::string(p.first) + " to " + p.second);
        photo::Image first, second;
        photo::Shape shape;
        ASSERT_TRUE(core::ReadPictureFitted(kPhotos + "/" + p.first, target, first, shape));
        ASSERT_TRUE(core::ReadPictureFitted(kPhotos + "/" + p.second, target, second, shape));
        core::Matrices m = match::EvenGrid(9, 7);
        match::Request request;
        request.first = &first;
        request.second = &second;
        ASSERT_TRUE(match::MatchSecond(request, m));

        morph::FullSizeJob job;
        job.width = target.width;
        job.height = target.height;
        job.first = first.bgr.data();
        job.second = second.bgr.data();
        job.place[0] = job.place[1] = morph::FillingPlace(target.width, target.height);
        job.matrices = morph::PlaceMatrices(m, job.place[0], job.place[1]);
        job.mode = core::MorphMode::Warp;
        morph::FullSizeScratch scratch;
        std::vector<uint8_t> warped;
        morph::RenderFullSizeFrame(job, 1.0, scratch, warped);

        const double before = MeanDifference(first.bgr, second.bgr);
        const double after = MeanDifference(warped, second.bgr);
        std::printf("%s to %s: mean difference %.2f unwarped, %.2f warped (%.2f of it)\n", p.first, p.second,
                    before, after, after / before);
        EXPECT_LE(after, p.most * before);
    }
}

}  // namespace
