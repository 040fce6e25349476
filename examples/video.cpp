// Video: the demo clip decoded by FFmpeg and letterboxed into the main camera's viewport, looping;
// each loop point and any error is logged.
#include "engine/Video.h"

#include "ExampleMain.h"
#include "engine/Log.h"

int main(int argc, char** argv) {
  return RunExample(argc, argv, "video", [] {
    auto* v = engine::SceneObject::Create("Video")->AddComponent<engine::VideoPlayer>();
    v->clip = "common/demo-clip.mp4";
    v->loop = true;
    v->ended.Subscribe([](engine::VideoPlayer&) { engine::Log::Info("loop point reached"); });
    v->failed.Subscribe(
        [](engine::VideoPlayer&, const std::string& e) { engine::Log::Info("video error: " + e); });
  });
}
