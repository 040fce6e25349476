// The FFmpeg clip decoder, built as a module of its own: the engine loads it only while a clip
// plays.
#include <cstring>
#include <new>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include "engine/Video.h"

namespace engine {
namespace {

constexpr int kDecodeThreads = 1;

std::string AvError(int code) {
  char buf[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, buf, sizeof buf);
  return buf;
}

class FfmpegVideoDecoder : public IVideoDecoder {
 public:
  ~FfmpegVideoDecoder() override {
    av_freep(&m_rgba[0]);
    sws_freeContext(m_sws);
    av_frame_free(&m_frame);
    av_packet_free(&m_packet);
    avcodec_free_context(&m_codec);
    avformat_close_input(&m_format);
  }

  bool Open(const std::string& path, std::string& error) override {
    // Failures come back through `error` and the player's event; FFmpeg's own chatter is noise.
    av_log_set_level(AV_LOG_FATAL);
    int r = avformat_open_input(&m_format, path.c_str(), nullptr, nullptr);
    if (r < 0) {
      error = "cannot open '" + path + "': " + AvError(r);
      return false;
    }
    if ((r = avformat_find_stream_info(m_format, nullptr)) < 0) {
      error = "cannot read '" + path + "': " + AvError(r);
      return false;
    }
    const AVCodec* codec = nullptr;
    m_stream = av_find_best_stream(m_format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (m_stream < 0 || !codec) {
      error = "no playable video stream in '" + path + "'";
      return false;
    }
    AVStream* st = m_format->streams[m_stream];
    m_codec = avcodec_alloc_context3(codec);
    if (!m_codec || avcodec_parameters_to_context(m_codec, st->codecpar) < 0) {
      error = "cannot set up the decoder for '" + path + "'";
      return false;
    }
    // FFmpeg's default is a decoding thread per core, each holding pictures of its own in flight:
    // many megabytes for a clip that one thread decodes in a fraction of a frame.
    m_codec->thread_count = kDecodeThreads;
    if ((r = avcodec_open2(m_codec, codec, nullptr)) < 0) {
      error = "cannot open the decoder for '" + path + "': " + AvError(r);
      return false;
    }
    AVRational rate = st->avg_frame_rate.num > 0 ? st->avg_frame_rate : st->r_frame_rate;
    m_fps = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 25.0;
    m_packet = av_packet_alloc();
    m_frame = av_frame_alloc();
    if (!m_packet || !m_frame) {
      error = "out of memory";
      return false;
    }
    return true;
  }

  double FrameRate() const override { return m_fps; }

  bool Next(VideoFrame& out, std::string& error) override {
    if (!m_codec) return false;
    for (;;) {
      int r = avcodec_receive_frame(m_codec, m_frame);
      if (r == 0) return Convert(out, error);
      if (r == AVERROR_EOF) return false;
      if (r != AVERROR(EAGAIN)) {
        error = "decoding failed: " + AvError(r);
        return false;
      }
      if (m_draining) return false;
      // The decoder wants more input: the next packet of our stream, or the end.
      r = av_read_frame(m_format, m_packet);
      if (r == AVERROR_EOF) {
        m_draining = true;
        avcodec_send_packet(m_codec, nullptr);
        continue;
      }
      if (r < 0) {
        error = "reading the clip failed: " + AvError(r);
        return false;
      }
      if (m_packet->stream_index == m_stream) {
        r = avcodec_send_packet(m_codec, m_packet);
        if (r < 0 && r != AVERROR(EAGAIN)) {
          av_packet_unref(m_packet);
          error = "decoding failed: " + AvError(r);
          return false;
        }
      }
      av_packet_unref(m_packet);
    }
  }

 private:
  bool Convert(VideoFrame& out, std::string& error) {
    const int w = m_frame->width, h = m_frame->height;
    if (w <= 0 || h <= 0) {
      error = "decoded an empty picture";
      return false;
    }
    m_sws = sws_getCachedContext(m_sws, w, h, static_cast<AVPixelFormat>(m_frame->format), w, h,
                                 AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!m_sws) {
      error = "cannot convert the picture format";
      return false;
    }
    // swscale's vector code writes whole blocks, past the end of a tightly packed row; it gets an
    // aligned, padded picture of its own, and the rows are copied out from there.
    if (m_rgbaW != w || m_rgbaH != h) {
      av_freep(&m_rgba[0]);
      if (av_image_alloc(m_rgba, m_rgbaStride, w, h + 1, AV_PIX_FMT_RGBA, 64) < 0) {
        m_rgbaW = m_rgbaH = 0;
        error = "out of memory";
        return false;
      }
      m_rgbaW = w;
      m_rgbaH = h;
    }
    sws_scale(m_sws, m_frame->data, m_frame->linesize, 0, h, m_rgba, m_rgbaStride);
    av_frame_unref(m_frame);
    out.width = w;
    out.height = h;
    const size_t row = static_cast<size_t>(w) * 4;
    out.rgba.resize(row * static_cast<size_t>(h));
    for (int y = 0; y < h; ++y)
      std::memcpy(out.rgba.data() + row * static_cast<size_t>(y),
                  m_rgba[0] + static_cast<ptrdiff_t>(y) * m_rgbaStride[0], row);
    return true;
  }

  AVFormatContext* m_format = nullptr;
  AVCodecContext* m_codec = nullptr;
  SwsContext* m_sws = nullptr;
  AVPacket* m_packet = nullptr;
  AVFrame* m_frame = nullptr;
  uint8_t* m_rgba[4] = {};
  int m_rgbaStride[4] = {};
  int m_rgbaW = 0, m_rgbaH = 0;
  int m_stream = -1;
  double m_fps = 25;
  bool m_draining = false;
};

}  // namespace
}  // namespace engine

// The module's only visible symbol; engine/VideoModule.cpp looks it up by this name. A C++
// exception must not cross dlsym's plain function pointer, so running out of memory answers null.
extern "C" __attribute__((visibility("default"))) engine::IVideoDecoder*
PailtapCreateVideoDecoder() noexcept {
  return new (std::nothrow) engine::FfmpegVideoDecoder();
}
