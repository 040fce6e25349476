// The high-score panel: the device's table on one tab, the portal's ranking page by page on the
// other while an account is connected.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/Audio.h"
#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/Rendering.h"
#include "engine/SceneObject.h"
#include "engine/UI.h"
#include "game/persistence/Scores.h"

namespace game {

/// Rows are copies of the hidden "HighscoreEntryTemplate" inside "HighscoreEntryContainer" (a
/// direct child of the panel), 31 units apart. A server page is fetched on a worker while the
/// progress page shows; only the latest fetch may fill the rows, so overlapping fetches never
/// leave an earlier page on screen.
class HighscoreTable : public engine::ComponentT<HighscoreTable> {
 public:
  /// Type name in scene dumps.
  static constexpr const char* kTypeName = "HighscoreTable";

  // --- Scene references ---------------------------------------------------------------------
  /// Rank range of the server page, e.g. "(11-20)".
  engine::Ref<engine::Text> _fromToText;
  /// Shown while a server page is fetched.
  engine::Ref<engine::SceneObject> _ProgressTabPage;
  /// The local tab.
  engine::Ref<engine::Button> _tabPageLocal;
  /// The portal tab.
  engine::Ref<engine::Button> _tabPageAppKestrone;
  /// Local tab background, selected.
  engine::Ref<engine::SceneObject> _BackgroundLocalON;
  /// Local tab background, not selected.
  engine::Ref<engine::SceneObject> _BackgroundLocalOFF;
  /// Portal tab background, selected.
  engine::Ref<engine::SceneObject> _BackgroundAppKestroneON;
  /// Portal tab background, not selected.
  engine::Ref<engine::SceneObject> _BackgroundAppKestroneOFF;
  /// Placeholder in place of the portal tab while no account is connected.
  engine::Ref<engine::SceneObject> _BackgroundAppKestroneEmpty;
  /// Back to rank 1.
  engine::Ref<engine::Button> _firstPageButton;
  /// One page up the ranking.
  engine::Ref<engine::Button> _previousPageButton;
  /// One page down the ranking.
  engine::Ref<engine::Button> _nextPageButton;
  /// Marker of rows whose player has a portal account.
  engine::Picture _kestroneSprite;
  /// Click sound.
  engine::Ref<engine::AudioSource> _audioButtonSource;

  // --- Engine handlers ------------------------------------------------------------------------
  /// Makes sure the high-score manager exists.
  void OnCreate() override;
  /// Opens the portal tab while connected, else the local tab.
  void OnEnable() override;
  /// Back to the local tab's state: no rows, no paging buttons.
  void OnDisable() override;

  // --- Controls -------------------------------------------------------------------------------
  /// Closes the panel.
  void OnClickedDisable();
  /// The local tab.
  void OnButtonLocal();
  /// The portal tab, from rank 1.
  void OnButtonServer();
  /// Back to rank 1.
  void OnButtonServerFirstPos();
  /// One page up.
  void OnButtonServerPreviousPos();
  /// One page down.
  void OnButtonServerNextPos();

  /// Rebuilds the rows: the local table at once, or a server page once its fetch returns.
  void ProcessHighScoreAsync();

  /// A colour from RRGGBB or RRGGBBAA hexadecimal text (alpha 1 when absent); none when the text
  /// is shorter than six digits or not hexadecimal.
  static std::optional<engine::Color> GetColorFromString(const std::string& color);

  // --- Read-only view (tests, diagnostics) ----------------------------------------------------
  /// The rows shown, in creation order.
  const std::vector<engine::Ref<engine::SceneObject>>& Rows() const {
    return _highscoreEntryTransformList;
  }
  /// Ranks skipped before the page shown.
  int32_t FromPosition() const { return _fromPosition; }
  /// Whether the local tab is selected.
  bool ShowLocal() const { return _showLocal; }

 private:
  void DestroyListClone();
  void ShowRows(const std::vector<Scores>& rows);
  void CreateHighscoreEntryTransform(const Scores& highscoreEntry, engine::SceneObject* container,
                                     std::vector<engine::Ref<engine::SceneObject>>& transformList);
  static std::optional<int> Hex_to_Dec(const std::string& hex);
  void SetPagingButtons(bool visible);

  engine::Ref<engine::SceneObject> _entryContainer;
  engine::Ref<engine::SceneObject> _entryTemplate;
  std::vector<engine::Ref<engine::SceneObject>> _highscoreEntryTransformList;
  bool _showLocal = true;
  int32_t _fromPosition = 0;
  // Counts fetches; a continuation whose number is no longer the latest drops its page.
  uint64_t m_fetchGeneration = 0;
};

}  // namespace game
