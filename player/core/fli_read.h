// Reading FLI animations: open a file and check its header, read one frame
// at a time into a buffer of its own, and apply a frame's chunks to a
// screen, straight onto the display when it is shown. Whatever the file
// holds, nothing is read outside the frame or written outside the picture:
// damaged data ends the frame as "File mangled:".
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "player/core/screen.h"

namespace player {

// The two header fields the player uses. `speed` (ticks of the 70 Hz clock
// between frames) is changed in place by the speed keys and controls, and is
// signed as the pacing adds it; opening a file gives it the file's value.
struct PlayHeader {
    uint16_t frames = 0;  // not counting the ring frame
    int16_t speed = 0;
};

// What went wrong when an animation was opened or read. The reader records
// it where it fails; the message box, `player --check` and the command
// line's last word are all made from that one record.
enum class FliFault : uint8_t {
    None,
    CantOpen,       // the file cannot be opened: `error` says why
    Truncated,      // fewer bytes than the header or a frame needs
    NotFli,         // the header's magic is not AF11h
    WrongSize,      // the header's frames are not 320 x 200
    BadFrameMagic,  // a frame's magic is not F1FAh
    Mangled,        // a frame too large for the buffer, or its chunks damaged
    NoMemory,       // no frame buffer ("Out of memory!" has been shown)
};
struct FliProblem {
    FliFault fault = FliFault::None;
    std::string name;
    int frame = 0;                   // 1-based number of the frame that failed, 0 for the header
    int error = 0;                   // CantOpen: a file_open_error (files.h)
    uint16_t width = 0, height = 0;  // WrongSize: the header's size
};
// The last failure of fli_open or fli_read_frame; whoever wants to know
// how one show went clears it first.
extern FliProblem fli_problem;
// The lines of the record's message box; none for NoMemory, whose box was
// shown when the memory was asked for.
std::vector<std::string> fli_problem_box(const FliProblem& problem);
// The record on one line, as "NAME: frame 3: File truncated!" or
// "Cannot open NAME: No such file or directory".
std::string fli_problem_line(const FliProblem& problem);

// Opens the file, reads its 128-byte header and checks the magic and that
// its frames are 320 x 200. The handle (positioned at the first frame), or
// 0 after the failure was recorded and reported and the file closed again.
uint16_t fli_open(const char* name, PlayHeader& header);

// Reads the frame at the file's position into a 65060-byte buffer taken with
// alloc_or_report, decodes it into `screen` (onto the display and its colour
// registers when `show` is 1) and gives the buffer back. 1 on success, 0 on
// any failure, already recorded and reported with `name`.
int fli_read_frame(const char* name, uint16_t handle, Screen& screen, int show);

// Applies the chunks of the frame in `frame` (`length` bytes, its 16-byte
// header included) to `screen`. With `show` it first waits for the next
// vertical retrace and sends colour changes to the display too. An unknown
// chunk type is named on standard output and passed over. 1 when the frame
// was whole; 0 when a chunk runs past the frame or a run, skip or copy past
// its chunk or the picture: what came before it stays applied.
int fli_decode_frame(Screen& screen, const uint8_t* frame, uint32_t length, int show);

// Frames read whole since start-up (tests and the checker count them).
extern uint32_t fli_frames_read;

// The reader's record, count and frame starts back to their state before
// start-up.
void reset_fli_reader_state();

// The checker of `player --check`: opens the file and decodes every frame
// and the ring frame into a buffer of its own, without a display. Prints
// "NAME: N frames, WxH, speed S: ok", or the first problem as
// fli_problem_line words it, on standard output (after the lines that name
// unknown chunk types, as playback prints them). No report box is shown
// while it runs. 0 when the file is sound, 1 otherwise.
int fli_check(const char* name);

}  // namespace player
