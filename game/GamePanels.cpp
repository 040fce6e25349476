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
#include "game/PanelWidgets.h"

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

}  // namespace

GamePanels BuildGamePanels(engine::Transform* ui, engine::Ref<GameManager> manager,
                           engine::AudioSource* click) {
  GamePanels panels;
  panels.highScores = MakeCard("HighScoresPanel", ui, "High scores").root;
  panels.settings = MakeCard("SettingsPanel", ui, "Settings").root;
  for (SceneObject* plain : {panels.highScores, panels.settings}) {
    engine::Ref<SceneObject> self(plain);
    plain->transform()
        ->Find("Card")
        ->Find("Close")
        ->object()
        ->GetComponent<engine::Button>()
        ->onClick = [self] {
      if (self) self->SetActive(false);
    };
  }
  panels.record = BuildEndPanel<GameEndTableRecord>("GameEndRecordPanel", ui, "New record!", true,
                                                    manager, click);
  panels.status =
      BuildEndPanel<GameEndTable>("GameEndPanel", ui, "Well milked!", false, manager, click);
  for (SceneObject* p : {panels.highScores, panels.settings, panels.record, panels.status})
    p->SetActive(false);
  return panels;
}

}  // namespace game
