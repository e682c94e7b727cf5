#include <gtest/gtest.h>

#include "player/core/gif_load.h"
