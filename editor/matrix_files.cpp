// Matrix files: the frame settings, the counts and every point of both
// matrices as one line of decimal numbers.
#include "editor/matrix_files.h"

#include <algorithm>
#include <cerrno>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "core/matrixfile.h"
#include "core/outfile.h"
#include "editor/gomorph.h"
#include "editor/graph.h"
#include "editor/matrix_edit.h"
#include "editor/model.h"
#include "editor/panel.h"
#include "editor/value_entry.h"
#include "pc/dosfs.h"
#include "pc/input.h"

using namespace base;
using namespace core;

namespace editor {

namespace {

void ClearPromptArea() {
    setfillstyle(SOLID_FILL, 14);
    bar(206, 252, 600, 282);
}

bool AskName(const char* prompt, char (&name)[50]) {
    ClearLeftMessage();
    if (message_watch) message_watch(false);
    setcolor(15);
    settextstyle(DEFAULT_FONT, HORIZ_DIR, 1);
    MouseOff();
    outtextxy(206, 252, prompt);
    MouseOn();
    GetString(name);
    MouseOff();
    ClearPromptArea();
    MouseOn();
    if (message_watch) message_watch(true);
    return name[0] != 0;
}

// The recovery file's names, each a DOS name that Load Matrix reads back.
std::string RecoveryName(int n) {
    if (n == 0) return "RECOVER.MTX";
    return (n < 10 ? "RECOVER" : "RECOVE") + std::to_string(n) + ".MTX";
}

// The rows of the 8 by 8 font that the cleared area holds, from (206, 252)
// to (600, 282): 49 characters, three rows.
constexpr size_t kComplaintColumns = (600 - 206) / 8;
constexpr size_t kComplaintRows = 3;

// A text cut into rows of at most `columns` characters, at a space where
// there is one.
std::vector<std::string> Folded(std::string_view text, size_t columns) {
    std::vector<std::string> rows;
    while (text.size() > columns) {
        size_t cut = text.rfind(' ', columns);
        const bool at_space = cut != std::string_view::npos && cut > 0;
        if (!at_space) cut = columns;
        rows.emplace_back(text.substr(0, cut));
        text.remove_prefix(at_space ? cut + 1 : cut);
    }
    rows.emplace_back(text);
    return rows;
}

}  // namespace

MessageWatch message_watch = nullptr;

void Complain(const char* line1, const char* line2) {
    if (message_watch) message_watch(false);
    MouseOff();
    setcolor(15);
    settextstyle(DEFAULT_FONT, HORIZ_DIR, 1);
    // A long text would run past the message box onto the panel, where the
    // clear below does not reach; the second line keeps its row (it is
    // what to do), the first gives up the rows it cannot have.
    std::vector<std::string> rows = Folded(line1 ? line1 : "", kComplaintColumns);
    const std::vector<std::string> after =
        line2 ? Folded(line2, kComplaintColumns) : std::vector<std::string>{};
    const size_t room = kComplaintRows - std::min(after.size(), kComplaintRows - 1);
    if (rows.size() > room) {
        rows.resize(room);
        std::string& last = rows.back();
        last = last.substr(0, std::min(last.size(), kComplaintColumns - 3)) + "...";
    }
    rows.insert(rows.end(), after.begin(), after.end());
    rows.resize(std::min(rows.size(), kComplaintRows));
    for (size_t i = 0; i < rows.size(); ++i) outtextxy(206, 252 + 10 * static_cast<int>(i), rows[i].c_str());
    static_cast<void>(WaitKey());
    ClearPromptArea();
    DrawMatrix();
    MouseOn();
    if (message_watch) message_watch(true);
}

std::string MatrixText() { return MatrixText(GatherMatrixSet()); }

Result WriteRecoveryFile(std::string& written) {
    std::string dir;
    if (!pc::dos_resolve(curdir.empty() ? std::string(".") : curdir, dir))
        return Result::Fail(Failure::CannotCreate, "No start-up directory.", Access::Write, curdir,
                            pc::dos_error_text(ENOENT));
    if (dir.empty() || dir.back() != '/') dir += '/';
    const std::string text = MatrixText();
    constexpr int kNames = 100;
    for (int n = 0; n < kNames; ++n) {
        const std::string path = dir + RecoveryName(n);
        Result made = WriteNewFile(path, text.data(), text.size());
        if (made) {
            written = path;
            return made;
        }
        if (made.kind() != Failure::NameTaken) return made;
    }
    return Result::Fail(Failure::NameTaken, "Every recovery name is taken.", Access::Write, dir,
                        "all " + std::to_string(kNames) + " names are taken");
}

int WriteMatrixFile(const char* name) {
    const Result saved = SaveMatrixSet(name, GatherMatrixSet());
    if (saved) return 0;
    return saved.kind() == Failure::CannotCreate ? 1 : 2;
}

int ReadMatrixFile(const char* name, std::string& error) {
    MatrixSet set = GatherMatrixSet();
    const Result read = LoadMatrixSet(name, set);
    if (read) {
        CommitMatrixSet(set);
        return 0;
    }
    error = read.why();
    return read.kind() == Failure::Refused ? 2 : 1;
}

void SaveMatrix() {
    char name[50];
    if (!AskName("Enter name of Matrix to Save:", name)) return;
    const int result = WriteMatrixFile(name);
    if (result == 1) {
        Complain("Unable to open file. Press a key.", nullptr);
        return;
    }
    if (result == 2) {
        Complain("Unable to write file. Press a key.", "The old file is as it was.");
        return;
    }
    Change = 0;
}

void LoadMatrix() {
    char name[50];
    if (!AskName("Enter name of Matrix to Load:", name)) return;
    std::string error;
    const int result = ReadMatrixFile(name, error);
    if (result == 1) {
        Complain("Unable to open file. Press a key.", nullptr);
        return;
    }
    if (result == 2) {
        Complain("Matrix file refused. Press a key.", error.c_str());
        return;
    }
    Change = 0;
    ShowFrameValues();
    DrawMatrix();
}

}  // namespace editor
