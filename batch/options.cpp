#include "options.h"

#include <cstdio>

#include "batch/batch.h"

namespace batch::options {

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

}  // namespace batch::options
