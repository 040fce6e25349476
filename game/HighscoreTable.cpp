// The high-score panel's tabs, paging and rows. Everything here runs on the main thread except
// the page fetch, which gets a copy of the settings it needs and touches no scene object.
#include "game/HighscoreTable.h"

#include "BaseService/Utils/Culture.h"
#include "engine/Current.h"
#include "engine/Dispatcher.h"
#include "game/PanelSound.h"
#include "game/TextFit.h"
#include "game/persistence/HighScoreManager.h"
#include "game/persistence/SettingsStorage.h"

namespace game {

using BaseService::Utils::Culture;

namespace {

// Fills the high-score panel with either the local table or one page of the server ranking. The
// tab and paging handlers set `_showLocal` and `_fromPosition` and then call
// `ProcessHighScoreAsync`, which reads both, so the state must be set first. That method removes
// the old rows and either shows the local scores at once or starts a background fetch whose
// continuation adjusts the paging buttons and shows the page. Each call takes a new
// `m_fetchGeneration`, so a result that was overtaken is dropped. Rows are copied from a template,
// and their place follows from the length of the row list.
constexpr float kRowSpacing = 31;
constexpr int kNameLength = 15;

void SetActive(const engine::Ref<engine::SceneObject>& object, bool state) {
  if (object) object->SetActive(state);
}

// Switches the whole object that carries the component, not just the component. A scene object
// reference takes the plain overload above, and an unset reference is skipped in both.
template <class T>
void SetActive(const engine::Ref<T>& component, bool state) {
  if (component) component->object()->SetActive(state);
}

// Passes a null parent through as null, so lookups can be chained without checks in between.
engine::SceneObject* Child(engine::SceneObject* parent, std::string_view name) {
  if (!parent) return nullptr;
  engine::Transform* t = parent->transform()->Find(name);
  return t ? t->object() : nullptr;
}

void SetText(engine::SceneObject* row, std::string_view child, const std::string& text) {
  if (engine::SceneObject* o = Child(row, child))
    if (auto* t = o->GetComponent<engine::Text>()) t->text = text;
}

void SetChildActive(engine::SceneObject* row, std::string_view child, bool state) {
  if (engine::SceneObject* o = Child(row, child)) o->SetActive(state);
}

std::string PositionText(int position) {
  switch (position) {
    case 1:
      return "1ST";
    case 2:
      return "2ND";
    case 3:
      return "3RD";
    default:
      return std::to_string(position) + "TH";
  }
}

// The defaults stand when there is no settings storage: server mode is then off and the panel
// stays on the local table.
struct Settings {
  int32_t isServer = 0;
  int32_t maxHighScores = 0;
  std::string cidE;
};

Settings ReadSettings() {
  Settings s;
  if (SettingsStorage* settings = SettingsStorage::_instance()) {
    s.isServer = settings->IsServer();
    s.maxHighScores = settings->MaxHighScores();
    s.cidE = settings->CidE();
  }
  return s;
}

}  // namespace

// --- Handlers --------------------------------------------------------------------------------

void HighscoreTable::OnCreate() { HighScoreManager::_instance(); }

void HighscoreTable::OnEnable() {
  if (ReadSettings().isServer != 0)
    OnButtonServer();
  else
    OnButtonLocal();
}

void HighscoreTable::OnDisable() {
  _showLocal = true;
  DestroyListClone();
  // `_fromPosition` keeps its value here; `OnButtonServer` sets it back to 0 when that tab is next
  // opened.
  SetPagingButtons(false);
  // A page still on its way belongs to a panel that has been put away.
  ++m_fetchGeneration;
  // The outdated continuation returns before it reaches the progress page, so the page has to be
  // hidden here.
  SetActive(_ProgressTabPage, false);
}

void HighscoreTable::OnClickedDisable() {
  PlayClick(_audioButtonSource);
  object()->SetActive(false);
}

void HighscoreTable::OnButtonLocal() {
  PlayClick(_audioButtonSource);
  SetPagingButtons(false);
  if (_fromToText) _fromToText->SetEnabled(false);
  SetActive(_BackgroundLocalON, true);
  SetActive(_BackgroundLocalOFF, false);
  SetActive(_BackgroundAppKestroneON, false);
  SetActive(_BackgroundAppKestroneOFF, false);
  SetActive(_BackgroundAppKestroneEmpty, false);
  // The portal side shows one of two backgrounds: the unselected tab in server mode, otherwise the
  // placeholder.
  if (ReadSettings().isServer != 0)
    SetActive(_BackgroundAppKestroneOFF, true);
  else
    SetActive(_BackgroundAppKestroneEmpty, true);
  _showLocal = true;
  ProcessHighScoreAsync();
}

void HighscoreTable::OnButtonServer() {
  PlayClick(_audioButtonSource);
  // All three paging buttons show at first; the fetch continuation then hides those that lead
  // nowhere.
  SetPagingButtons(true);
  SetActive(_BackgroundLocalON, false);
  SetActive(_BackgroundLocalOFF, true);
  SetActive(_BackgroundAppKestroneON, true);
  SetActive(_BackgroundAppKestroneOFF, false);
  SetActive(_BackgroundAppKestroneEmpty, false);
  _showLocal = false;
  if (_fromToText) _fromToText->SetEnabled(true);
  _fromPosition = 0;
  ProcessHighScoreAsync();
}

void HighscoreTable::OnButtonServerFirstPos() {
  PlayClick(_audioButtonSource);
  _showLocal = false;
  // On the first page already, so nothing is fetched again.
  if (_fromPosition != 0) {
    _fromPosition = 0;
    ProcessHighScoreAsync();
  }
}

void HighscoreTable::OnButtonServerPreviousPos() {
  PlayClick(_audioButtonSource);
  _showLocal = false;
  if (_fromPosition != 0) {
    // Steps back by the same page size that the next button adds: with 10 per page, 20 becomes 10
    // and then 0, where the check above stops it.
    _fromPosition = _fromPosition - ReadSettings().maxHighScores;
    ProcessHighScoreAsync();
  }
}

void HighscoreTable::OnButtonServerNextPos() {
  PlayClick(_audioButtonSource);
  _showLocal = false;
  // No upper limit is checked here; the continuation hides the next button once a page comes back
  // short.
  _fromPosition = _fromPosition + ReadSettings().maxHighScores;
  ProcessHighScoreAsync();
}

void HighscoreTable::SetPagingButtons(bool visible) {
  SetActive(_firstPageButton, visible);
  SetActive(_previousPageButton, visible);
  SetActive(_nextPageButton, visible);
}

// --- Rows ------------------------------------------------------------------------------------

void HighscoreTable::ProcessHighScoreAsync() {
  DestroyListClone();
  // Taken before the local branch too, so switching to the local tab also invalidates a server
  // fetch still running.
  const uint64_t generation = ++m_fetchGeneration;
  _entryContainer = Child(object(), "HighscoreEntryContainer");
  _entryTemplate = Child(_entryContainer.get(), "HighscoreEntryTemplate");
  const Settings settings = ReadSettings();
  SetActive(_tabPageLocal, settings.isServer != 0);
  SetActive(_tabPageAppKestrone, settings.isServer != 0);
  // The template itself stays hidden; each copy is switched on once it is in place.
  SetActive(_entryTemplate, false);

  if (settings.isServer != 1 || _showLocal) {
    // The progress page of a server fetch still running goes: its page will not be shown.
    SetActive(_ProgressTabPage, false);
    HighScoreManager* manager = HighScoreManager::_instance();
    ShowRows(manager ? manager->GetHighScore() : std::vector<Scores>{});
    return;
  }

  // Positions count skipped ranks from 0 while the text counts from 1: position 20 with 10 per
  // page gives "(21-30)".
  if (_fromToText)
    _fromToText->text = "(" + std::to_string(_fromPosition + 1) + "-" +
                        std::to_string(_fromPosition + settings.maxHighScores) + ")";
  // Shared by the worker, which writes the page, and the continuation, which reads it, so it
  // outlives this method.
  auto page = std::make_shared<std::optional<std::vector<Scores>>>();
  const ServerPageQuery query = HighScoreManager::ServerPageQueryFor(_fromPosition);
  engine::Ref<HighscoreTable> self(this);
  engine::RunInBackground([page, query] { *page = HighScoreManager::FetchServerPage(query); },
                          [self, page, generation] {
                            HighscoreTable* table = self.get();
                            // The panel may be gone or a later call may have taken over. The
                            // progress page is left alone then, since it belongs to the later
                            // call.
                            if (!table || table->m_fetchGeneration != generation) return;
                            SetActive(table->_ProgressTabPage, false);
                            // A fetch that yields no value is treated as an empty page.
                            const std::vector<Scores> rows = page->value_or(std::vector<Scores>{});
                            const int32_t max = ReadSettings().maxHighScores;
                            // A page with fewer rows than the limit is the last: with a limit of
                            // 10, 7 rows hide the button and 10 keep it.
                            SetActive(table->_nextPageButton,
                                      static_cast<int32_t>(rows.size()) >= max);
                            if (table->_fromPosition < max) {
                              SetActive(table->_firstPageButton, false);
                              SetActive(table->_previousPageButton, false);
                            } else {
                              SetActive(table->_previousPageButton, true);
                              // On the second page "first" and "previous" would lead to the same
                              // place, so "first" appears only from the third page on, at position
                              // 20 with 10 per page.
                              SetActive(table->_firstPageButton, table->_fromPosition >= 2 * max);
                            }
                            table->ShowRows(rows);
                          });
  SetActive(_ProgressTabPage, true);
}

void HighscoreTable::ShowRows(const std::vector<Scores>& rows) {
  // This only forgets the references. The row objects must already have been destroyed by
  // `DestroyListClone`, as `ProcessHighScoreAsync` does at its start.
  _highscoreEntryTransformList.clear();
  for (const Scores& row : rows)
    CreateHighscoreEntryTransform(row, _entryContainer.get(), _highscoreEntryTransformList);
}

void HighscoreTable::CreateHighscoreEntryTransform(
    const Scores& highscoreEntry, engine::SceneObject* container,
    std::vector<engine::Ref<engine::SceneObject>>& transformList) {
  if (!container || !_entryTemplate) return;
  engine::SceneObject* row =
      engine::SceneObject::CopyTemplate(*_entryTemplate, container->transform());
  row->name = "HighscoreEntry" + std::to_string(transformList.size() + 1);
  // The list length is the index of the new row: the first sits at 0, the third at -62. The row
  // must therefore join the list only at the end of this method.
  row->transform()->rect.anchoredPosition = {
      0, -kRowSpacing * static_cast<float>(transformList.size())};
  row->SetActive(true);

  const int position = highscoreEntry.position;
  SetText(row, "PosText", PositionText(position));
  SetText(row, "ScoreText", Culture::FormatPattern(highscoreEntry.score, 4));
  SetText(row, "NameText", TruncateWithEllipsis(highscoreEntry.name, kNameLength));
  SetChildActive(row, "Background", position % 2 != 0);
  SetChildActive(row, "BackgroundDark", position % 2 == 0);
  SetChildActive(row, "BackgroundYou", false);

  engine::SceneObject* trophy = Child(row, "Trophy");
  engine::Image* trophyImage = trophy ? trophy->GetComponent<engine::Image>() : nullptr;
  // Only local rows tint the trophy for the first three places. Server rows hide it here, because
  // there it serves as the account marker set further down.
  if (position >= 1 && position <= 3) {
    if (_showLocal) {
      static const char* const kMedals[] = {"FFD200", "C6C6C6", "B76F56"};
      if (trophyImage)
        trophyImage->color =
            GetColorFromString(kMedals[position - 1]).value_or(engine::Color::White());
    } else if (trophy) {
      trophy->SetActive(false);
    }
  } else if (trophy) {
    trophy->SetActive(false);
  }

  if (!_showLocal) {
    // A `cid` that parses as a number brings the trophy back with the portal picture, whatever the
    // rank.
    if (Culture::ParseFloat(highscoreEntry.cid)) {
      if (trophy) trophy->SetActive(true);
      if (trophyImage) trophyImage->picture = _kestroneSprite;
    }
    // The player's own row; this must come after the general name and background settings, which
    // it overrides.
    if (highscoreEntry.cid == ReadSettings().cidE) {
      SetText(row, "NameText", "YOU");
      SetChildActive(row, "Background", false);
      SetChildActive(row, "BackgroundYou", true);
    }
  }
  transformList.emplace_back(row);
}

void HighscoreTable::DestroyListClone() {
  // Rows whose object is already gone have an empty reference and are skipped.
  for (const auto& row : _highscoreEntryTransformList)
    if (row) engine::SceneObject::Destroy(row.get());
  _highscoreEntryTransformList.clear();
}

// --- Colours ---------------------------------------------------------------------------------

std::optional<int> HighscoreTable::Hex_to_Dec(const std::string& hex) {
  int value = 0;
  for (char c : hex) {
    int d;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
    else
      return std::nullopt;
    // Each digit shifts the value by one hex place: "B7" gives 11, then 11 * 16 + 7 = 183. Callers
    // pass two digits, so the result stays within 255.
    value = value * 16 + d;
  }
  // Empty text counts as invalid, not as 0.
  return hex.empty() ? std::nullopt : std::optional<int>(value);
}

std::optional<engine::Color> HighscoreTable::GetColorFromString(const std::string& color) {
  // Guarantees that the three colour slices below lie inside the text.
  if (color.size() < 6) return std::nullopt;
  auto channel = [&](size_t at) -> std::optional<float> {
    const auto v = Hex_to_Dec(color.substr(at, 2));
    if (!v) return std::nullopt;
    return static_cast<float>(*v) / 255.0f;
  };
  const auto r = channel(0), g = channel(2), b = channel(4);
  // Alpha needs both of its digits; with seven characters the last is ignored and alpha is 1.
  const auto a = color.size() >= 8 ? channel(6) : std::optional<float>(1.0f);
  // One bad channel rejects the whole colour, so the caller can choose its own fallback.
  if (!r || !g || !b || !a) return std::nullopt;
  return engine::Color{*r, *g, *b, *a};
}

}  // namespace game
