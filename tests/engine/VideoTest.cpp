// The FFmpeg decoder on the packaged demo clip, its failures, its module's loading and unloading,
// and the player's events.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <exception>
#include <fstream>
#include <optional>
#include <set>

#include "BuildSettings.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/Runtime.h"
#include "engine/Sanitizers.h"
#include "engine/SceneObject.h"
#include "engine/Video.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

namespace engine {
namespace {

// Address-sanitized builds keep the module once loaded, so that LeakSanitizer can still read it.
constexpr bool kModuleStaysLoaded = kAddressSanitized;

/// Whether the decoder module is mapped into this process now.
bool ModuleMapped() {
  // Just the file name is compared, against the end of each line, because a line of the map ends
  // with the full path of the mapped file.
  const std::string name =
      std::filesystem::path(pailtap::settings::kVideoModule).filename().string();
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);)
    if (line.size() >= name.size() &&
        line.compare(line.size() - name.size(), name.size(), name) == 0)
      return true;
  return false;
}

/// Opens the demo clip and decodes its first picture.
void ExpectDecodes(IVideoDecoder& dec) {
  std::string error;
  // A failed assertion leaves this helper but not the test that called it.
  ASSERT_TRUE(dec.Open(Resources::Path("common/demo-clip.mp4"), error)) << error;
  VideoFrame f;
  EXPECT_TRUE(dec.Next(f, error)) << error;
  EXPECT_EQ(f.width, 96);
}

TEST(VideoDecoderTest, DecodesEveryPictureOfTheClipToRgba) {
  auto dec = MakeFfmpegVideoDecoder();
  std::string error;
  ASSERT_TRUE(dec->Open(Resources::Path("common/demo-clip.mp4"), error)) << error;
  EXPECT_NEAR(dec->FrameRate(), 10, 1e-6);
  VideoFrame f;
  int frames = 0;
  // Next returns false at the end of the clip and on a failure alike; the empty error text checked
  // after the loop tells the two apart.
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
  // Reads the last decoded picture, so the frame has to keep its bytes when Next reports the end.
  // Were it emptied, no colour would be counted and the check below would fail.
  for (size_t i = 0; i < f.rgba.size(); i += 4)
    colours.insert(f.rgba[i] << 16 | f.rgba[i + 1] << 8 | f.rgba[i + 2]);
  EXPECT_GT(colours.size(), 8u);
  EXPECT_FALSE(dec->Next(f, error)) << "stays at the end";
}

TEST(VideoDecoderTest, MissingOrBrokenFilesFailToOpenWithAReason) {
  pailtap::test::TempDir dir("video");
  { std::ofstream(dir / "broken.mp4") << "this is not a video"; }
  // One path has no file behind it, the other has a file that is not a video; both have to fail in
  // Open and leave a reason.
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

TEST(VideoDecoderTest, ModuleIsMappedOnlyWhileADecoderFromItExists) {
  pailtap::test::ScopedEnv env("PAILTAP_VIDEO_MODULE", std::nullopt);
  // Tests that ran earlier in this process may have loaded the module, and a sanitized build keeps
  // it, so there the starting state is not checked.
  if (!kModuleStaysLoaded) {
    ASSERT_FALSE(ModuleMapped()) << "no decoder is alive yet";
  }
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "first load" : "loaded again after unloading");
    auto first = MakeFfmpegVideoDecoder();
    auto second = MakeFfmpegVideoDecoder();
    EXPECT_TRUE(ModuleMapped());
    ExpectDecodes(*first);
    first.reset();
    EXPECT_TRUE(ModuleMapped()) << "the second decoder still uses it";
    ExpectDecodes(*second);
    second.reset();
    // Compared with the constant instead of false, so a sanitized build checks that the module
    // does stay.
    EXPECT_EQ(ModuleMapped(), kModuleStaysLoaded) << "the last decoder closes it";
  }
}

TEST(VideoDecoderTest, ModuleThatCannotBeLoadedFailsOpenWithAWarning) {
  pailtap::test::TempDir dir("video-module");
  { std::ofstream(dir / "text.so") << "not a shared object"; }
  // A real shared object without the factory: the C++ runtime this test already has loaded.
  Dl_info runtime{};
  // Looks up which loaded file holds std::terminate; dladdr returns 0 when it finds none, and then
  // there would be no path for the third case.
  ASSERT_NE(dladdr(reinterpret_cast<void*>(&std::terminate), &runtime), 0);
  for (const std::string& module : {(dir / "missing.so").string(), (dir / "text.so").string(),
                                    std::string(runtime.dli_fname)}) {
    SCOPED_TRACE(module);
    pailtap::test::ScopedEnv env("PAILTAP_VIDEO_MODULE", module);
    std::vector<std::string> warnings;
    // The sink writes to a vector local to this pass of the loop, so the old sink goes back right
    // after Open, before the checks.
    auto old = Log::SetSink([&](LogLevel level, std::string_view line) {
      if (level == LogLevel::Warning) warnings.emplace_back(line);
    });
    // Making the decoder still yields an object when the module cannot be loaded; the reason comes
    // out of Open.
    auto dec = MakeFfmpegVideoDecoder();
    std::string error;
    const bool opened = dec->Open(Resources::Path("common/demo-clip.mp4"), error);
    Log::SetSink(std::move(old));
    EXPECT_FALSE(opened);
    EXPECT_NE(error.find("video decoder module"), std::string::npos) << error;
    // Counts from making the decoder to the end of Open, so the two steps together may warn once,
    // not once each.
    EXPECT_EQ(warnings.size(), 1u);
    VideoFrame f;
    EXPECT_FALSE(dec->Next(f, error));
  }
}

TEST(VideoPlayerTest, PlaysTheClipThenRaisesItsEndOnce) {
  Runtime rt;
  // Sixty steps of 0.05 s make 3 s, while ten pictures at 10 per second last 1 s. The remaining 2
  // s would show an end event raised again.
  rt.SetClockMode(ClockMode::FixedStep, 0.05);
  auto* vp = SceneObject::Create("Video")->AddComponent<VideoPlayer>();
  vp->clip = "common/demo-clip.mp4";
  int ends = 0, errors = 0;
  vp->ended.Subscribe([&](VideoPlayer&) { ++ends; });
  vp->failed.Subscribe([&](VideoPlayer&, const std::string&) { ++errors; });
  for (int i = 0; i < 60; ++i) rt.RunFrame();
  EXPECT_EQ(errors, 0);
  EXPECT_EQ(ends, 1);
  EXPECT_FALSE(vp->IsPlaying());
  // Count and picture outlast the end of the clip: the player still reports ten frames and holds
  // an image of the clip's width.
  EXPECT_EQ(vp->frame(), 10);
  EXPECT_EQ(vp->CurrentFrame().width, 96);
}

TEST(VideoPlayerTest, AClipThatCannotPlayRaisesTheErrorEvent) {
  Runtime rt;
  auto* vp = SceneObject::Create("Video")->AddComponent<VideoPlayer>();
  vp->clip = "common/no-such-clip.mp4";
  std::string reason;
  vp->failed.Subscribe([&](VideoPlayer&, const std::string& r) { reason = r; });
  // A single frame has to be enough for the failure to reach its subscribers.
  rt.RunFrame();
  EXPECT_FALSE(reason.empty());
  EXPECT_FALSE(vp->IsPlaying());
}

}  // namespace
}  // namespace engine
