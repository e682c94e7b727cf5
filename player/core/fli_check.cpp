#include <cstdio>
#include <string>
#include <vector>

#include "fli/fli_format.h"
#include "player/core/files.h"
#include "player/core/fli_read.h"

namespace {

// The lines of the first report made while checking; later ones follow
// from it and are not kept.
std::vector<std::string>* first_report = nullptr;

int record_report(char** lines) {
    if (first_report != nullptr && first_report->empty())
        for (; *lines != nullptr; ++lines) first_report->emplace_back(*lines);
    return 1;
}

// Reports go to `record_report` instead of a box while the check runs, and
// back to where they went before however it ends.
class RecordReports {
  public:
    explicit RecordReports(std::vector<std::string>& lines) : saved_(report_box) {
        first_report = &lines;
        report_box = record_report;
    }
    ~RecordReports() {
        report_box = saved_;
        first_report = nullptr;
    }
    RecordReports(const RecordReports&) = delete;
    RecordReports& operator=(const RecordReports&) = delete;

  private:
    ReportBox saved_;
};

// A report on one line: the file's name left out (the line starts with
// it), the colon that led on to it dropped.
std::string one_line(const std::vector<std::string>& lines, const char* name) {
    std::string text;
    for (const std::string& line : lines) {
        if (line == name) continue;
        if (!text.empty()) text += ' ';
        text += line;
    }
    if (!text.empty() && text.back() == ':') text.pop_back();
    return text;
}

// Width and height from the header fli_open has read; the reader itself
// takes every file as 320 x 200. The position is put back at the first frame.
bool read_size(uint16_t handle, uint16_t& width, uint16_t& height) {
    uint8_t bytes[FliHeader::kBytes];
    const bool read = file_seek(handle, 0, kSeekStart) == 0 &&
                      file_read(handle, bytes, sizeof bytes) == static_cast<int32_t>(sizeof bytes);
    if (!read) return false;
    const FliHeader header = get_fli_header(bytes);
    width = header.width;
    height = header.height;
    return true;
}

}  // namespace

int fli_check(const char* name) {
    std::vector<std::string> problem;
    int frame = 0;  // the frame that failed, 0 for the header
    PlayHeader header;
    uint16_t width = 0, height = 0;
    {
        RecordReports recording(problem);
        const uint16_t handle = fli_open(name, header);
        if (handle != 0) {
            if (!read_size(handle, width, height)) {
                problem = {"File truncated!"};
            } else {
                std::vector<uint8_t> pixels(kFliPixels);
                Cmap cmap{};
                Screen screen;
                screen.pixels = pixels.data();
                screen.cmap = cmap.data();
                // Every frame and the ring frame after them.
                for (int i = 1; i <= header.frames + 1; ++i) {
                    if (!fli_read_frame(name, handle, screen, 0)) {
                        frame = i;
                        break;
                    }
                }
            }
            file_close(handle);
        }
        // Every failure of the reader is reported; this keeps the verdict
        // honest should one ever not be.
        if (handle == 0 && problem.empty()) problem = {"cannot be opened"};
        if (frame > 0 && problem.empty()) problem = {"cannot be read"};
    }
    if (problem.empty()) {
        std::printf("%s: %u frames, %ux%u, speed %d: ok\n", name, unsigned{header.frames}, unsigned{width},
                    unsigned{height}, int{header.speed});
        return 0;
    }
    const std::string what = one_line(problem, name);
    if (frame > 0)
        std::printf("%s: frame %d: %s\n", name, frame, what.c_str());
    else
        std::printf("%s: %s\n", name, what.c_str());
    return 1;
}
