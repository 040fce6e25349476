// Shared start-up of the feature examples: a window (or, with --headless, 120 frames and a
// screenshot at the end) around one small scene with an orthographic camera 10 units tall.
#pragma once
#include <cstring>
#include <functional>
#include <string>
#include <utility>

#include "engine/Camera.h"
#include "engine/Current.h"
#include "engine/Host.h"
#include "engine/SceneLoader.h"
#include "engine/SceneObject.h"

/// Runs `build` as the only scene. Usage: example [--headless [SHOT.png]].
inline int RunExample(int argc, char** argv, const char* name, std::function<void()> build) {
  engine::HostOptions o;
  o.title = std::string("Pailtap example: ") + name;
  if (argc > 1 && std::strcmp(argv[1], "--headless") == 0) {
    o.headless = true;
    o.frames = 120;
    o.screenshots = {{119, argc > 2 ? argv[2] : std::string(name) + ".png"}};
  }
  engine::Scenes::Register(name, [build = std::move(build)] {
    auto* cam = engine::SceneObject::Create("Main Camera")->AddComponent<engine::Camera>();
    cam->transform()->localPosition = {0, 0, -10};
    cam->isMain = true;
    cam->backgroundColor = {0.2f, 0.22f, 0.26f, 1};
    build();
  });
  o.scene = name;
  engine::Host host(o);
  return host.Run();
}
