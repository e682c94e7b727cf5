#include "internal/backend.h"

namespace pc::detail {
namespace {

// A window until the headless back end is asked for.
const Backend* active = &kSdlBackend;

}  // namespace

const Backend& backend() { return *active; }
void use_backend(const Backend& b) { active = &b; }

}  // namespace pc::detail
