// Bringing a photo in as a source picture from the command line:
//   ZENTX --import photo.jpg OUT.TGA [--fit crop|pad]
// reads a PNG or JPEG, fits it to 320 by 200 and writes it as a 24-bit TGA
// file, bottom row first, that the editor and --render load as they are.
#pragma once

namespace batch {

// argv[0] is the program and argv[1] "--import". Returns the exit status of
// batch.h: 0 written, 1 unreadable photo or unwritable output, 2 a wrong
// command line; a failure is one line on standard error.
int ImportPhotoCommand(int argc, char** argv);

}  // namespace batch
