#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "batch/batch.h"
#include "batch/import.h"
#include "core/scratch.h"
#include "editor/zentx.h"

namespace {

// Standard input, output or error closed by whoever started the program
// would be the first descriptors the program opens: its messages would then
// be written into its tables and frames. Each closed one is held by
// /dev/null instead.
void HoldStandardDescriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        const int held = open("/dev/null", O_RDWR);  // the lowest free descriptor: this one
        if (held > 2) close(held);
    }
}

}  // namespace

int main(int argc, char** argv) {
    HoldStandardDescriptors();
    // A run interrupted by a signal leaves none of its scratch files behind.
    InstallScratchCleanup();
    if (argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        PrintUsage(stdout);
        return 0;
    }
    if (argc > 1 && std::strcmp(argv[1], "--render") == 0) return BatchRender(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "--import") == 0) return ImportPhotoCommand(argc, argv);
    return zentx_main(argc, argv);
}
