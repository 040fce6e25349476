// The FFmpeg decoder on the packaged demo clip, its failures, and the player's events.
#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "engine/GameObject.h"
#include "engine/Resources.h"
#include "engine/Runtime.h"
#include "engine/Video.h"
#include "support/TempDir.h"

namespace engine {
namespace {

TEST(VideoDecoderTest, DecodesEveryPictureOfTheClipToRgba) {
  auto dec = MakeFfmpegVideoDecoder();
  std::string error;
  ASSERT_TRUE(dec->Open(Resources::Path("common/demo-clip.mp4"), error)) << error;
  EXPECT_NEAR(dec->FrameRate(), 10, 1e-6);
  VideoFrame f;
  int frames = 0;
  while (dec->Next(f, error)) {
    ++frames;
    ASSERT_EQ(f.width, 96);
    ASSERT_EQ(f.height, 64);
    ASSERT_EQ(f.rgba.size(), 96u * 64u * 4u);
  }
  EXPECT_TRUE(error.empty()) << error;
  EXPECT_EQ(frames, 10);
  // The test pattern is colourful, so a conversion that lost the picture shows up here.
  std::set<uint32_t> colours;
  for (size_t i = 0; i < f.rgba.size(); i += 4) colours.insert(f.rgba[i] << 16 | f.rgba[i + 1] << 8 | f.rgba[i + 2]);
  EXPECT_GT(colours.size(), 8u);
  EXPECT_FALSE(dec->Next(f, error)) << "stays at the end";
}

TEST(VideoDecoderTest, MissingOrBrokenFilesFailToOpenWithAReason) {
  pailtap::test::TempDir dir("video");
  {
    std::ofstream(dir / "broken.mp4") << "this is not a video";
  }
  for (const std::string& path : {(dir / "missing.mp4").string(), (dir / "broken.mp4").string()}) {
    SCOPED_TRACE(path);
    auto dec = MakeFfmpegVideoDecoder();
    std::string error;
    EXPECT_FALSE(dec->Open(path, error));
    EXPECT_FALSE(error.empty());
    VideoFrame f;
    EXPECT_FALSE(dec->Next(f, error)) << "a decoder that did not open yields nothing";
  }
}

TEST(VideoPlayerTest, PlaysTheClipThenRaisesItsEndOnce) {
  Runtime rt;
  rt.SetClockMode(ClockMode::FixedStep, 0.05);
  auto* vp = GameObject::Create("Video")->AddComponent<VideoPlayer>();
  vp->clip = "common/demo-clip.mp4";
  int ends = 0, errors = 0;
  vp->loopPointReached.Subscribe([&](VideoPlayer&) { ++ends; });
  vp->errorReceived.Subscribe([&](VideoPlayer&, const std::string&) { ++errors; });
  for (int i = 0; i < 60; ++i) rt.RunFrame();
  EXPECT_EQ(errors, 0);
  EXPECT_EQ(ends, 1);
  EXPECT_FALSE(vp->isPlaying());
  EXPECT_EQ(vp->frame(), 10);
  EXPECT_EQ(vp->currentFrame().width, 96);
}

TEST(VideoPlayerTest, AClipThatCannotPlayRaisesTheErrorEvent) {
  Runtime rt;
  auto* vp = GameObject::Create("Video")->AddComponent<VideoPlayer>();
  vp->clip = "common/no-such-clip.mp4";
  std::string reason;
  vp->errorReceived.Subscribe([&](VideoPlayer&, const std::string& r) { reason = r; });
  rt.RunFrame();
  EXPECT_FALSE(reason.empty());
  EXPECT_FALSE(vp->isPlaying());
}

}  // namespace
}  // namespace engine
