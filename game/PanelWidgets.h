// Small builders for the panels' UI: rectangles, pictures, texts and buttons in the game's look
// (cream cards in a wooden frame, brown ink, green pills, white text with a dark shadow).
#pragma once
#include <string>

#include "engine/Math.h"
#include "engine/SceneObject.h"
#include "engine/UI.h"

namespace game::panel {

/// Dark brown of the art's outlines; the ink of texts on a card.
inline constexpr engine::Color kInk = engine::Color::FromRgba8(0x3B, 0x2A, 0x20);
/// Softer brown for captions.
inline constexpr engine::Color kCaption = engine::Color::FromRgba8(0x8A, 0x5A, 0x34);
/// Text shadows.
inline constexpr engine::Color kShadow = engine::Color::FromRgba8(0x2A, 0x1C, 0x12, 0xB0);

/// A layout anchored at one point of the parent.
inline engine::RectLayout Anchored(engine::Vector2 anchor, engine::Vector2 pivot,
                                   engine::Vector2 position, engine::Vector2 size) {
  engine::RectLayout r;
  r.anchorMin = r.anchorMax = anchor;
  r.pivot = pivot;
  r.anchoredPosition = position;
  r.extraSize = size;
  return r;
}

/// A layout anchored at the top centre of the parent, `y` below its top edge.
inline engine::RectLayout FromTop(float x, float y, engine::Vector2 size) {
  return Anchored({0.5f, 1}, {0.5f, 1}, {x, -y}, size);
}

/// A layout filling the parent.
inline engine::RectLayout Stretched() {
  engine::RectLayout r;
  r.anchorMin = {0, 0};
  r.anchorMax = {1, 1};
  r.extraSize = {0, 0};
  return r;
}

/// A UI object under `parent`.
inline engine::SceneObject* UiObject(const std::string& name, engine::Transform* parent,
                                     const engine::RectLayout& rect) {
  engine::SceneObject* go = engine::SceneObject::Create(name, parent);
  go->transform()->rect = rect;
  return go;
}

/// A picture (empty path: a plain rectangle of `color`).
inline engine::Image* AddImage(engine::SceneObject* go, const std::string& path,
                               engine::Color color = engine::Color::White(),
                               bool keepAspect = true) {
  auto* img = go->AddComponent<engine::Image>();
  if (!path.empty()) img->picture = {path, 100, {0.5f, 0.5f}};
  img->color = color;
  img->keepAspect = keepAspect;
  return img;
}

/// A rounded plain rectangle that lets clicks through.
inline engine::Image* AddPlate(engine::SceneObject* go, engine::Color color, float radius) {
  auto* img = go->AddComponent<engine::Image>();
  img->color = color;
  img->cornerRadius = radius;
  img->blocksClicks = false;
  return img;
}

/// A text.
inline engine::Text* AddText(engine::SceneObject* go, const std::string& text, int size,
                             engine::Color color, bool bold = true,
                             engine::Align alignment = engine::Align::Center) {
  auto* t = go->AddComponent<engine::Text>();
  t->text = text;
  t->fontSize = size;
  t->color = color;
  t->bold = bold;
  t->alignment = alignment;
  return t;
}

/// A text object of its own under `parent`.
inline engine::Text* Label(const std::string& name, engine::Transform* parent,
                           const engine::RectLayout& rect, const std::string& text, int size,
                           engine::Color color, bool bold = true,
                           engine::Align alignment = engine::Align::Center) {
  return AddText(UiObject(name, parent, rect), text, size, color, bold, alignment);
}

/// A pill button with a white label; `picture` is its background.
inline engine::Button* WideButton(const std::string& name, engine::Transform* parent,
                                  const engine::RectLayout& rect, const std::string& label,
                                  int fontSize = 50,
                                  const std::string& picture = "ui/button_wide.svg") {
  engine::SceneObject* go = UiObject(name, parent, rect);
  AddImage(go, picture, engine::Color::White(), false);
  AddText(UiObject("Label", go->transform(), Stretched()), label, fontSize, engine::Color::White())
      ->outline = kShadow;
  return go->AddComponent<engine::Button>();
}

/// A round button with a white icon (or a picture of its own when `icon` is empty).
inline engine::Button* RoundButton(const std::string& name, engine::Transform* parent,
                                   const engine::RectLayout& rect, const std::string& icon,
                                   const std::string& disc = "ui/button_round.svg") {
  engine::SceneObject* go = UiObject(name, parent, rect);
  AddImage(go, disc);
  if (!icon.empty()) {
    engine::SceneObject* ic = UiObject("Icon", go->transform(), Stretched());
    ic->transform()->localScale = {0.62f, 0.62f, 1};
    AddImage(ic, icon)->blocksClicks = false;
  }
  return go->AddComponent<engine::Button>();
}

/// A one-line entry field on a white plate with a brown caption above it.
inline engine::InputField* EntryField(const std::string& name, engine::Transform* parent, float y,
                                      const std::string& placeholder) {
  engine::SceneObject* go = UiObject(name, parent, FromTop(0, y, {700, 110}));
  auto* plate = go->AddComponent<engine::Image>();
  plate->color = engine::Color::White();
  plate->cornerRadius = 24;
  AddText(go, "", 48, kInk, false);
  auto* field = go->AddComponent<engine::InputField>();
  field->placeholder = placeholder;
  return field;
}

}  // namespace game::panel
