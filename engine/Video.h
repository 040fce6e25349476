// A video player component: decodes a packaged clip frame by frame and reports its end or an error.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Event.h"

namespace engine {

/// One decoded picture, RGBA8, rows top to bottom.
struct VideoFrame {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;
};

/// A clip decoder; the engine provides one over FFmpeg, in a module of its own (engine/ffmpeg/).
class IVideoDecoder {
 public:
  virtual ~IVideoDecoder() = default;
  /// Opens a file; false (with a reason) when it cannot be played.
  virtual bool Open(const std::string& path, std::string& error) = 0;
  /// Frames per second of the clip.
  virtual double FrameRate() const = 0;
  /// Decodes the next picture; false at the end of the clip; sets `error` on a decoding failure.
  virtual bool Next(VideoFrame& frame, std::string& error) = 0;
};

/// Makes the decoder the player uses (tests install fakes); null restores the FFmpeg decoder.
void SetVideoDecoderFactory(std::function<std::unique_ptr<IVideoDecoder>()> factory);
/// The engine's own decoder over FFmpeg, loading its module while any such decoder exists;
/// when the module cannot be loaded, the decoder's Open fails with the reason.
std::unique_ptr<IVideoDecoder> MakeFfmpegVideoDecoder();

/// Plays a clip into a texture that the renderer draws full-screen (or into its object's rect).
class VideoPlayer : public ComponentT<VideoPlayer> {
 public:
  static constexpr const char* kTypeName = "VideoPlayer";
  VideoPlayer() = default;
  VideoPlayer(const VideoPlayer& o)
      : ComponentT(o), clip(o.clip), playOnCreate(o.playOnCreate), loop(o.loop) {}
  ~VideoPlayer() override;

  std::string clip;  ///< relative to the assets folder
  bool playOnCreate = true;
  bool loop = false;

  /// Raised when the clip reaches its end (the point where a looping clip starts again).
  Event<VideoPlayer&> ended;
  /// Raised when the clip cannot be played, with the reason.
  Event<VideoPlayer&, const std::string&> failed;

  void Play();
  void Stop();
  bool IsPlaying() const { return m_playing; }
  /// The picture to show now (empty before the first frame).
  const VideoFrame& CurrentFrame() const { return m_frame; }
  /// Frames shown so far.
  int64_t frame() const { return m_frameIndex; }

  void OnStart() override;
  void OnFrame() override;

 private:
  void Fail(const std::string& error);
  std::unique_ptr<IVideoDecoder> m_decoder;
  VideoFrame m_frame;
  bool m_playing = false;
  double m_clock = 0;
  int64_t m_frameIndex = 0;
};

}  // namespace engine
