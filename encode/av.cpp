#include "internal/av.h"

#include <dlfcn.h>

#include <mutex>

using namespace base;

namespace encode::detail {
namespace {

#define ENCODE_TEXT(x) #x
#define ENCODE_SONAME(lib, major) "lib" lib ".so." ENCODE_TEXT(major)

// Only the major version the headers describe: its structures are the ones
// this code reads and writes.
constexpr const char* kAvutil = ENCODE_SONAME("avutil", LIBAVUTIL_VERSION_MAJOR);
constexpr const char* kAvcodec = ENCODE_SONAME("avcodec", LIBAVCODEC_VERSION_MAJOR);
constexpr const char* kAvformat = ENCODE_SONAME("avformat", LIBAVFORMAT_VERSION_MAJOR);

Av loaded;
bool ok = false;
std::string failure;

void* Open(const char* soname) {
    void* lib = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!lib && ok) {
        ok = false;
        const char* error = dlerror();
        failure = std::string("cannot load FFmpeg (") + (error ? error : soname) + ")";
    }
    return lib;
}

void Load() {
    ok = true;
    // Each is opened by its own name, to look its own functions up in.
    void* avutil = Open(kAvutil);
    void* avcodec = ok ? Open(kAvcodec) : nullptr;
    void* avformat = ok ? Open(kAvformat) : nullptr;
    if (!ok) return;
#define ENCODE_AV_LOAD(lib, soname, name)                                     \
    loaded.name = reinterpret_cast<decltype(loaded.name)>(dlsym(lib, #name)); \
    if (!loaded.name && ok) {                                                 \
        ok = false;                                                           \
        failure = std::string("FFmpeg's ") + soname + " lacks " #name;        \
    }
#define ENCODE_AVUTIL_LOAD(name) ENCODE_AV_LOAD(avutil, kAvutil, name)
#define ENCODE_AVCODEC_LOAD(name) ENCODE_AV_LOAD(avcodec, kAvcodec, name)
#define ENCODE_AVFORMAT_LOAD(name) ENCODE_AV_LOAD(avformat, kAvformat, name)
    ENCODE_AVUTIL_FUNCTIONS(ENCODE_AVUTIL_LOAD)
    ENCODE_AVCODEC_FUNCTIONS(ENCODE_AVCODEC_LOAD)
    ENCODE_AVFORMAT_FUNCTIONS(ENCODE_AVFORMAT_LOAD)
#undef ENCODE_AVFORMAT_LOAD
#undef ENCODE_AVCODEC_LOAD
#undef ENCODE_AVUTIL_LOAD
#undef ENCODE_AV_LOAD
}

}  // namespace

const Av& av() { return loaded; }

Result av_load() {
    // Videos may be started from more than one thread.
    static std::once_flag once;
    std::call_once(once, Load);
    return ok ? Result::Ok() : Result::Fail(Failure::CannotCreate, failure, Access::Write);
}

}  // namespace encode::detail
