#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string_view>

#include "batch/batch.h"
#include "batch/import_command.h"
#include "batch/match_command.h"
#include "batch/options.h"
#include "core/scratch.h"
#include "editor/main_loop.h"
#include "pc/leave.h"

using namespace core;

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
    const std::string_view first = argc > 1 ? argv[1] : "";
    if (first == "--help" || first == "-h") {
        batch::PrintUsage(stdout);
        return 0;
    }
    if (first == "--version") {
        std::printf("ZENTX (Zentix) %s\n", ZENTIX_VERSION);
        return 0;
    }
    if (first == "--render") return batch::BatchRender(argc, argv);
    if (first == "--import") return batch::ImportPhotoCommand(argc, argv);
    if (first == "--match") return batch::MatchCommand(argc, argv);
    batch::EditorOptions editor;
    if (const int status = batch::ReadEditorOptions(argc, argv, editor); status != batch::kExitDone)
        return status;
    // Ended through the layer: after a lost display no exit handler may
    // reach for the dead connection.
    pc::end_process(editor::zentx_main(argc, argv, editor.fit));
}
