// The command-line pieces both batch commands share: the one-line failure
// and usage reports, and the walk over arguments with options written
// "--name value" or "--name=value" and "--" ending them.
#pragma once
#include <string>
#include <string_view>

namespace batch::options {

// "ZENTX: line" on standard error; the status given back.
int Say(int status, const std::string& line);
// The same for a wrong command line, pointing at --help: kExitUsage.
int Usage(const std::string& line);

// One argument: a name, or an option with the value it carried after "=".
struct Arg {
    std::string_view text;  // the name, or the option without its "=value"
    std::string_view value;
    bool option = false;
    bool has_value = false;
};

struct ArgWalk {
    int argc;
    char** argv;
    int at;               // the next argument to look at
    bool options = true;  // until "--"
    // The next argument into `arg`; false when there are no more.
    bool next(Arg& arg);
    // The option's value: after its "=", else the argument that follows
    // (taken). False when there is none.
    bool value(Arg& arg);
};

}  // namespace batch::options
