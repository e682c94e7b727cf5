// The P key: the morph played in colour without writing it.
#pragma once
#include <cstdint>
#include <vector>

namespace editor {

// The frames MORPH.FLI would hold for the matrices and frame settings,
// played in colour on a 320x200 screen until Escape, P or a click; then the
// editing screen comes back as it was, and the keys that waited before the
// P (`keys_before`, as GetMouseAction held them aside) are queued again in
// front of those typed since. A close of the window meanwhile sets
// CloseAsked.
void Preview(const std::vector<uint16_t>& keys_before);

// Told as the preview is about to take the display from the editing screen
// (false) and once it has given the screen back (true), so that the
// interface's fuzzing can hold the pages and the palette to being as
// before. None unless set.
using PreviewWatch = void (*)(bool given_back);
extern PreviewWatch preview_watch;

}  // namespace editor
