// TEMPORARY until the frame loop lands.
#include "editor/zentx.h"
__attribute__((weak)) void GoMorph() {}
