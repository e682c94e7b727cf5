#include "player/core/playback.h"
