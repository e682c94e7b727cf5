#include <gtest/gtest.h>

#include "player/core/playback.h"
