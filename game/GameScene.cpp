// The farm, built in code. World units: the main framing shows 11.7 x 20.8 around the origin
// (camera at z -10, half-height 10.42); the close-up shows the udders from (0.52, -5.39) at
// half-height 2.5. Everything of the game sits below the origin, so pulling a teat down makes
// |y| grow. The title band, where a tap starts a game, is -3 < x < 3, 5 < y < 7.
//
// [SECTION] Index
//  - Helpers        sprites, UI rectangles, buttons
//  - Scenery        sky, sun, clouds, hills, barn, fence, cowboy
//  - Cow            body, the four udders with their colliders and milk streams, the pail
//  - Hints, title   hand hint, titles, "Tap to start"
//  - UI             buttons, game texts, main-screen texts; the panels are in GamePanels.cpp
//  - Controller     GameManager and its references
//
// Drawing order (drawOrder): sky -100, sun -95, clouds -90, meadow apron -81, hills -80,
// barn -70, fence -20, cowboy -10, cow 10, udders 12, pail back 20, milk 21, streams 22, pail
// front 23, hints 30-31, titles 40+.
#include <memory>
#include <string>

#include "engine/Audio.h"
#include "engine/Camera.h"
#include "engine/Collider.h"
#include "engine/Rendering.h"
#include "engine/SceneObject.h"
#include "engine/UI.h"
#include "game/CloudManagerScript.h"
#include "game/CloudScript.h"
#include "game/FixedCamera.h"
#include "game/GameManager.h"
#include "game/GamePanels.h"
#include "game/GameScenes.h"
#include "game/HandIcon.h"
#include "game/MilkStream.h"
#include "game/ShakeObject.h"

namespace game {

using engine::Color;
using engine::SceneObject;
using engine::Vector2;
using engine::Vector3;

namespace {

// --- [SECTION] Helpers -----------------------------------------------------------------------

constexpr Color kShadow = Color::FromRgba8(0x2A, 0x1C, 0x12, 0xB0);  // text shadows
constexpr Color kPill = Color::FromRgba8(0x3B, 0x2A, 0x20, 0xA8);    // backs of the in-game texts

SceneObject* Picture(const std::string& name, const std::string& path, Vector3 position,
                     float scale, int order, Vector2 pivot = {0.5f, 0.5f},
                     engine::Transform* parent = nullptr) {
  SceneObject* go = SceneObject::Create(name, parent);
  go->transform()->localPosition = position;
  go->transform()->localScale = {scale, scale, 1};
  auto* sr = go->AddComponent<engine::Sprite>();
  sr->picture = {path, 100, pivot};
  sr->drawOrder = order;
  return go;
}

engine::RectLayout Anchored(Vector2 anchor, Vector2 pivot, Vector2 position, Vector2 size) {
  engine::RectLayout r;
  r.anchorMin = r.anchorMax = anchor;
  r.pivot = pivot;
  r.anchoredPosition = position;
  r.extraSize = size;
  return r;
}

engine::RectLayout Stretched() {
  engine::RectLayout r;
  r.anchorMin = {0, 0};
  r.anchorMax = {1, 1};
  r.extraSize = {0, 0};
  return r;
}

SceneObject* UiObject(const std::string& name, engine::Transform* parent,
                      const engine::RectLayout& rect) {
  SceneObject* go = SceneObject::Create(name, parent);
  go->transform()->rect = rect;
  return go;
}

engine::Image* AddImage(SceneObject* go, const std::string& path, Color color = Color::White()) {
  auto* img = go->AddComponent<engine::Image>();
  img->picture = {path, 100, {0.5f, 0.5f}};
  img->color = color;
  img->keepAspect = true;
  return img;
}

engine::Text* AddText(SceneObject* go, const std::string& text, int size, Color color,
                      bool bold = true, engine::Align alignment = engine::Align::Center) {
  auto* t = go->AddComponent<engine::Text>();
  t->text = text;
  t->fontSize = size;
  t->color = color;
  t->bold = bold;
  t->alignment = alignment;
  return t;
}

// A round button: a disc, with a white icon on it when one is given.
engine::Button* RoundButton(const std::string& name, engine::Transform* parent,
                            const engine::RectLayout& rect, const std::string& icon,
                            const std::string& disc = "ui/button_round.svg") {
  SceneObject* go = UiObject(name, parent, rect);
  AddImage(go, disc);
  if (!icon.empty()) {
    SceneObject* ic = UiObject("Icon", go->transform(), Stretched());
    ic->transform()->localScale = {0.62f, 0.62f, 1};
    AddImage(ic, icon)->blocksClicks = false;
  }
  return go->AddComponent<engine::Button>();
}

// World-space text with a soft shadow one step down-right.
SceneObject* WorldText(const std::string& name, const std::string& text, Vector3 position,
                       float size, Color color, int order) {
  SceneObject* go = SceneObject::Create(name);
  go->transform()->localPosition = position;
  auto* tm = go->AddComponent<engine::WorldText>();
  tm->text = text;
  tm->lineHeight = size;
  tm->color = color;
  tm->bold = true;
  tm->drawOrder = order;
  SceneObject* shadow = SceneObject::Create(name + "Shadow", go->transform());
  shadow->transform()->localPosition = {size * 0.06f, -size * 0.06f, 0};
  auto* sm = shadow->AddComponent<engine::WorldText>();
  sm->text = text;
  sm->lineHeight = size;
  sm->color = kShadow;
  sm->bold = true;
  sm->drawOrder = order - 1;
  return go;
}

}  // namespace

void BuildGameScene() {
  // --- [SECTION] Controller (made first so it updates before the scenery that follows it) ----
  // Inactive while the scene is put together: its references must be set before it wakes.
  SceneObject* managerObject = SceneObject::Create("GameManager");
  managerObject->SetActive(false);
  auto* gm = managerObject->AddComponent<GameManager>();

  // --- Camera ---------------------------------------------------------------------------------
  SceneObject* cameraObject = SceneObject::Create("Main Camera");
  cameraObject->transform()->localPosition = GameManager::kStartPosition;
  auto* cam = cameraObject->AddComponent<engine::Camera>();
  cam->orthographic = true;
  cam->halfHeight = GameManager::kStartSize;
  cam->isMain = true;
  cam->backgroundColor = Color::FromRgba8(0x7C, 0xCB, 0xF6);
  cameraObject->AddComponent<FixedCamera>();

  // --- [SECTION] Scenery ----------------------------------------------------------------------
  SceneObject* sky = Picture("Sky", "scenes/game/sky.svg", {0, 0, 0}, 1, -100);
  sky->GetComponent<engine::Sprite>()->drawSize = {12.4f, 21.4f};
  Picture("Sun", "scenes/game/sun.svg", {-4.1f, 4.3f, 0}, 0.9f, -95);

  for (int i = 0; i < 2; ++i) {
    auto cloud = SceneObject::CreateTemplate(i == 0 ? "Cloud" : "SmallCloud");
    auto* sr = cloud->AddComponent<engine::Sprite>();
    sr->picture = {i == 0 ? "scenes/game/cloud1.svg" : "scenes/game/cloud2.svg", 100, {0.5f, 0.5f}};
    sr->drawOrder = -90 + i;
    auto* drift = cloud->AddComponent<CloudScript>();
    drift->minSpeed = i == 0 ? 0.25f : 0.4f;
    drift->maxSpeed = i == 0 ? 0.45f : 0.7f;
    drift->minY = i == 0 ? 2.8f : 3.2f;
    drift->maxY = 9.6f;
    drift->buffer = i == 0 ? 1.6f : 1.2f;
    SceneObject* spawner = SceneObject::Create(i == 0 ? "Clouds" : "SmallClouds");
    auto* cm = spawner->AddComponent<CloudManagerScript>();
    cm->cloudTemplate = std::move(cloud);
    cm->delay = i == 0 ? 11.0f : 7.0f;
  }

  // The far hills' crest sits at y 1.5; the meadow fills everything below, the close-up included.
  Picture("Hills", "scenes/game/hills.svg", {0, -10.6f, 0}, 1, -80, {0.5f, 0});
  // The glide back widens the view before it has risen: at its widest the bottom edge dips to
  // about -11.9, below the hills. The apron carries the meadow's last green down to -12.9.
  SceneObject* apron =
      Picture("Meadow", "scenes/game/meadow.svg", {0, -10.5f, 0}, 1, -81, {0.5f, 1});
  apron->GetComponent<engine::Sprite>()->drawSize = {12.4f, 2.4f};
  Picture("Barn", "scenes/game/barn.svg", {3.5f, 0.2f, 0}, 1, -70, {0.5f, 0});
  // Fence and farmer stand in the foreground below the close-up; the game hides them anyway.
  SceneObject* fence = Picture("Fence", "scenes/game/fence.svg", {0, -8.9f, 0}, 1, -20);
  SceneObject* cowboy =
      Picture("Cowboy", "scenes/game/cowboy.svg", {-4.1f, -9.9f, 0}, 1, -10, {0.5f, 0});

  // --- [SECTION] Cow --------------------------------------------------------------------------
  // The cow's art has its origin where the world's is: the udder bag's bottom edge is at -3.3.
  Picture("Cow", "scenes/game/cow_body.svg", {0, 0, 0}, 1, 10, {580.0f / 1140.0f, 600.0f / 900.0f});

  // The pail: back, milk, front. The milk level moves between -6.6 (empty) and -6.2 (full); the
  // pail's front hides the milk below the rim, so the surface rises into view as it fills.
  const float pailX = GameManager::kGamePosition.x;
  Picture("PailBack", "scenes/game/bucket_back.svg", {pailX, -6.55f, 0}, 1, 20);
  SceneObject* milk =
      Picture("Milk", "scenes/game/milk.svg", {pailX, GameManager::kEndPositionMilk, 0}, 1, 21);
  Picture("PailFront", "scenes/game/bucket_front.svg", {pailX, -6.55f, 0}, 1, 23);

  // Four teats under the bag, 0.5 apart around the close-up's centre, drawn in front of the cow
  // so they grow out of the bag. Each hangs from its top (pivot at the top), so stretching its y
  // scale pulls it down; the collider is a little wider than the teat so a finger finds it easily.
  const float udderX[4] = {pailX - 0.75f, pailX - 0.25f, pailX + 0.25f, pailX + 0.75f};
  for (int i = 0; i < 4; ++i) {
    SceneObject* u = Picture("Udder" + std::to_string(i + 1), "scenes/game/udder.svg",
                             {udderX[i], GameManager::kStartUdderPositionY, 0}, 1, 12, {0.5f, 1});
    u->transform()->localScale = {0.35f, 0.4f, 1};
    auto* box = u->AddComponent<engine::BoxCollider>();
    box->size = {1.3f, 2.5f};
    box->offset = {0, -1.25f};
    auto* line = u->AddComponent<engine::Line>();
    line->width = 0.07f;
    line->color = Color::FromRgba8(0xFF, 0xFD, 0xF4, 0xF2);
    line->drawOrder = 22;
    line->SetEnabled(false);
    auto* stream = u->AddComponent<MilkStream>();
    stream->surface = milk;
    stream->pailCentreX = pailX;
  }

  // --- [SECTION] Hints, title -----------------------------------------------------------------
  // The hint: a ring on the second teat and a hand whose fingertip touches it and wiggles.
  const Vector3 hintPoint{udderX[1], -3.7f, 0};
  SceneObject* handCircle =
      Picture("HandCircle", "scenes/game/hand_circle.svg", hintPoint, 0.85f, 30);
  handCircle->AddComponent<HandIcon>();
  handCircle->SetActive(false);
  SceneObject* hand =
      Picture("Hand", "scenes/game/hand.svg", hintPoint, 0.85f, 31, {0.317f, 0.97f});
  hand->AddComponent<HandIcon>();
  auto* wiggle = hand->AddComponent<ShakeObject>();
  wiggle->shake_intensity = 0.03f;
  wiggle->shake_decay = 0.0004f;
  hand->SetActive(false);

  // Both logos stand on the same bottom line, so the master's crowned letters cover the plain ones.
  Picture("Title", "scenes/game/title.svg", {0, 5.5f, 0}, 0.85f, 40, {0.5f, 0});
  SceneObject* titleMaster =
      Picture("TitleMaster", "scenes/game/title_master.svg", {0, 5.5f, 0}, 0.85f, 41, {0.5f, 0});
  titleMaster->SetActive(false);
  WorldText("TapToStart", "tap to start", {0, 5.3f, 0}, 0.6f, Color::White(), 45);

  // --- Sounds (played by the controller once sound is wired up) -------------------------------
  SceneObject* audio = SceneObject::Create("Audio");
  auto* music = audio->AddComponent<engine::AudioSource>();
  music->clip = "audio/music/farm_loop.wav";
  music->loop = true;
  music->volume = 0.6f;
  auto* click = audio->AddComponent<engine::AudioSource>();
  click->clip = "audio/fx/click.wav";
  auto* milkSound = audio->AddComponent<engine::AudioSource>();
  milkSound->clip = "audio/fx/milk.wav";
  milkSound->loop = true;
  auto* cowSound = audio->AddComponent<engine::AudioSource>();
  cowSound->clip = "audio/fx/cow.wav";

  // --- [SECTION] UI ---------------------------------------------------------------------------
  SceneObject* canvasObject = SceneObject::Create("Canvas");
  auto* canvas = canvasObject->AddComponent<engine::Canvas>();
  canvas->referenceSize = {1080, 1920};
  canvas->widthOrHeight = 0.5f;
  engine::Transform* ui = canvasObject->transform();
  engine::Ref<GameManager> manager(gm);

  // The in-game banner takes the bottom strip of the screen (up to 90 dp), so the bottom
  // controls stand above it and stay pressable while it shows.
  constexpr float kAboveBanner = 200;
  engine::Button* back =
      RoundButton("ButtonBack", ui, Anchored({0, 0}, {0, 0}, {40, 40 + kAboveBanner}, {170, 170}),
                  "ui/icon_back.svg");
  back->onClick = [manager] {
    if (manager) manager->OnButtonBackToMainScreen();
  };
  back->object()->SetActive(false);

  // The top buttons keep to the corners the teats leave free in the close-up: a strip 164 units
  // wide down each side and a band 138 units deep along the top (the canvas is the camera's
  // viewport, so these hold at every screen shape). A tap on a button must never start a stroke.
  engine::Button* settings =
      RoundButton("ButtonSettings", ui, Anchored({0, 1}, {0, 1}, {24, -24}, {130, 130}),
                  "ui/icon_settings.svg");
  settings->onClick = [manager] {
    if (manager) manager->OnButtonSettings();
  };
  engine::Button* scores =
      RoundButton("ButtonHighScores", ui, Anchored({0, 1}, {0, 1}, {24, -174}, {130, 130}),
                  "ui/icon_trophy.svg");
  scores->onClick = [manager] {
    if (manager) manager->OnHighScore();
  };

  // The sound switch: "on" means muted, and then its check mark (a crossed-out speaker on its
  // own disc) covers the speaker.
  SceneObject* soundObject =
      UiObject("ButtonSound", ui, Anchored({1, 1}, {1, 1}, {-24, -24}, {130, 130}));
  AddImage(soundObject, "ui/button_round.svg");
  SceneObject* soundIcon = UiObject("Icon", soundObject->transform(), Stretched());
  soundIcon->transform()->localScale = {0.62f, 0.62f, 1};
  AddImage(soundIcon, "ui/icon_sound_on.svg")->blocksClicks = false;
  SceneObject* muted = UiObject("Checkmark", soundObject->transform(), Stretched());
  AddImage(muted, "ui/button_round.svg")->blocksClicks = false;
  SceneObject* mutedIcon = UiObject("Icon", muted->transform(), Stretched());
  mutedIcon->transform()->localScale = {0.62f, 0.62f, 1};
  AddImage(mutedIcon, "ui/icon_sound_off.svg")->blocksClicks = false;
  auto* sound = soundObject->AddComponent<engine::Toggle>();
  sound->onValueChanged = [manager](bool) {
    if (manager) manager->OnButtonSound();
  };

  // In-game texts on dark pills, clear of the teats: the time at the top between the buttons,
  // the milk at the bottom across from the back button.
  SceneObject* timeObject =
      UiObject("TimeText", ui, Anchored({0.5f, 1}, {0.5f, 1}, {30, -46}, {480, 110}));
  auto* timePill = timeObject->AddComponent<engine::Image>();
  timePill->color = kPill;
  timePill->cornerRadius = 50;
  timePill->blocksClicks = false;
  engine::Text* timeText = AddText(timeObject, "Time: 0 s", 52, Color::White());
  timeText->outline = kShadow;
  timeObject->SetActive(false);

  SceneObject* milkObject =
      UiObject("MilkText", ui, Anchored({1, 0}, {1, 0}, {-40, 70 + kAboveBanner}, {260, 110}));
  auto* milkPill = milkObject->AddComponent<engine::Image>();
  milkPill->color = kPill;
  milkPill->cornerRadius = 50;
  milkPill->blocksClicks = false;
  engine::Text* milkText = AddText(milkObject, "0%", 56, Color::White());
  milkText->outline = kShadow;
  milkObject->SetActive(false);

  // Main screen: last and best time over the fence rails, right of the farmer, on the in-game
  // texts' pill: the rails' light wood and the meadow's flowers made bare white letters hard to
  // read. The controller switches each pill with its text.
  engine::Text* mainTexts[2] = {};
  const char* mainNames[2] = {"LastTimeText", "BestTimeText"};
  const char* mainInitial[2] = {"Last time:\n--", "Best time:\n"};
  const float mainAnchorX[2] = {0.46f, 0.8f};
  for (int i = 0; i < 2; ++i) {
    SceneObject* go = UiObject(mainNames[i], ui,
                               Anchored({mainAnchorX[i], 0}, {0.5f, 0.5f}, {0, 150}, {340, 140}));
    auto* pill = go->AddComponent<engine::Image>();
    pill->color = kPill;
    pill->cornerRadius = 50;
    pill->blocksClicks = false;
    mainTexts[i] = AddText(go, mainInitial[i], 46, Color::White(), true, engine::Align::Center);
    mainTexts[i]->outline = kShadow;
  }
  engine::Text* lastText = mainTexts[0];
  engine::Text* bestText = mainTexts[1];

  // The four panels, closed (game/GamePanels.cpp).
  const GamePanels panels = BuildGamePanels(ui, manager, click);

  // --- Controller references ------------------------------------------------------------------
  gm->_handIcon = hand;
  gm->_handCircleIcon = handCircle;
  gm->_milkBucketObject = milk;
  gm->_cowboyObject = cowboy;
  gm->_fenceObject = fence;
  gm->_highScoresTableObject = panels.highScores;
  gm->_settinsTableObject = panels.settings;
  gm->_gameEndTableRecordObject = panels.record;
  gm->_gameEndTableStatusObject = panels.status;
  gm->_timeObject = timeText;
  gm->_milkStatusObject = milkText;
  gm->_buttonBackObject = back->object();
  gm->_lastScoreStatusObject = lastText;
  gm->_bestScoreStatusObject = bestText;
  gm->_audioSource = music;
  gm->_audioButtonSource = click;
  gm->_audioMilkSource = milkSound;
  gm->_audioCowSource = cowSound;
  gm->_soundButton = sound;
  gm->_titleMasterObject = titleMaster;
  gm->_maincamera = cam;
  managerObject->SetActive(true);
}

}  // namespace game
