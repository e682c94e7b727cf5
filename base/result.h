// The result of our own operations that can fail: success, or what went
// wrong. A caller cannot drop it unnoticed.
#pragma once
#include <string>
#include <utility>

namespace base {

// The reason given wherever memory ran out, reading or writing.
constexpr const char* kNoMemory = "not enough memory";

// Whether a failure was in reading an input or in writing an output.
enum class Access { Read, Write };

// What failed, as far as a caller acts on it.
enum class Failure {
    CannotRead,    // an input is missing, may not be opened, or a read failed
    NotPicture,    // an input is not a picture of a kind read here, or is damaged
    Short,         // an input ends before all it announces
    Refused,       // read, but what it holds cannot be used; or an output would overwrite an input
    NoMemory,      // memory ran out
    CannotCreate,  // an output cannot be made, or the old file of its name may not be replaced
    NameTaken,     // an output that takes only a name nobody has found it taken; nothing was written
    WriteFailed,   // writing, closing or putting an output in place failed; the old file is kept
};

class [[nodiscard]] Result {
  public:
    static Result Ok() { return Result(); }
    // `kind`: what failed. `why`: the text the user is shown. `file`: the
    // name the user knows the file by; `reason`: why it failed, as the host
    // or this program words it (both may be empty).
    static Result Fail(Failure kind, std::string why, Access access, std::string file = {},
                       std::string reason = {}) {
        Result r;
        r.failed_ = true;
        r.kind_ = kind;
        r.why_ = std::move(why);
        r.access_ = access;
        r.file_ = std::move(file);
        r.reason_ = std::move(reason);
        return r;
    }
    bool ok() const { return !failed_; }
    explicit operator bool() const { return ok(); }
    // Only of a failure.
    Failure kind() const { return kind_; }
    const std::string& why() const { return why_; }
    Access access() const { return access_; }
    const std::string& file() const { return file_; }
    const std::string& reason() const { return reason_; }

  private:
    Result() = default;
    bool failed_ = false;
    Failure kind_ = Failure::CannotRead;
    std::string why_;
    Access access_ = Access::Write;
    std::string file_, reason_;
};

}  // namespace base
