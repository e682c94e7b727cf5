/*
 * Files are written under a temporary name beside their real one and renamed into place only once
 * the write and the close have both succeeded. Any failure deletes the temporary file.
 */
#include "encode/outfile.h"

#include "morph/runview.h"
#include "pc/dosfs.h"

std::string TempNameFor(std::string_view name) {
    const size_t dir = name.find_last_of("\\/:");
    const size_t base = dir == std::string_view::npos ? 0 : dir + 1;
    size_t dot = name.find_last_of('.');
    // A dot that sits in a directory part is not an extension, so "a/b.c/d" becomes "a/b.c/d.$$$".
    if (dot == std::string_view::npos || dot < base) dot = name.size();
    return std::string(name.substr(0, dot)) + ".$$$";
}

bool WriteWholeFile(std::string_view name, const std::vector<uint8_t>& bytes) {
    const std::string temp = TempNameFor(name);
    pc::FilePtr f = pc::dos_fopen(temp, "wb");
    if (!f) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f.get()) == bytes.size();
    if (!pc::dos_fclose_checked(f) || !written || !pc::dos_rename(temp, name)) {
        pc::dos_delete(temp);
        return false;
    }
    return true;
}

void ReportFailure(const std::string& text) {
    if (View) View->failure(text.c_str());
}
