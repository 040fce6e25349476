// Shortening texts to fit a column, counted in 16-bit text units as the stored names were.
#pragma once
#include <string>
#include <string_view>

namespace game {

/// `s` unchanged when it has at most `length` UTF-16 units (or `length` is below 3); otherwise its
/// first `length` - 3 units followed by "...". A character outside the basic plane is never cut in
/// half: it goes whole or not at all.
std::string TruncateWithEllipsis(std::string_view s, int length);

}  // namespace game
