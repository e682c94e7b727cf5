#include <gtest/gtest.h>

#include "player/core/fli_read.h"
