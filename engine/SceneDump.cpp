// Dumps read everything through the public API, so a dump shows what game code would see.
#include "engine/SceneDump.h"

#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <type_traits>
#include <variant>

#include "engine/AtomicFile.h"
#include "engine/Audio.h"
#include "engine/Camera.h"
#include "engine/Collider.h"
#include "engine/Current.h"
#include "engine/DumpFields.h"
#include "engine/Log.h"
#include "engine/Rendering.h"
#include "engine/Runtime.h"
#include "engine/SceneLoader.h"
#include "engine/SceneObject.h"
#include "engine/UI.h"
#include "engine/UILayout.h"
#include "engine/Video.h"

namespace engine {
namespace {
using nlohmann::json;

// Builds a JSON snapshot of the current runtime's scene and returns it as text or saves it to a
// file. The small converters give each value type one layout: vectors, quaternions and colours
// become arrays, rectangles become objects with named sides. SceneJson gathers the frame, screen,
// main camera and UI layout, then walks the runtime's objects and passes their live components to
// ComponentJson. ToJson turns that tree into text, and Write saves the same text. Nothing is kept
// between calls, so a dump shows the scene as it stands at that moment.
json Vec(Vector3 v) { return json::array({v.x, v.y, v.z}); }
json Quat(Quaternion q) { return json::array({q.x, q.y, q.z, q.w}); }
json Col(Color c) { return json::array({c.r, c.g, c.b, c.a}); }
json RectJson(Rect r) { return {{"x", r.x}, {"y", r.y}, {"width", r.width}, {"height", r.height}}; }

// Visits whichever alternative the variant holds. A Rect goes through RectJson, so it has the same
// four keys as the built-in rectangles; other types use the library's own conversion.
json FieldJson(const DumpFields::Value& value) {
  return std::visit(
      [](const auto& v) -> json {
        // `v` is a const reference, so its type must be decayed before it can compare equal to
        // Rect.
        if constexpr (std::is_same_v<std::decay_t<decltype(v)>, Rect>)
          return RectJson(v);
        else
          return json(v);
      },
      value);
}

json CameraJson(const Camera& c) {
  return {{"path", c.transform()->Path()},
          {"position", Vec(c.transform()->WorldPosition())},
          {"rotation", Quat(c.transform()->WorldRotation())},
          {"orthographic", c.orthographic},
          {"halfHeight", c.halfHeight},
          {"fieldOfView", c.fieldOfView},
          {"aspect", c.Aspect()},
          {"viewport", RectJson(c.rect)},
          {"backgroundColor", Col(c.backgroundColor)}};
}

// The casts are independent tests rather than an else-if chain, so a component matching several
// types gets the extras of each, and a later match overwrites a key it shares with an earlier one.
json ComponentJson(const Component& c) {
  json j{{"type", c.TypeName()}, {"enabled", c.IsEnabled()}};
  if (auto* col = dynamic_cast<const Collider*>(&c)) j["bounds"] = RectJson(col->WorldBounds());
  if (auto* t = dynamic_cast<const Text*>(&c)) j["text"] = t->text;
  if (auto* t = dynamic_cast<const WorldText*>(&c)) j["text"] = t->text;
  if (auto* f = dynamic_cast<const InputField*>(&c)) {
    j["text"] = f->DisplayText();
    j["focused"] = f->IsFocused();
  }
  if (auto* s = dynamic_cast<const Sprite*>(&c)) {
    j["picture"] = s->picture.path;
    j["color"] = Col(s->color);
    j["drawOrder"] = s->drawOrder;
  }
  if (auto* i = dynamic_cast<const Image*>(&c)) {
    j["picture"] = i->picture.path;
    j["color"] = Col(i->color);
  }
  if (auto* l = dynamic_cast<const Line*>(&c)) {
    // Local points are converted to world space here, so a reader of the dump need not know the
    // line's `worldSpace` setting. The width is written as stored.
    json pts = json::array();
    for (const Vector3& p : l->positions)
      pts.push_back(Vec(l->worldSpace ? p : l->transform()->LocalToWorld(p)));
    j["positions"] = std::move(pts);
    j["width"] = l->width;
    j["color"] = Col(l->color);
  }
  if (auto* t = dynamic_cast<const Toggle*>(&c)) j["on"] = t->IsOn();
  if (auto* s = dynamic_cast<const Slider*>(&c)) j["value"] = s->value();
  if (auto* b = dynamic_cast<const Button*>(&c)) j["interactable"] = b->interactable;
  if (auto* cam = dynamic_cast<const Camera*>(&c)) {
    j["halfHeight"] = cam->halfHeight;
    j["viewport"] = RectJson(cam->rect);
    j["isMain"] = cam->isMain;
  }
  if (auto* a = dynamic_cast<const AudioSource*>(&c)) {
    j["clip"] = a->clip;
    j["playing"] = a->IsPlaying();
  }
  if (auto* v = dynamic_cast<const VideoPlayer*>(&c)) {
    j["clip"] = v->clip;
    j["playing"] = v->IsPlaying();
    j["frame"] = v->frame();
  }
  // Described fields come last and never replace a key already present: a component that describes
  // "type" still shows its TypeName(). If it describes one new name twice, the first value stays.
  DumpFields own;
  c.Describe(own);
  for (const auto& [name, value] : own.entries())
    if (!j.contains(name)) j[name] = FieldJson(value);
  return j;
}
}  // namespace

namespace {
json SceneJson() {
  json root;
  Runtime* rt = Runtime::Current();
  // `root` is still JSON null here, so without a runtime ToJson gives "null" and Write stores that
  // text.
  if (!rt) return root;
  root["frame"] = rt->frameCount();
  root["scene"] = Scenes::ActiveName();
  root["screen"] = {{"width", rt->screenWidth()}, {"height", rt->screenHeight()}};
  const Camera* main = Camera::Main();
  root["camera"] = main ? CameraJson(*main) : json(nullptr);
  // The layout is computed once and indexed by transform, so each object below needs only a
  // lookup. Objects without a layout node get no "screenRect" key at all.
  std::map<const Transform*, Rect> ui;
  for (const UINode& n : UILayout::Layout()) ui[n.transform] = n.pixels;
  json objects = json::array();
  for (auto& o : rt->objects()) {
    if (o->IsDestroyed()) continue;
    const Transform* t = o->transform();
    json j{{"name", o->name},
           {"path", t->Path()},
           {"active", o->IsActiveSelf()},
           {"activeInTree", o->IsActiveInTree()},
           {"position", Vec(t->WorldPosition())},
           {"rotation", Quat(t->WorldRotation())},
           {"scale", Vec(t->WorldScale())}};
    if (auto it = ui.find(t); it != ui.end()) j["screenRect"] = RectJson(it->second);
    json comps = json::array();
    for (auto& c : o->components())
      if (!c->IsDestroyed()) comps.push_back(ComponentJson(*c));
    j["components"] = std::move(comps);
    objects.push_back(std::move(j));
  }
  root["objects"] = std::move(objects);
  return root;
}
}  // namespace

// A negative indent gives compact text. The JSON type keeps object keys sorted by name, so the
// output order does not follow the order of the assignments above.
std::string SceneDump::ToJson(int indent) { return SceneJson().dump(indent); }

bool SceneDump::Write(const std::string& file) {
  std::string error;
  if (!AtomicFile::Write(file, ToJson(2) + "\n", error)) {
    Log::Warning("cannot write scene dump '" + file + "': " + error);
    return false;
  }
  return true;
}

}  // namespace engine
