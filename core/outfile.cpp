#include "core/outfile.h"

#include <cstdio>

#include "pc/dosfs.h"

std::string TempNameFor(std::string_view name) {
    const size_t dir = name.find_last_of("\\/:");
    const size_t base = dir == std::string_view::npos ? 0 : dir + 1;
    size_t dot = name.find_last_of('.');
    if (dot == std::string_view::npos || dot < base) dot = name.size();
    return std::string(name.substr(0, dot)) + ".$$$";
}

WriteOutcome WriteWholeFile(std::string_view name, const void* bytes, size_t size) {
    const std::string temp = TempNameFor(name);
    pc::FilePtr f = pc::dos_fopen(temp, "wb");
    if (!f) return WriteOutcome::CannotCreate;
    const bool written = std::fwrite(bytes, 1, size, f.get()) == size;
    if (!pc::dos_fclose_checked(f) || !written || !pc::dos_rename(temp, name)) {
        pc::dos_delete(temp);
        return WriteOutcome::WriteFailed;
    }
    return WriteOutcome::Written;
}
