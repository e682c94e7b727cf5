// Output files that never look complete unless they are: written under a
// temporary name and renamed over the real one only when fully written.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The name with its extension replaced by "$$$" (MORPH.FLI -> MORPH.$$$).
std::string TempNameFor(std::string_view name);
// Writes `bytes` to `name` through its temporary name. On failure nothing
// is left under either name and the result is false.
bool WriteWholeFile(std::string_view name, const std::vector<uint8_t>& bytes);
// Tells the user through the run's view, when there is one.
void ReportFailure(const std::string& text);
