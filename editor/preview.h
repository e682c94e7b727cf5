// The P key: the morph played in colour without writing it.
#pragma once

namespace editor {

// The frames MORPH.FLI would hold for the matrices and frame settings,
// played in colour on a 320x200 screen until Escape, P or a click; then the
// editing screen comes back as it was. A close of the window meanwhile
// sets CloseAsked.
void Preview();

}  // namespace editor
