#include <cstring>

#include "batch/batch.h"
#include "core/scratch.h"
#include "editor/zentx.h"

int main(int argc, char** argv) {
    // A run interrupted by a signal leaves none of its scratch files behind.
    InstallScratchCleanup();
    if (argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        PrintUsage(stdout);
        return 0;
    }
    if (argc > 1 && std::strcmp(argv[1], "--render") == 0) return BatchRender(argc, argv);
    return zentx_main(argc, argv);
}
