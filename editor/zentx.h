// The editor's program-wide values and the operations its parts share.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/matrix.h"
#include "core/matrixfile.h"
#include "core/picture.h"
#include "core/result.h"
#include "pc/xms.h"

// ---- Matrix model ----
// [matrix][column][row], columns and rows from 1; matrix 0 is the in-between
// one, 1 the first picture's, 2 the second picture's (x in screen columns 320..639).
extern int16_t Matrix_X[3][33][33];
extern int16_t Matrix_Y[3][33][33];
extern int16_t Max_X, Max_Y;
extern int16_t Total_Frames, Start_Frame, End_Frame;
extern MorphMode Mode;
extern OutputFormat OutFormat;
extern char Format[4][4];
extern int16_t Change;
extern std::string loadfilename1, loadfilename2;  // the pictures as named on the command line
extern std::string curdir;                        // the start-up directory, as dos_getcwd gives it
// The window was closed while the editor waited for a key: the main loop's
// next action is Quit.
extern bool CloseAsked;
// The keys that waited before the P that opened the preview: held aside
// from it and queued again in front of any others when it ends.
extern std::vector<uint16_t> KeysBeforePreview;

// Sets every value above to its state before start-up (the program may run
// more than once in one process, as the tests do).
void ResetGlobals();
void StartingMatrices();
void FillFormat();     // the labels and extensions "TGA", "GIF", "FLI"
void DefaultFrames();  // 25 frames, all of them rendered
// Everything as the editor holds it once started: for runs without the editing screen.
void EditorDefaults();
// The model as the matrix and run records hold it, and back.
Matrices GatherMatrices();
FrameSettings GatherFrames();
MatrixSet GatherMatrixSet();
void CommitMatrixSet(const MatrixSet& set);  // matrices 1 and 2, counts and frame settings

// ---- Extended-memory store ----
constexpr uint32_t kStoreBytes = 960512;
constexpr uint32_t kSlotBytes = kPictureBytes;
constexpr uint32_t SlotOffset(int slot) { return static_cast<uint32_t>(slot) * kSlotBytes; }
extern uint16_t XmsHandle;
int GETXMEM();  // 0 block reserved, 1 no driver, 2 refused
void FREEXMEM();
bool XMSMOVE(const pc::XmsMove& m);
// Convenience moves between the store and ordinary memory.
void StoreRead(uint32_t offset, uint8_t* dst, uint32_t length);
void StoreWrite(uint32_t offset, const uint8_t* src, uint32_t length);
// A whole picture out of a slot.
Picture SlotPicture(int slot);

// ---- Pictures and the screen ----
// 0 ok, 1 failure, with why in `reason` when given. A PNG or JPEG name is
// imported as a photo (see core/import.h).
int SCREENLOAD(const char* name, int xoffset, std::string* reason = nullptr);
// Checks and loads a picture into a store slot without showing it (0 ok, 1 failure).
int LoadPicture(const char* name, int slot, std::string* reason = nullptr);
void SHOWPIC(int slot, int right_half);
void XCFIRST();
void XCOPY();
void SLINE(int x1, int y1, int x2, int y2);
void XLINE(int x1, int y1, int x2, int y2);
inline int GreyLevel(int b, int g, int r) { return (b + g + r + 1) / 52; }

// ---- Panel and mouse ----
void DrawMenu();
// How many times the whole panel was drawn (value entry redraws it after each correction).
extern int PanelDraws;
// What a click asks the main loop to do.
enum class Action : int {
    Quit = 0,
    LoadMatrix = 1,
    SaveMatrix = 2,
    TotalFrames = 3,  // the three value boxes, in panel order
    StartFrame = 4,
    EndFrame = 5,
    Go = 6,
    NewPointFirst = 7,  // the right button over the first picture
    NewPointSecond = 8,
    Format = 9,
    Preview = 10,  // the P key: the morph shown without writing it
    None = 255,    // handled already (Mode, Flip), or nothing there
};
Action GetMouseAction();
// The face of a value box (TotalFrames, StartFrame or EndFrame) and where the
// panel writes its number.
struct ValueFace {
    int left, top, right, bottom;
    int text_x, text_y;
};
const ValueFace& ValueBoxFace(Action box);
// Clears the face of a value box (the pointer must be hidden).
void ClearValueBox(Action box);
void MouseOff();
void MouseOn();
void IncFormat();

// ---- Matrix editing ----
void DrawMatrix();
void NewPoint(int Matrix);
void AddLine(int Matrix, int Side, int x_or_y, int x, int y);

// ---- Value and text entry ----
// Waits for a key and reads it as con_getch does, or for the window to be
// closed, whichever comes first; kWindowClosed then, with CloseAsked set.
constexpr int kWindowClosed = -1;
int WaitKey();
// Location is one of the value-box actions.
void GetValue(Action Location);
int GetNumber();
void GetString(char* string3);  // 50-byte buffer
// Pulls Start_Frame and End_Frame into order below Total_Frames, redrawing
// the panel after each correction when asked. True when anything changed.
enum class PanelRedraw { None, AfterEach };
bool CorrectFrames(PanelRedraw redraw);

// ---- Matrix files ----
void SaveMatrix();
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
[[nodiscard]] Result WriteRecoveryFile(std::string& written);

// ---- Rendering run ----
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

// ---- Preview ----
// The frames MORPH.FLI would hold for the matrices and frame settings,
// played in colour on a 320x200 screen until Escape, P or a click; then the
// editing screen comes back as it was. A close of the window meanwhile
// sets CloseAsked.
void Preview();

// ---- Entry ----
int zentx_main(int argc, char** argv);
// The editing screen could not be opened again: the editor ends as it does
// when its display is lost.
[[noreturn]] void LeaveWithoutScreen();
