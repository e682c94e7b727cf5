// The harnesses hand each input to its reader as a file, as the programs
// get theirs: the readers open files by name through the DOS file layer.
#pragma once
#include <cstddef>
#include <cstdint>

namespace fuzz {

// Writes `size` bytes under `name` in a directory of this process's own on
// a memory file system, made at the first call and removed at exit. Aborts
// when it cannot, so that a broken set-up is never taken for an input the
// reader refused.
void WriteInput(const char* name, const uint8_t* data, size_t size);

// While one lives, the inputs' directory is the working directory, so that
// the readers get short names as the programs do. Only for the call: the
// fuzzer reads its corpus by the names it was given, relative ones too.
class InInputDir {
  public:
    InInputDir();
    ~InInputDir();
    InInputDir(const InInputDir&) = delete;
    InInputDir& operator=(const InInputDir&) = delete;

  private:
    int back_ = -1;
};

// A broken promise of the code under test: prints what and aborts, which
// the fuzzer reports as a crash with the input that caused it.
[[noreturn]] void Broken(const char* what);
inline void Expect(bool holds, const char* what) {
    if (!holds) Broken(what);
}

// Guard bytes on each side of a buffer a reader writes into; fewer than the
// tests use, since every input makes its buffers anew.
constexpr size_t kGuardBytes = 256;

}  // namespace fuzz
