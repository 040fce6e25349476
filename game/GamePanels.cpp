// The panels, built in code on the 1080 x 1920 reference canvas. Each is a dimmed screen with a
// framed card (ui/panel.svg: a red header strip 130 units tall on a cream card) and a close button
// on the card's corner. Every control is named after its role, so an input script can press it by
// its path (Canvas/SettingsPanel/Card/ConnectButton).
//
// [SECTION] Index
//  - Card          the shared frame
//  - End panels    new record and ordinary end of game
//  - High scores   tabs, rows, paging, progress page
//  - Settings      player page, account page, progress page
#include "game/GamePanels.h"

#include <string>

#include "game/GameEndTable.h"
#include "game/GameEndTableRecord.h"
#include "game/HighscoreTable.h"
#include "game/PanelWidgets.h"
#include "game/SettingsTable.h"

namespace game {

using engine::Color;
using engine::SceneObject;
using engine::Vector2;
using namespace game::panel;

namespace {

// --- [SECTION] Card --------------------------------------------------------------------------

struct Card {
  SceneObject* root = nullptr;
  engine::Transform* card = nullptr;
  engine::Button* close = nullptr;
};

Card MakeCard(const std::string& name, engine::Transform* canvas, const std::string& title,
              Vector2 size = {900, 1000}, float y = 40) {
  Card p;
  p.root = UiObject(name, canvas, Stretched());
  // Closed from the start: a panel's components wake when the player first opens it, after the
  // controller has loaded the configuration they read.
  p.root->SetActive(false);
  auto* dim = p.root->AddComponent<engine::Image>();
  dim->color = {0, 0, 0, 0.55f};  // also keeps presses away from the farm behind it
  SceneObject* card =
      UiObject("Card", p.root->transform(), Anchored({0.5f, 0.5f}, {0.5f, 0.5f}, {0, y}, size));
  AddImage(card, "ui/panel.svg", Color::White(), false);
  p.card = card->transform();
  Label("Title", p.card, FromTop(0, 38, {size.x - 200, 110}), title, 64, Color::White())->outline =
      kShadow;
  p.close = RoundButton("Close", p.card, Anchored({1, 1}, {0.5f, 0.5f}, {-30, -30}, {130, 130}), "",
                        "ui/close.svg");
  return p;
}

// --- [SECTION] End panels --------------------------------------------------------------------

template <class Table>
SceneObject* BuildEndPanel(const std::string& name, engine::Transform* ui, const std::string& title,
                           bool record, const engine::Ref<GameManager>& manager,
                           engine::AudioSource* click) {
  Card p = MakeCard(name, ui, title, {900, 1000});
  auto* table = p.root->AddComponent<Table>();
  table->_audioButtonSource = click;

  // A gold trophy for a record; the pail of milk otherwise.
  SceneObject* picture = UiObject("Trophy", p.card, FromTop(0, 170, {240, 240}));
  if (record)
    AddImage(picture, "ui/icon_trophy.svg", Color::FromRgba8(0xFF, 0xD2, 0x00));
  else
    AddImage(picture, "scenes/game/bucket_front.svg");
  picture->GetComponent<engine::Image>()->blocksClicks = false;

  Label("TimeCaption", p.card, FromTop(0, 430, {700, 70}), record ? "Your best time" : "Your time",
        44, kCaption);
  table->_timeText = Label("TimeText", p.card, FromTop(0, 500, {700, 130}), "", 104, kInk);
  Label("ScoreCaption", p.card, FromTop(0, 650, {700, 60}), "Score", 40, kCaption);
  table->_scoreText = Label("ScoreText", p.card, FromTop(0, 710, {700, 80}), "", 60, kInk);

  engine::Ref<Table> self(table);
  p.close->onClick = [self] {
    if (self) self->OnButtonCancel();
  };
  engine::Button* again =
      WideButton("ButtonPlayAgain", p.card, Anchored({0.5f, 0}, {0.5f, 0}, {-190, 70}, {340, 120}),
                 "Play again");
  again->onClick = [manager] {
    if (manager) manager->OnButtonPlayAgain();
  };
  engine::Button* ok =
      WideButton("ButtonOK", p.card, Anchored({0.5f, 0}, {0.5f, 0}, {190, 70}, {340, 120}), "OK");
  engine::Ref<SceneObject> root(p.root);
  ok->onClick = [manager, root] {
    if (manager) manager->OnButtonOK();
    if (root) root->SetActive(false);
  };
  return p.root;
}

// --- [SECTION] High scores -------------------------------------------------------------------

// Colours of the rows and tabs.
constexpr Color kRowLight = Color::FromRgba8(0xF7, 0xE9, 0xC8);
constexpr Color kRowDark = Color::FromRgba8(0xEA, 0xD1, 0x9F);
constexpr Color kRowYou = Color::FromRgba8(0xC9, 0xEE, 0xA8);
constexpr Color kTabOff = Color::FromRgba8(0xE6, 0xC8, 0x9C);
constexpr Color kTabEmpty = Color::FromRgba8(0xDD, 0xD6, 0xCA);
constexpr Color kGreyInk = Color::FromRgba8(0x8C, 0x84, 0x78);

// A tab background: a green pill when selected, a pale wooden plate otherwise.
SceneObject* TabBackground(const std::string& name, engine::Transform* card, float x, bool on,
                           const std::string& label, Color plate = kTabOff, Color ink = kInk,
                           int fontSize = 46) {
  SceneObject* go = UiObject(name, card, FromTop(x, 262, {400, 104}));
  if (on) {
    AddImage(go, "ui/button_wide.svg", Color::White(), false)->blocksClicks = false;
    Label("Label", go->transform(), Stretched(), label, fontSize, Color::White())->outline =
        kShadow;
  } else {
    AddPlate(go, plate, 40);
    Label("Label", go->transform(), Stretched(), label, fontSize, ink);
  }
  return go;
}

// A badge that says something is on its way: an opaque cream plate with a brown rim, the pail
// and a line of text. Opaque, so drawing it costs no more than the rows it stands in for.
void ProgressBadge(SceneObject* badge, const std::string& text) {
  AddPlate(badge, kCaption, 26);
  AddPlate(UiObject("Plate", badge->transform(),
                    Anchored({0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0},
                             {badge->transform()->rect.extraSize.x - 16,
                              badge->transform()->rect.extraSize.y - 16})),
           Color::FromRgba8(0xFF, 0xF8, 0xE6), 20);
  AddImage(UiObject("Pail", badge->transform(),
                    Anchored({0.5f, 0.5f}, {0.5f, 0.5f}, {0, 60}, {180, 180})),
           "scenes/game/bucket_front.svg")
      ->blocksClicks = false;
  Label("Text", badge->transform(), Anchored({0.5f, 0.5f}, {0.5f, 0.5f}, {0, -100}, {700, 80}),
        text, 48, kInk);
}

// The row template, in the container's own units (the container scales them up 3.3 times):
// 252 x 29, a row every 31.
SceneObject* RowTemplate(engine::Transform* container) {
  SceneObject* row = UiObject("HighscoreEntryTemplate", container,
                              Anchored({0.5f, 1}, {0.5f, 1}, {0, 0}, {252, 29}));
  AddPlate(UiObject("Background", row->transform(), Stretched()), kRowLight, 6);
  AddPlate(UiObject("BackgroundDark", row->transform(), Stretched()), kRowDark, 6);
  SceneObject* you = UiObject("BackgroundYou", row->transform(), Stretched());
  AddPlate(you, kRowYou, 6);
  you->SetActive(false);
  SceneObject* trophy =
      UiObject("Trophy", row->transform(), Anchored({0, 0.5f}, {0, 0.5f}, {5, 0}, {24, 24}));
  AddImage(trophy, "ui/icon_trophy.svg")->blocksClicks = false;
  Label("PosText", row->transform(), Anchored({0, 0.5f}, {0, 0.5f}, {33, 0}, {44, 26}), "", 13,
        kInk, true, engine::Align::Left);
  Label("NameText", row->transform(), Anchored({0, 0.5f}, {0, 0.5f}, {78, 0}, {112, 26}), "", 13,
        kInk, false, engine::Align::Left);
  Label("ScoreText", row->transform(), Anchored({1, 0.5f}, {1, 0.5f}, {-7, 0}, {66, 26}), "", 13,
        kInk, true, engine::Align::Right);
  row->SetActive(false);
  return row;
}

SceneObject* BuildHighScorePanel(engine::Transform* ui, engine::AudioSource* click) {
  constexpr Vector2 kSize{960, 1660};
  Card p = MakeCard("HighScoresPanel", ui, "High scores", kSize, 0);
  auto* table = p.root->AddComponent<HighscoreTable>();
  table->_audioButtonSource = click;
  table->_kestroneSprite = {"ui/portal_marker.svg", 100, {0.5f, 0.5f}};
  engine::Ref<HighscoreTable> self(table);
  p.close->onClick = [self] {
    if (self) self->OnClickedDisable();
  };

  table->_BackgroundLocalON = TabBackground("BackgroundLocalON", p.card, -210, true, "This phone");
  table->_BackgroundLocalOFF =
      TabBackground("BackgroundLocalOFF", p.card, -210, false, "This phone");
  table->_BackgroundAppKestroneON =
      TabBackground("BackgroundAppKestroneON", p.card, 210, true, "Portal");
  table->_BackgroundAppKestroneOFF =
      TabBackground("BackgroundAppKestroneOFF", p.card, 210, false, "Portal");
  table->_BackgroundAppKestroneEmpty =
      TabBackground("BackgroundAppKestroneEmpty", p.card, 210, false,
                    "Portal: connect\nin Settings", kTabEmpty, kGreyInk, 32);
  // The tabs themselves are clear click areas over the backgrounds.
  engine::Button* local =
      UiObject("TabLocal", p.card, FromTop(-210, 262, {400, 104}))->AddComponent<engine::Button>();
  local->onClick = [self] {
    if (self) self->OnButtonLocal();
  };
  engine::Button* server =
      UiObject("TabServer", p.card, FromTop(210, 262, {400, 104}))->AddComponent<engine::Button>();
  server->onClick = [self] {
    if (self) self->OnButtonServer();
  };
  table->_tabPageLocal = local;
  table->_tabPageAppKestrone = server;

  table->_fromToText = Label("RangeText", p.card, FromTop(0, 378, {600, 56}), "", 40, kCaption);

  // The rows hang from the card's top edge, 440 units down; the container is the panel's own
  // child, laid out over the whole screen.
  SceneObject* container =
      UiObject("HighscoreEntryContainer", p.root->transform(),
               Anchored({0.5f, 0.5f}, {0.5f, 1}, {0, kSize.y / 2 - 440}, {252, 310}));
  container->transform()->localScale = {3.3f, 3.3f, 1};
  RowTemplate(container->transform());

  // The rows are gone while a page is on its way, so the progress page is a badge where they stood.
  SceneObject* progress = UiObject("ProgressPage", p.card, FromTop(0, 620, {640, 400}));
  ProgressBadge(progress, "Loading scores...");
  progress->SetActive(false);
  table->_ProgressTabPage = progress;

  const char* names[] = {"FirstPageButton", "PreviousPageButton", "NextPageButton"};
  const char* labels[] = {"Top", "Back", "Next"};
  engine::Button* paging[3];
  for (int i = 0; i < 3; ++i) {
    paging[i] = WideButton(names[i], p.card,
                           Anchored({0.5f, 0}, {0.5f, 0}, {-290.0f + 290.0f * i, 55}, {260, 110}),
                           labels[i], 46);
    paging[i]->object()->SetActive(false);
  }
  paging[0]->onClick = [self] {
    if (self) self->OnButtonServerFirstPos();
  };
  paging[1]->onClick = [self] {
    if (self) self->OnButtonServerPreviousPos();
  };
  paging[2]->onClick = [self] {
    if (self) self->OnButtonServerNextPos();
  };
  table->_firstPageButton = paging[0];
  table->_previousPageButton = paging[1];
  table->_nextPageButton = paging[2];
  return p.root;
}

// --- [SECTION] Settings ----------------------------------------------------------------------

engine::Button* ClearButton(const std::string& name, engine::Transform* card, float x, float y,
                            Vector2 size) {
  return UiObject(name, card, FromTop(x, y, size))->AddComponent<engine::Button>();
}

SceneObject* BuildSettingsPanel(engine::Transform* ui, engine::AudioSource* click) {
  constexpr Vector2 kSize{960, 1400};
  Card p = MakeCard("SettingsPanel", ui, "Settings", kSize, 0);
  auto* table = p.root->AddComponent<SettingsTable>();
  table->_audioButtonSource = click;
  engine::Ref<SettingsTable> self(table);
  p.close->onClick = [self] {
    if (self) self->OnButtonBack();
  };

  table->_BackgroundLocalON = TabBackground("BackgroundLocalON", p.card, -210, true, "Player");
  table->_BackgroundLocalOFF = TabBackground("BackgroundLocalOFF", p.card, -210, false, "Player");
  table->_BackgroundAppKestroneON =
      TabBackground("BackgroundAppKestroneON", p.card, 210, true, "Portal");
  table->_BackgroundAppKestroneOFF =
      TabBackground("BackgroundAppKestroneOFF", p.card, 210, false, "Portal");
  ClearButton("TabPlayer", p.card, -210, 262, {400, 104})->onClick = [self] {
    if (self) self->OnButtonLocal();
  };
  ClearButton("TabAccount", p.card, 210, 262, {400, 104})->onClick = [self] {
    if (self) self->OnButtonAppKestrone();
  };

  // The player page.
  table->_nickNameLabel =
      Label("NicknameLabel", p.card, FromTop(0, 440, {700, 70}), "Your nickname", 44, kCaption);
  table->_nickInputField = EntryField("NicknameInput", p.card, 520, "Nickname");
  table->_nickInputField->maxLength = 24;
  engine::Button* save = WideButton("SaveButton", p.card, FromTop(0, 700, {420, 120}), "Save");
  save->onClick = [self] {
    if (self) self->OnButtonSaveNickname();
  };
  table->_saveButton = save;

  // The account page.
  table->_appKestroneLabelText =
      Label("AccountText", p.card, FromTop(0, 410, {800, 190}),
            "Connect your portal account\nto publish your times and see\nthe world ranking.", 40,
            kInk, false);
  table->_appKestroneConnectedLabelText = Label(
      "ConnectedText", p.card, FromTop(0, 410, {800, 190}),
      "Your portal account is connected.\nYour times go to the world\nranking.", 40, kInk, false);
  table->_appKestroneUserInputField = EntryField("UserInput", p.card, 630, "User name");
  table->_appKestronePasswordInputField = EntryField("PasswordInput", p.card, 770, "Password");
  table->_appKestronePasswordInputField->contentType = engine::InputField::ContentType::Password;
  engine::Button* connect =
      WideButton("ConnectButton", p.card, FromTop(0, 920, {420, 120}), "Connect");
  connect->onClick = [self] {
    if (self) self->OnButtonConnectToAccount();
  };
  table->_logInButton = connect;
  engine::Button* disconnect =
      WideButton("DisconnectButton", p.card, FromTop(0, 660, {460, 120}), "Disconnect");
  disconnect->onClick = [self] {
    if (self) self->OnButtonDisconnectFromAccount();
  };
  table->_logOutButton = disconnect;
  engine::Button* visit =
      WideButton("VisitButton", p.card, Anchored({0.5f, 0}, {0.5f, 0}, {0, 70}, {560, 120}),
                 "Visit the portal");
  visit->onClick = [self] {
    if (self) self->OnButtonVisitKestrone();
  };
  table->_appKestroneVisitButton = visit;

  // The progress page takes every press on the card, so no second attempt starts; only its badge
  // is drawn.
  SceneObject* progress = UiObject("ProgressPage", p.card, Stretched());
  progress->AddComponent<engine::Image>()->color = Color::Clear();
  ProgressBadge(UiObject("Badge", progress->transform(),
                         Anchored({0.5f, 0.5f}, {0.5f, 0.5f}, {0, -40}, {760, 400})),
                "Connecting...");
  progress->SetActive(false);
  table->_ProgressTabPage = progress;
  return p.root;
}

}  // namespace

GamePanels BuildGamePanels(engine::Transform* ui, const engine::Ref<GameManager>& manager,
                           engine::AudioSource* click) {
  GamePanels panels;
  panels.highScores = BuildHighScorePanel(ui, click);
  panels.settings = BuildSettingsPanel(ui, click);
  panels.record = BuildEndPanel<GameEndTableRecord>("GameEndRecordPanel", ui, "New record!", true,
                                                    manager, click);
  panels.status =
      BuildEndPanel<GameEndTable>("GameEndPanel", ui, "Well milked!", false, manager, click);
  for (SceneObject* p : {panels.highScores, panels.settings, panels.record, panels.status})
    p->SetActive(false);
  return panels;
}

}  // namespace game
