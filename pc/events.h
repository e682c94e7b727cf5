// The pump: the back end's waiting input taken in, and the screen shown
// when it changed. The clock's waits and the devices' polls go through it.
#pragma once

namespace pc {

// Pumps window events into the input state and presents when something
// changed and a display frame is due. Called from every poll and wait of the
// layer; programs need not call it themselves.
void pump();

}  // namespace pc
