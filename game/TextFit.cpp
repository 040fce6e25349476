// UTF-8 walked code point by code point; malformed bytes count as one unit each and are kept.
#include "game/TextFit.h"

namespace game {

namespace {
// Bytes of the UTF-8 sequence starting at `i` and the UTF-16 units it stands for.
std::pair<size_t, int> NextCodePoint(std::string_view s, size_t i) {
  const auto c = static_cast<unsigned char>(s[i]);
  size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
  if (i + n > s.size()) n = 1;
  return {n, n == 4 ? 2 : 1};
}

int Utf16Length(std::string_view s) {
  int units = 0;
  for (size_t i = 0; i < s.size();) {
    auto [bytes, u] = NextCodePoint(s, i);
    i += bytes;
    units += u;
  }
  return units;
}
}  // namespace

std::string TruncateWithEllipsis(std::string_view s, int length) {
  if (length < 3 || Utf16Length(s) <= length) return std::string(s);
  const int keep = length - 3;
  int units = 0;
  size_t i = 0;
  while (i < s.size()) {
    auto [bytes, u] = NextCodePoint(s, i);
    if (units + u > keep) break;
    units += u;
    i += bytes;
  }
  return std::string(s.substr(0, i)) + "...";
}

}  // namespace game
