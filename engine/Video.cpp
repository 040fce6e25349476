// Playback timing: frames advance with the frame clock, so headless runs play at the fixed step.
#include "engine/Video.h"

#include "engine/Current.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/Runtime.h"

namespace engine {
namespace {
std::function<std::unique_ptr<IVideoDecoder>()>& Factory() {
  static std::function<std::unique_ptr<IVideoDecoder>()> f;
  return f;
}
std::unique_ptr<IVideoDecoder> NewDecoder() {
  return Factory() ? Factory()() : MakeFfmpegVideoDecoder();
}
}  // namespace

void SetVideoDecoderFactory(std::function<std::unique_ptr<IVideoDecoder>()> factory) {
  Factory() = std::move(factory);
}

VideoPlayer::~VideoPlayer() = default;

void VideoPlayer::OnStart() {
  if (playOnCreate) Play();
}

void VideoPlayer::Play() {
  m_decoder = NewDecoder();
  m_frame = {};
  m_clock = 0;
  m_frameIndex = 0;
  std::string error;
  if (!m_decoder || !m_decoder->Open(Resources::Path(clip), error)) {
    Fail(error.empty() ? "cannot open " + clip : error);
    return;
  }
  m_playing = true;
  // The first picture shows at once rather than one frame period late.
  if (!m_decoder->Next(m_frame, error)) {
    if (!error.empty())
      Fail(error);
    else {
      m_playing = false;
      ended.Raise(*this);
    }
    return;
  }
  m_frameIndex = 1;
}

void VideoPlayer::Stop() {
  m_playing = false;
  m_decoder.reset();
}

void VideoPlayer::Fail(const std::string& error) {
  m_playing = false;
  m_decoder.reset();
  Log::Info("VideoPlayer: " + error);
  failed.Raise(*this, error);
}

void VideoPlayer::OnFrame() {
  if (!m_playing || !m_decoder) return;
  m_clock += FrameClock::Delta();
  const double fps = m_decoder->FrameRate() > 0 ? m_decoder->FrameRate() : 25.0;
  // Catch up on frames whose time has come; at most a handful per engine frame.
  for (int guard = 0; guard < 8 && m_clock * fps >= static_cast<double>(m_frameIndex); ++guard) {
    std::string error;
    VideoFrame next;
    if (!m_decoder->Next(next, error)) {
      if (!error.empty()) {
        Fail(error);
        return;
      }
      if (loop) {
        std::string e2;
        m_decoder = NewDecoder();
        if (!m_decoder->Open(Resources::Path(clip), e2)) {
          Fail(e2);
          return;
        }
        m_clock = 0;
        m_frameIndex = 0;
        ended.Raise(*this);
        return;
      }
      m_playing = false;
      ended.Raise(*this);
      return;
    }
    m_frame = std::move(next);
    ++m_frameIndex;
  }
}

}  // namespace engine
