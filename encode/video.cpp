#include "encode/video.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <new>
#include <string>

#include "internal/av.h"
#include "pc/dosfs.h"

using namespace base;

namespace encode {

struct VideoWriter {
    std::FILE* file = nullptr;
    std::string name;
    int write_error = 0;  // the first failed write's errno
    int read_error = 0;   // the first failed read-back's errno
    AVFormatContext* format = nullptr;
    AVIOContext* io = nullptr;
    AVCodecContext* codec = nullptr;
    AVStream* stream = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    int64_t next_pts = 0;
    VideoColours colours = VideoColours::Bt601;
    bool header_written = false;
};

namespace {

using encode::detail::av;

int WritePacket(void* opaque, uint8_t* data, int size) {
    auto* v = static_cast<VideoWriter*>(opaque);
    if (v->write_error != 0) return AVERROR(v->write_error);
    errno = 0;
    if (std::fwrite(data, 1, static_cast<size_t>(size), v->file) != static_cast<size_t>(size)) {
        v->write_error = errno != 0 ? errno : EIO;
        return AVERROR(v->write_error);
    }
    return size;
}

int64_t SeekFile(void* opaque, int64_t offset, int whence) {
    auto* v = static_cast<VideoWriter*>(opaque);
    if (whence & AVSEEK_SIZE) {
        const long here = std::ftell(v->file);
        if (std::fseek(v->file, 0, SEEK_END) != 0) return -1;
        const long size = std::ftell(v->file);
        std::fseek(v->file, here, SEEK_SET);
        return size;
    }
    if (std::fseek(v->file, static_cast<long>(offset), whence & ~AVSEEK_FORCE) != 0) return AVERROR(errno);
    return std::ftell(v->file);
}

// The file read back at a position of its own, beside the writes: the
// pass that puts an MP4's index before its frames reads them where they
// are and writes them further on. It goes on past a failed read as if it
// had read something, so a failure is kept and told when the video ends.
struct ReadBack {
    VideoWriter* v = nullptr;
    int64_t position = 0;
};

int ReadBackFailed(ReadBack& r) {
    if (r.v->read_error == 0) r.v->read_error = errno != 0 ? errno : EIO;
    return AVERROR(r.v->read_error);
}

int ReadBackPacket(void* opaque, uint8_t* data, int size) {
    auto& r = *static_cast<ReadBack*>(opaque);
    errno = 0;
    // What the writes left in the stream's buffer reaches the file first.
    if (std::fflush(r.v->file) != 0) return ReadBackFailed(r);
    const ssize_t got = pread(fileno(r.v->file), data, static_cast<size_t>(size), r.position);
    if (got < 0) return ReadBackFailed(r);
    if (got == 0) return AVERROR_EOF;
    r.position += got;
    return static_cast<int>(got);
}

int64_t SeekReadBack(void* opaque, int64_t offset, int whence) {
    auto* r = static_cast<ReadBack*>(opaque);
    struct stat file;
    errno = 0;
    if (std::fflush(r->v->file) != 0 || fstat(fileno(r->v->file), &file) != 0) return ReadBackFailed(*r);
    if (whence & AVSEEK_SIZE) return file.st_size;
    switch (whence & ~AVSEEK_FORCE) {
        case SEEK_SET:
            r->position = offset;
            break;
        case SEEK_CUR:
            r->position += offset;
            break;
        case SEEK_END:
            r->position = file.st_size + offset;
            break;
        default:
            return AVERROR(EINVAL);
    }
    return r->position;
}

// The muxer opens no file of its own: the one it may ask for is the video
// itself, to read back.
int OpenReadBack(AVFormatContext* s, AVIOContext** pb, const char*, int flags, AVDictionary**) {
    if (flags != AVIO_FLAG_READ) return AVERROR(EPERM);
    auto* v = static_cast<VideoWriter*>(s->opaque);
    av().avio_flush(v->io);
    constexpr int kBuffer = 1 << 16;
    auto* r = new (std::nothrow) ReadBack{v, 0};
    auto* buffer = static_cast<uint8_t*>(av().av_malloc(kBuffer));
    *pb = r && buffer ? av().avio_alloc_context(buffer, kBuffer, 0, r, ReadBackPacket, nullptr, SeekReadBack)
                      : nullptr;
    if (!*pb) {
        av().av_free(buffer);
        delete r;
        return AVERROR(ENOMEM);
    }
    return 0;
}

int CloseReadBack(AVFormatContext*, AVIOContext* pb) {
    delete static_cast<ReadBack*>(pb->opaque);
    av().av_freep(&pb->buffer);
    av().avio_context_free(&pb);
    return 0;
}

// FFmpeg's wrappers hand on an encoder library's every failure as one code
// (libx264's as AVERROR_EXTERNAL, libvpx's as AVERROR(EINVAL)); the errno
// its failing malloc left tells memory running out from the rest.
bool OutOfMemory(int error, int host_errno) {
    const bool library_failed = error == AVERROR_EXTERNAL || error == AVERROR(EINVAL);
    return error == AVERROR(ENOMEM) || (library_failed && host_errno == ENOMEM);
}

// A failure of the call that returned `error`; errno as that call left it.
Result Failed(const VideoWriter& v, int error) {
    const int host_errno = errno;
    if (v.write_error != 0 || v.read_error != 0)
        return Result::Fail(Failure::WriteFailed, "Unable to write " + v.name, Access::Write, v.name,
                            pc::dos_error_text(v.write_error != 0 ? v.write_error : v.read_error));
    return Result::Fail(OutOfMemory(error, host_errno) ? Failure::NoMemory : Failure::WriteFailed,
                        "Unable to write " + v.name, Access::Write, v.name,
                        VideoFailureText(error, host_errno));
}

// Every packet the encoder has ready, into the file.
int Drain(VideoWriter& v) {
    for (;;) {
        errno = 0;
        int got = av().avcodec_receive_packet(v.codec, v.packet);
        if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return 0;
        if (got < 0) return got;
        av().av_packet_rescale_ts(v.packet, v.codec->time_base, v.stream->time_base);
        v.packet->stream_index = v.stream->index;
        got = av().av_interleaved_write_frame(v.format, v.packet);
        if (got < 0) return got;
    }
}

}  // namespace

std::string VideoFailureText(int error, int host_errno) {
    if (OutOfMemory(error, host_errno)) return kNoMemory;
    if (!encode::detail::av_load()) return "FFmpeg's error " + std::to_string(error);
    char text[AV_ERROR_MAX_STRING_SIZE] = "";
    av().av_strerror(error, text, sizeof text);
    return text;
}

void VideoWriterDelete::operator()(VideoWriter* v) const {
    if (!v) return;
    av().av_frame_free(&v->frame);
    av().av_packet_free(&v->packet);
    av().avcodec_free_context(&v->codec);
    if (v->io) {
        av().av_freep(&v->io->buffer);
        av().avio_context_free(&v->io);
    }
    if (v->format) av().avformat_free_context(v->format);
    delete v;
}

VideoColours VideoColoursFor(int width, int height) {
    return width >= 1280 || height >= 720 ? VideoColours::Bt709 : VideoColours::Bt601;
}

Result OpenVideo(std::FILE* file, const char* name, const VideoSettings& s, VideoWriterPtr& out) {
    if (const Result loaded = encode::detail::av_load(); !loaded)
        return Result::Fail(loaded.kind(), "Unable to write " + std::string(name), Access::Write, name,
                            loaded.why());
    // The libraries' own chatter would bury the progress line; failures are told in our words.
    av().av_log_set_level(AV_LOG_QUIET);
    errno = 0;
    VideoWriterPtr v(new VideoWriter);
    v->file = file;
    v->name = name;
    const bool h264 = s.codec == VideoCodec::H264;
    const auto fail = [&](int error) { return Failed(*v, error); };
    int got = av().avformat_alloc_output_context2(&v->format, nullptr, h264 ? "mp4" : "webm", nullptr);
    if (got < 0) return fail(got);
    const AVCodec* codec = av().avcodec_find_encoder_by_name(h264 ? "libx264" : "libvpx-vp9");
    if (!codec)
        return Result::Fail(
            Failure::CannotCreate, "Unable to write " + v->name, Access::Write, v->name,
            std::string("this machine's FFmpeg libraries have no ") + (h264 ? "libx264" : "libvpx-vp9"));
    v->codec = av().avcodec_alloc_context3(codec);
    v->frame = av().av_frame_alloc();
    v->packet = av().av_packet_alloc();
    if (!v->codec || !v->frame || !v->packet) return fail(AVERROR(ENOMEM));
    AVCodecContext* c = v->codec;
    c->width = s.width;
    c->height = s.height;
    c->time_base = AVRational{1, s.fps};
    c->framerate = AVRational{s.fps, 1};
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    c->gop_size = s.fps * 2;
    c->color_range = AVCOL_RANGE_MPEG;
    v->colours = VideoColoursFor(s.width, s.height);
    const bool hd = v->colours == VideoColours::Bt709;
    c->colorspace = hd ? AVCOL_SPC_BT709 : AVCOL_SPC_SMPTE170M;
    c->color_primaries = hd ? AVCOL_PRI_BT709 : AVCOL_PRI_SMPTE170M;
    c->color_trc = hd ? AVCOL_TRC_BT709 : AVCOL_TRC_SMPTE170M;
    // libx264's own choice: one and a half frame threads a processor. On two
    // processors, encoding 1080p from memory, one thread costs the least
    // processor time (5 to 10% less) but leaves the encoder the slowest stage
    // once the renderer is cheap (2.9 s at best for 100 frames, against 2.0 s
    // with its own choice); one thread a processor lies between the two, and
    // slices cost more than frame threads.
    c->thread_count = 0;
    if (v->format->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary* options = nullptr;
    av().av_dict_set_int(&options, "crf", s.quality, 0);
    if (h264) {
        // Fast enough to keep up with the renderer; crf holds the quality.
        av().av_dict_set(&options, "preset", "superfast", 0);
    } else {
        av().av_dict_set(&options, "b", "0", 0);  // crf alone decides
        av().av_dict_set(&options, "deadline", "good", 0);
        av().av_dict_set(&options, "cpu-used", "5", 0);
        av().av_dict_set(&options, "row-mt", "1", 0);
    }
    errno = 0;  // what the encoder library's own allocations leave tells memory running out
    got = av().avcodec_open2(c, codec, &options);
    av().av_dict_free(&options);
    if (got < 0) return fail(got);

    v->stream = av().avformat_new_stream(v->format, nullptr);
    if (!v->stream) return fail(AVERROR(ENOMEM));
    v->stream->time_base = c->time_base;
    v->stream->avg_frame_rate = c->framerate;
    got = av().avcodec_parameters_from_context(v->stream->codecpar, c);
    if (got < 0) return fail(got);

    constexpr int kBuffer = 1 << 16;
    auto* buffer = static_cast<uint8_t*>(av().av_malloc(kBuffer));
    if (!buffer) return fail(AVERROR(ENOMEM));
    v->io = av().avio_alloc_context(buffer, kBuffer, 1, v.get(), nullptr, WritePacket, SeekFile);
    if (!v->io) {
        av().av_free(buffer);
        return fail(AVERROR(ENOMEM));
    }
    v->format->pb = v->io;
    v->format->opaque = v.get();
    v->format->io_open = OpenReadBack;
    v->format->io_close2 = CloseReadBack;
    AVDictionary* muxer = nullptr;
    // The index before the frames, so that a player starts before it has
    // the whole file; a WebM's cues are found from its head already.
    if (h264) av().av_dict_set(&muxer, "movflags", "+faststart", 0);
    got = av().avformat_write_header(v->format, &muxer);
    av().av_dict_free(&muxer);
    if (got < 0) return fail(got);
    v->header_written = true;

    v->frame->format = c->pix_fmt;
    v->frame->width = c->width;
    v->frame->height = c->height;
    got = av().av_frame_get_buffer(v->frame, 0);
    if (got < 0) return fail(got);
    out = std::move(v);
    return Result::Ok();
}

VideoColours ColoursOf(const VideoWriter& v) { return v.colours; }

namespace {

// The frame the encoder may take again, filled by `fill`, then sent.
template <typename Fill>
Result SendFrame(VideoWriter& v, Fill fill) {
    int got = av().av_frame_make_writable(v.frame);
    if (got < 0) return Failed(v, got);
    fill(*v.frame);
    v.frame->pts = v.next_pts++;
    errno = 0;
    got = av().avcodec_send_frame(v.codec, v.frame);
    if (got >= 0) got = Drain(v);
    if (got < 0 || v.write_error != 0) return Failed(v, got);
    return Result::Ok();
}

void CopyPlane(const uint8_t* from, int from_stride, uint8_t* to, int to_stride, int width, int height) {
    for (int row = 0; row < height; ++row)
        std::memcpy(to + static_cast<ptrdiff_t>(row) * to_stride,
                    from + static_cast<ptrdiff_t>(row) * from_stride, static_cast<size_t>(width));
}

}  // namespace

Result AddVideoFrame(VideoWriter& v, const uint8_t* bgr) {
    return SendFrame(v, [&](AVFrame& f) {
        BgrToYuv420(bgr, f.width, f.height, CoefficientsOf(v.colours), f.data[0], f.linesize[0], f.data[1],
                    f.data[2], f.linesize[1]);
    });
}

Result AddVideoPlanes(VideoWriter& v, const uint8_t* y, const uint8_t* cb, const uint8_t* cr, int y_stride,
                      int c_stride) {
    return SendFrame(v, [&](AVFrame& f) {
        const int cw = (f.width + 1) / 2, ch = (f.height + 1) / 2;
        CopyPlane(y, y_stride, f.data[0], f.linesize[0], f.width, f.height);
        CopyPlane(cb, c_stride, f.data[1], f.linesize[1], cw, ch);
        CopyPlane(cr, c_stride, f.data[2], f.linesize[2], cw, ch);
    });
}

Result FinishVideo(VideoWriter& v) {
    errno = 0;
    int got = av().avcodec_send_frame(v.codec, nullptr);
    if (got >= 0) got = Drain(v);
    if (got >= 0) got = av().av_write_trailer(v.format);
    if (got >= 0) av().avio_flush(v.io);
    if (got < 0 || v.write_error != 0 || v.read_error != 0 || v.io->error < 0)
        return Failed(v, got < 0 ? got : v.io->error);
    return Result::Ok();
}

}  // namespace encode
