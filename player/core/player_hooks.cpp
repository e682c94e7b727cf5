/*
 * Keeps the single hooks table in use; installing copies a whole table over it.
 */
#include "player/core/player_hooks.h"

namespace player {

namespace {

PlayerHooks installed;

}  // namespace

const PlayerHooks& player_hooks() { return installed; }

void install_player_hooks(const PlayerHooks& hooks) { installed = hooks; }

}  // namespace player
