// Saving and loading the matrices and frame settings as matrix files.
#pragma once
#include <string>

#include "base/result.h"

namespace editor {

void SaveMatrix();
// A message in the message area, with a second line below it when given,
// then a key press, and the screen as before. A text too long for the
// message box is folded at its spaces, three rows at most.
void Complain(const char* line1, const char* line2);
// Told as a prompt, a complaint or the quit question is about to write in
// the message area (false) and once it has cleared it again (true), so
// that the interface's fuzzing can hold the rest of the screen to being as
// before. None unless set.
using MessageWatch = void (*)(bool cleared);
extern MessageWatch message_watch;
void LoadMatrix();
// The file text of the current matrices and frame settings.
std::string MatrixText();
// 0 written, 1 cannot be created, 2 a write failed (the old file is kept).
int WriteMatrixFile(const char* name);
// Reads, checks and takes a matrix file: 0 taken, 1 cannot be opened or
// read, 2 refused (nothing changed); `error` says why.
int ReadMatrixFile(const char* name, std::string& error);
// The matrices as a matrix file of a new name in the start-up directory,
// for when the editor is ended from outside with changes unsaved: the first
// of RECOVER.MTX, RECOVER1.MTX .. RECOVER9.MTX, RECOVE10.MTX .. RECOVE99.MTX
// that no file has yet. Never replaces a file. `written` is its host path.
[[nodiscard]] base::Result WriteRecoveryFile(std::string& written);

}  // namespace editor
