// Extra fields a component adds to its own entry in a scene dump, kept apart from any JSON
// library so that components outside the engine can describe themselves.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "engine/Math.h"

namespace engine {

/// Named values for one component's dump entry, in the order they were set. Setting a name
/// again replaces its value in place.
class DumpFields {
 public:
  /// One value: a flag, a whole number, a number, a text, a rectangle ({x, y, width, height}) or
  /// a list of texts.
  using Value =
      std::variant<bool, std::int64_t, double, std::string, Rect, std::vector<std::string>>;

  /// Sets a flag.
  void SetFlag(const std::string& name, bool value) { Set(name, value); }
  /// Sets a whole number.
  void SetInteger(const std::string& name, std::int64_t value) { Set(name, value); }
  /// Sets a number.
  void SetNumber(const std::string& name, double value) { Set(name, value); }
  /// Sets a text.
  void SetText(const std::string& name, std::string value) { Set(name, std::move(value)); }
  /// Sets a rectangle.
  void SetRect(const std::string& name, Rect value) { Set(name, value); }
  /// Sets a list of texts.
  void SetTextList(const std::string& name, std::vector<std::string> value) {
    Set(name, std::move(value));
  }

  /// Every field in the order it was first set.
  const std::vector<std::pair<std::string, Value>>& entries() const { return m_entries; }

 private:
  void Set(const std::string& name, Value value) {
    for (auto& [key, old] : m_entries)
      if (key == name) {
        old = std::move(value);
        return;
      }
    m_entries.emplace_back(name, std::move(value));
  }

  std::vector<std::pair<std::string, Value>> m_entries;
};

}  // namespace engine
