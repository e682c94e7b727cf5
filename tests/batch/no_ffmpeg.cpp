// Preloaded into the program, makes every FFmpeg library missing: dlopen of
// a name starting libav is asked for a file that does not exist, so the
// failure and its text are the loader's own.
#include <dlfcn.h>

#include <cstring>
#include <string>

extern "C" void* dlopen(const char* file, int mode) {
    using Open = void* (*)(const char*, int);
    static const auto real = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "dlopen"));
    if (file && std::strncmp(file, "libav", 5) == 0) {
        const std::string missing = std::string("/nonexistent/") + file;
        return real(missing.c_str(), mode);
    }
    return real(file, mode);
}
