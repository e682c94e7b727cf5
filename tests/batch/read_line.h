// A command line read by the one options parser, as the tests of each form
// give it: the status, the record and what was said on standard error.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "batch/options.h"

namespace batch::testing_line {

struct ReadLine {
    int status;
    RenderOptions options;
    std::string err;
};

// What the program would be given after "ZENTX `form`".
inline ReadLine ReadAfter(const char* form, std::vector<std::string> args) {
    args.insert(args.begin(), {"ZENTX", form});
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ReadLine read;
    ::testing::internal::CaptureStderr();
    read.status = ReadOptions(static_cast<int>(args.size()), argv.data(), read.options);
    read.err = ::testing::internal::GetCapturedStderr();
    return read;
}

}  // namespace batch::testing_line
