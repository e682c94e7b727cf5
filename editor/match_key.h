// The A key: the second matrix found from the first and the two pictures.
#pragma once
#include <functional>

#include "base/result.h"
#include "core/matrix.h"
#include "match/match.h"
#include "photo/photo.h"

namespace editor {

// What the A key matches with: the door's functions unless a test puts
// its own in their place.
struct Matcher {
    std::function<base::Result()> available;
    std::function<base::Result(const match::Request&, core::Matrices&)> match;
};
Matcher DoorMatcher();
// Puts `matcher` in place for the A key; gives back the one it replaces.
Matcher UseMatcher(Matcher matcher);

// The pictures read again from the names the editor was started with,
// fitted to match::WorkingTarget by `fit`; the second matrix matched to
// the first (both as the default even grid first when they are still the
// starting 2 by 2 ones) and drawn. The percentage shows in the message
// area; Escape there, or closing the window, stops it and changes nothing.
// A failure is shown as the editor's messages are, and changes nothing.
void MatchSecondMatrix(photo::Fit fit);

}  // namespace editor
