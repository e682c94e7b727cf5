#include "player/core/fli_read.h"
