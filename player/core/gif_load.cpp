#include "player/core/gif_load.h"
