// The words a video's failure is told in: memory running out says so,
// however FFmpeg's libraries hand it on; any other failure keeps FFmpeg's
// own words.
#include <gtest/gtest.h>

extern "C" {
#include <libavutil/error.h>
}

#include <cerrno>
#include <string>
#include <vector>

#include "base/result.h"
#include "encode/video.h"

namespace {

TEST(VideoFailures, MemoryRunningOutIsSaidSoHoweverItComes) {
    struct Case {
        const char* what;
        int error, host_errno;
        bool memory;
    };
    const std::vector<Case> cases = {
        {"FFmpeg's own allocation", AVERROR(ENOMEM), 0, true},
        {"libx264's malloc, handed on as an external failure", AVERROR_EXTERNAL, ENOMEM, true},
        {"libvpx's malloc, handed on as an invalid argument", AVERROR(EINVAL), ENOMEM, true},
        {"an external failure of another kind", AVERROR_EXTERNAL, 0, false},
        {"an invalid argument", AVERROR(EINVAL), 0, false},
        {"a failure with its own meaning", AVERROR(EIO), ENOMEM, false},
    };
    for (const Case& c : cases) {
        const std::string text = encode::VideoFailureText(c.error, c.host_errno);
        if (c.memory) {
            EXPECT_EQ(text, base::kNoMemory) << c.what;
        } else {
            EXPECT_NE(text, base::kNoMemory) << c.what;
            EXPECT_FALSE(text.empty()) << c.what;
            EXPECT_EQ(text, encode::VideoFailureText(c.error, 0)) << c.what;
        }
    }
}

}  // namespace
