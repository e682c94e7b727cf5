// The result of our own operations that can fail: success, or what went
// wrong. A caller cannot drop it unnoticed.
#pragma once
#include <string>
#include <utility>

// Whether a failure was in reading an input or in writing an output.
enum class Access { Read, Write };

class [[nodiscard]] Result {
  public:
    static Result Ok() { return Result(); }
    // `why`: the text the editor shows. `file`: the name the user knows the
    // file by; `reason`: why it failed, as the host or this program words
    // it (both may be empty).
    static Result Fail(std::string why, Access access = Access::Write, std::string file = {},
                       std::string reason = {}) {
        Result r;
        r.failed_ = true;
        r.why_ = std::move(why);
        r.access_ = access;
        r.file_ = std::move(file);
        r.reason_ = std::move(reason);
        return r;
    }
    bool ok() const { return !failed_; }
    explicit operator bool() const { return ok(); }
    const std::string& why() const { return why_; }
    Access access() const { return access_; }
    const std::string& file() const { return file_; }
    const std::string& reason() const { return reason_; }

  private:
    Result() = default;
    bool failed_ = false;
    std::string why_;
    Access access_ = Access::Write;
    std::string file_, reason_;
};
