// Playback: files chosen by their name's ending, animations paced on the
// 70 Hz clock, pictures shown for a while, the keys that change the speed,
// hold or stop a show, fades from and to white, and single-frame stepping
// for the interactive player.
#pragma once
#include <cstdint>

#include "player/core/fli_read.h"
#include "player/core/screen.h"
