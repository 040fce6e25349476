// The demonstration scene's contents. Positions are chosen so each piece has pixels of its own
// on a 540 x 960 screen; the screenshot test relies on them (see tests/engine/ScreenshotTest.cpp).
#include "engine/DemoScene.h"

#include <cmath>
#include <string>

#include "engine/Collider.h"
#include "engine/Current.h"
#include "engine/Input.h"
#include "engine/Rendering.h"
#include "engine/Runtime.h"
#include "engine/SceneLoader.h"
#include "engine/SceneObject.h"
#include "engine/UI.h"

namespace engine {

// Fits a 9:16 viewport (0.5625) into the screen, centred. On 1080 x 2400, a = 0.45 / 0.5625 = 0.8,
// so the view keeps the full width and takes 0.8 of the height from 0.1 up. On a wider screen,
// 1200 x 1600, a = 1.333 gives 0.75 of the width from 0.125.
void DemoLetterbox::Fit() {
  const int w = Screen::Width(), h = Screen::Height();
  if (w == m_w && h == m_h) return;
  auto* cam = object()->GetComponent<Camera>();
  if (!cam || w <= 0 || h <= 0) return;
  const float a = (static_cast<float>(w) / static_cast<float>(h)) / 0.5625f;
  cam->rect = a < 1 ? Rect{0, (1 - a) / 2, 1, a} : Rect{(1 - 1 / a) / 2, 0, 1 / a, 1};
  // The size is remembered only after the viewport is set, so a missing camera or an empty screen
  // is tried again on the next call.
  m_w = w;
  m_h = h;
}

void DemoLetterbox::OnBeforeCull() {
  auto* cam = object()->GetComponent<Camera>();
  if (!cam) return;
  const Rect kept = cam->rect;
  // Clear works over the current viewport, so the rect is widened to the whole screen to blacken
  // the bars as well, then put back before the camera draws.
  cam->rect = {0, 0, 1, 1};
  cam->Clear(true, true, Color::Black());
  cam->rect = kept;
}

void DemoTouchTint::OnFrame() {
  const Camera* cam = Camera::Main();
  auto* sr = object()->GetComponent<Sprite>();
  if (!cam || !sr) return;
  for (const Touch& t : Input::Touches()) {
    // Only the frame in which a finger lands counts, so holding it does not flip the tint again.
    // Two fingers landing on the shape in one frame flip it twice and leave it as it was.
    if (t.phase != FingerPhase::Down) continue;
    const Vector3 w = cam->ScreenToWorld({t.position.x, t.position.y, 0});
    const PointHit hit = Physics::PointQuery({w.x, w.y}, {0, 0});
    if (hit && hit.object() == object()) {
      ++hits;
      // Odd hits show the touched colour and even ones the normal colour.
      sr->color = hits % 2 ? touched : normal;
    }
  }
}

// The value climbs from 0 towards 1 over four seconds and starts again: at 5 s it is fmod(1.25, 1)
// = 0.25.
void DemoProgress::OnFrame() {
  if (auto* s = object()->GetComponent<Slider>())
    s->SetValue(std::fmod(FrameClock::Now() / 4.0f, 1.0f));
}

namespace {

// Both anchors sit on the same point of the parent, so the rect does not stretch with it and
// `size` alone sets its extent.
SceneObject* UiObject(const char* name, Transform* parent, Vector2 anchor, Vector2 pos,
                      Vector2 size) {
  SceneObject* o = SceneObject::Create(name, parent);
  o->transform()->rect.anchorMin = o->transform()->rect.anchorMax = anchor;
  o->transform()->rect.anchoredPosition = pos;
  o->transform()->rect.extraSize = size;
  return o;
}

Text* AddText(SceneObject* o, std::string text, int size, Color color, bool bold = false) {
  auto* t = o->AddComponent<Text>();
  t->text = std::move(text);
  t->fontSize = size;
  t->color = color;
  t->bold = bold;
  return t;
}

// Builds the world pieces first, then the canvas and its controls, which need the canvas transform
// as parent. The view is 10 units high and, at 9:16, 5.625 wide, so world x must stay within about
// 2.8 of the centre to be seen. On 540 x 960 one unit is 96 pixels.
void Build() {
  SceneObject* camObj = SceneObject::Create("Main Camera");
  camObj->transform()->localPosition = {0, 0, -10};
  auto* cam = camObj->AddComponent<Camera>();
  // DemoTouchTint finds its camera through Camera::Main(), so without this mark touches would do
  // nothing.
  cam->isMain = true;
  cam->halfHeight = 5;
  cam->backgroundColor = {0.53f, 0.78f, 0.92f, 1};
  // Must sit on the camera's object: it looks the camera up there, and OnBeforeCull goes only to
  // components beside a Camera.
  camObj->AddComponent<DemoLetterbox>();

  SceneObject* shape = SceneObject::Create("Shape");
  shape->transform()->localPosition = {0, 1.2f, 0};
  auto* sr = shape->AddComponent<Sprite>();
  sr->picture = {"common/demo-shape.svg", 100, {0.5f, 0.5f}};
  sr->drawOrder = 1;
  // Touches are matched by the collider's object, so the box belongs on the same object as
  // DemoTouchTint. It covers x -1 to 1 and y 0.2 to 2.2 in the world.
  shape->AddComponent<BoxCollider>()->size = {2, 2};
  shape->AddComponent<DemoTouchTint>();

  SceneObject* dot = SceneObject::Create("Dot");
  dot->transform()->localPosition = {-1.8f, -1.2f, 0};
  dot->transform()->localRotation = Quaternion::FromZDegrees(30);
  auto* dr = dot->AddComponent<Sprite>();
  dr->picture = {"common/demo-dot.png", 64, {0.5f, 0.5f}};

  SceneObject* stream = SceneObject::Create("Stream");
  auto* line = stream->AddComponent<Line>();
  line->worldSpace = true;
  line->positions = {{-2, -2.6f, 0}, {0, -1.9f, 0}, {2, -2.6f, 0}};
  line->width = 0.2f;
  line->color = {0.1f, 0.15f, 0.55f, 1};
  line->drawOrder = 2;

  SceneObject* title = SceneObject::Create("Title");
  title->transform()->localPosition = {0, 3.0f, 0};
  auto* tm = title->AddComponent<WorldText>();
  tm->text = "Pailtap engine";
  tm->lineHeight = 0.55f;
  tm->color = {0.08f, 0.08f, 0.2f, 1};
  tm->bold = true;

  SceneObject* canvasObj = SceneObject::Create("Canvas");
  canvasObj->AddComponent<Canvas>();
  Transform* canvas = canvasObj->transform();

  SceneObject* status = UiObject("Status", canvas, {0.5f, 1}, {0, -110}, {1000, 110});
  Text* statusText = AddText(status, "Not clicked", 60, Color::White(), true);
  statusText->outline = {0, 0, 0, 0.6f};

  SceneObject* button = UiObject("DemoButton", canvas, {0.5f, 0}, {0, 300}, {560, 150});
  auto* img = button->AddComponent<Image>();
  img->color = {0.85f, 0.2f, 0.25f, 1};
  img->cornerRadius = 36;
  auto* b = button->AddComponent<Button>();
  SceneObject* label = SceneObject::Create("Label", button->transform());
  // Anchored to opposite corners with no extra size, the label fills the button and follows its
  // size.
  label->transform()->rect.anchorMin = {0, 0};
  label->transform()->rect.anchorMax = {1, 1};
  label->transform()->rect.extraSize = {0, 0};
  AddText(label, "Press me", 56, Color::White(), true);
  int clicks = 0;
  Ref<Text> statusRef(statusText);
  // The counter is captured by value and lives on in the handler after Build returns; a reference
  // would dangle. It is raised before printing, so the first click shows "Clicked 1". If the text
  // is gone, the click is neither shown nor counted.
  b->onClick = [statusRef, clicks]() mutable {
    if (statusRef) statusRef->text = "Clicked " + std::to_string(++clicks);
  };

  SceneObject* toggle = UiObject("SoundToggle", canvas, {0, 0}, {140, 120}, {110, 110});
  toggle->AddComponent<Image>()->color = {1, 1, 1, 0.9f};
  toggle->GetComponent<Image>()->cornerRadius = 18;
  toggle->AddComponent<Toggle>()->SetOnSilently(true);
  SceneObject* check = SceneObject::Create("Checkmark", toggle->transform());
  check->transform()->rect.extraSize = {70, 70};
  check->AddComponent<Image>()->color = {0.15f, 0.6f, 0.2f, 1};
  check->GetComponent<Image>()->cornerRadius = 10;

  SceneObject* field = UiObject("Nickname", canvas, {0.5f, 0}, {120, 120}, {640, 100});
  field->AddComponent<Image>()->color = {1, 1, 1, 0.95f};
  field->GetComponent<Image>()->cornerRadius = 14;
  AddText(field, "", 44, {0.1f, 0.1f, 0.1f, 1})->alignment = Align::Left;
  auto* input = field->AddComponent<InputField>();
  input->placeholder = "Nickname";
  input->maxLength = 16;

  SceneObject* progress = UiObject("Progress", canvas, {0.5f, 1}, {0, -230}, {800, 36});
  progress->AddComponent<Slider>();
  // Shares the slider's object because DemoProgress looks for a Slider there each frame.
  progress->AddComponent<DemoProgress>();
}

}  // namespace

// Only stores the builder under its name; the objects are made when the scene is loaded.
void RegisterDemoScene() { Scenes::Register(kDemoSceneName, Build); }

}  // namespace engine
