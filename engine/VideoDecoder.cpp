// Placeholder until the FFmpeg decoder lands: reports every clip as unplayable, which the intro
// treats like a broken clip. To be replaced by the real decoder.
#include "engine/Video.h"

namespace engine {
namespace {
class UnavailableDecoder : public IVideoDecoder {
 public:
  bool Open(const std::string&, std::string& error) override {
    error = "video decoding not available";
    return false;
  }
  double FrameRate() const override { return 25; }
  bool Next(VideoFrame&, std::string&) override { return false; }
};
}  // namespace
std::unique_ptr<IVideoDecoder> MakeFfmpegVideoDecoder() { return std::make_unique<UnavailableDecoder>(); }
}  // namespace engine
