// One row of a high-score table, local or from the portal's ranking.
#pragma once
#include <string>

namespace game {

/// A ranked result. Rows built for insertion carry position 0.
struct Scores {
  /// 1-based rank within its table.
  int position = 0;
  /// Higher is better (1000 minus the seconds of the game).
  float score = 0;
  /// The nickname stored with the result.
  std::string name;
  /// Device identity for local rows, publishing identity for server rows.
  std::string cid;

  bool operator==(const Scores&) const = default;
};

}  // namespace game
