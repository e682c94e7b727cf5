#include <cstring>

#include "batch/batch.h"
#include "editor/zentx.h"

int main(int argc, char** argv) {
    if (argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        PrintUsage(stdout);
        return 0;
    }
    if (argc > 1 && std::strcmp(argv[1], "--render") == 0) return BatchRender(argc, argv);
    return zentx_main(argc, argv);
}
