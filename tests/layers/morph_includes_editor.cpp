// Built only by the layering test, which expects it to fail: the engine
// cannot reach the editor's headers.
#include "editor/model.h"

int ReachesTheEditor() { return editor::Max_X; }
