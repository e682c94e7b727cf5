// The "Go" button: a rendering run shown on the editing screen.
#pragma once
#include <string>
#include <vector>

namespace editor {

void GoMorph();
// Where the frame number is written after a progress text (triplex font):
// never over the text.
int ProgressNumberX(const char* text);
// The eight pixels at the top left corner while a warp runs: the count of
// output pixels in 64ths, and whether the screen is brought up to date
// when the count moves from `before` to `after`.
unsigned FlickerBits(unsigned pixels);
bool FlickerShownNow(unsigned before, unsigned after);
// Clears a text a run left in the message area, before anything else is
// written there.
void ClearLeftMessage();
// Writes up to six lines in the message area, left there until the next
// run or question clears them.
void ShowEndText(const std::vector<std::string>& lines);
// Whether such a text stands in the message area now.
bool EndTextLeft();

}  // namespace editor
