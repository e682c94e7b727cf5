/*
 * Creates a unique directory with mkdtemp, which replaces the trailing XXXXXX in place, and
 * changes into it. The destructor returns to the remembered directory before removing the scratch
 * one.
 */
#include "support/scratch_dir.h"

#include <stdlib.h>

#include <string>
#include <system_error>

namespace support {

ScratchDir::ScratchDir() : old_(std::filesystem::current_path()) {
    std::string name = (std::filesystem::temp_directory_path() / "zentix-test-XXXXXX").string();
    if (mkdtemp(name.data()) == nullptr) {
        ADD_FAILURE() << "cannot make a scratch directory";
        return;
    }
    path_ = name;
    std::filesystem::current_path(path_);
}

ScratchDir::~ScratchDir() {
    std::error_code ec;
    // The error_code overloads keep the destructor from throwing.
    std::filesystem::current_path(old_, ec);
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
}

}  // namespace support
