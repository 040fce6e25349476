// What the renderer needs to know of an SVG before rasterising it: its natural size, read from
// the root element's width, height and viewBox, and a copy of the document that shows only a
// part of the picture, so a close-up rasterises what is on screen instead of the whole drawing.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace engine {

/// A rectangle in the picture's natural pixels, y down from the top edge.
struct SvgRect {
  float x = 0, y = 0, width = 0, height = 0;
  bool operator==(const SvgRect&) const = default;
};

/// The root element's geometry as the rasteriser will read it.
struct SvgInfo {
  float width = 0, height = 0;  ///< natural size in pixels (96 dpi), before rounding up
  bool hasViewBox = false;
  SvgRect viewBox;                  ///< user-space rectangle mapped onto width x height
  size_t tagBegin = 0, tagEnd = 0;  ///< the root start tag, '<' up to and including '>'

  /// Natural size in whole pixels, as the rasteriser's own surface would have it.
  int PixelWidth() const;
  int PixelHeight() const;
  /// True when a part of the picture can be cut out by rewriting the root element: the viewBox
  /// (if any) keeps the aspect of width x height, so natural pixels map to user units linearly.
  bool CanCrop() const;

  /// Reads the root element; none when it is missing, malformed, or its size cannot be known
  /// without rasterising (relative units, no size at all, zero or absurd sizes).
  static std::optional<SvgInfo> Parse(std::string_view document);
  /// The document with its root element changed to show only `part` (natural pixels) as a
  /// picture of `part.width` x `part.height`; none when `CanCrop()` does not hold.
  std::optional<std::string> Crop(std::string_view document, const SvgRect& part) const;
};

}  // namespace engine
