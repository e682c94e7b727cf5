// The result of our own operations that can fail: success, or the text that
// tells the user what went wrong. A caller cannot drop it unnoticed.
#pragma once
#include <string>
#include <utility>

class [[nodiscard]] Result {
  public:
    static Result Ok() { return Result(); }
    static Result Fail(std::string why) { return Result(std::move(why)); }
    bool ok() const { return !failed_; }
    explicit operator bool() const { return ok(); }
    const std::string& why() const { return why_; }

  private:
    Result() = default;
    explicit Result(std::string why) : failed_(true), why_(std::move(why)) {}
    bool failed_ = false;
    std::string why_;
};
