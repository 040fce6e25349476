// A tiny reader of the SVG root element. It only has to agree with the rasteriser on the few
// attributes that decide the picture's size; anything it is unsure of is refused, and the caller
// falls back to asking the rasteriser itself.
#include "engine/SvgInfo.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace engine {

namespace {

constexpr float kDpi = 96;
constexpr float kLargest = 1e6f;  // a natural size beyond this is a typo, not a picture

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

struct Attribute {
  std::string_view name, value;
};

// A length with an absolute unit, in pixels; none for relative units (%, em, ex) or junk.
std::optional<float> Length(std::string_view text) {
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
  if (text.empty()) return std::nullopt;
  const std::string s(text);
  char* end = nullptr;
  const float v = std::strtof(s.c_str(), &end);
  if (end == s.c_str() || !std::isfinite(v)) return std::nullopt;
  const std::string_view unit(end);
  float k = 0;
  if (unit.empty() || unit == "px")
    k = 1;
  else if (unit == "pt")
    k = kDpi / 72;
  else if (unit == "pc")
    k = kDpi / 6;
  else if (unit == "mm")
    k = kDpi / 25.4f;
  else if (unit == "cm")
    k = kDpi / 2.54f;
  else if (unit == "in")
    k = kDpi;
  else
    return std::nullopt;
  return v * k;
}

// Four numbers separated by spaces and/or commas.
std::optional<SvgRect> Box(std::string_view text) {
  const std::string s(text);
  const char* p = s.c_str();
  float v[4];
  for (float& x : v) {
    while (*p && (IsSpace(*p) || *p == ',')) ++p;
    char* end = nullptr;
    x = std::strtof(p, &end);
    if (end == p || !std::isfinite(x)) return std::nullopt;
    p = end;
  }
  while (*p && (IsSpace(*p) || *p == ',')) ++p;
  if (*p) return std::nullopt;
  return SvgRect{v[0], v[1], v[2], v[3]};
}

// Skips the prolog (BOM, XML declaration, comments, doctype) up to the first element.
std::optional<size_t> FirstElement(std::string_view d) {
  size_t i = 0;
  if (d.substr(0, 3) == "\xEF\xBB\xBF") i = 3;
  for (;;) {
    while (i < d.size() && IsSpace(d[i])) ++i;
    if (i >= d.size() || d[i] != '<') return std::nullopt;
    std::string_view rest = d.substr(i);
    size_t close;
    if (rest.substr(0, 2) == "<?")
      close = d.find("?>", i), close = close == std::string_view::npos ? close : close + 2;
    else if (rest.substr(0, 4) == "<!--")
      close = d.find("-->", i + 4), close = close == std::string_view::npos ? close : close + 3;
    else if (rest.substr(0, 2) == "<!") {
      // A doctype, possibly with an internal subset in brackets.
      const size_t bracket = d.find('[', i), gt = d.find('>', i);
      if (bracket != std::string_view::npos && bracket < gt) {
        close = d.find("]>", bracket);
        if (close != std::string_view::npos) close += 2;
      } else {
        close = gt == std::string_view::npos ? gt : gt + 1;
      }
    } else {
      return i;
    }
    if (close == std::string_view::npos) return std::nullopt;
    i = close;
  }
}

// The attributes of the start tag at `begin` ("<svg ..."); `end` is one past its '>'.
std::optional<std::vector<Attribute>> Attributes(std::string_view d, size_t begin, size_t& end) {
  size_t i = begin + 4;
  std::vector<Attribute> out;
  for (;;) {
    const size_t before = i;
    while (i < d.size() && IsSpace(d[i])) ++i;
    if (i >= d.size()) return std::nullopt;
    if (d[i] == '>' || (d[i] == '/' && i + 1 < d.size() && d[i + 1] == '>')) {
      end = d.find('>', i) + 1;
      return out;
    }
    if (i == before) return std::nullopt;  // attributes are separated by space
    const size_t nameBegin = i;
    while (i < d.size() && !IsSpace(d[i]) && d[i] != '=' && d[i] != '>' && d[i] != '/') ++i;
    const std::string_view name = d.substr(nameBegin, i - nameBegin);
    while (i < d.size() && IsSpace(d[i])) ++i;
    if (name.empty() || i >= d.size() || d[i] != '=') return std::nullopt;
    ++i;
    while (i < d.size() && IsSpace(d[i])) ++i;
    if (i >= d.size() || (d[i] != '"' && d[i] != '\'')) return std::nullopt;
    const char quote = d[i++];
    const size_t close = d.find(quote, i);
    if (close == std::string_view::npos) return std::nullopt;
    out.push_back({name, d.substr(i, close - i)});
    i = close + 1;
  }
}

std::string Number(float v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(v));
  return buf;
}

}  // namespace

int SvgInfo::PixelWidth() const { return static_cast<int>(std::ceil(width)); }
int SvgInfo::PixelHeight() const { return static_cast<int>(std::ceil(height)); }

bool SvgInfo::CanCrop() const {
  if (!hasViewBox) return true;
  const float a = viewBox.width / viewBox.height, b = width / height;
  return std::fabs(a - b) <= 1e-3f * b;
}

std::optional<SvgInfo> SvgInfo::Parse(std::string_view document) {
  const std::optional<size_t> begin = FirstElement(document);
  if (!begin) return std::nullopt;
  const std::string_view tag = document.substr(*begin);
  if (tag.size() < 5 || tag.substr(0, 4) != "<svg" ||
      !(IsSpace(tag[4]) || tag[4] == '>' || tag[4] == '/'))
    return std::nullopt;
  SvgInfo info;
  info.tagBegin = *begin;
  const auto attributes = Attributes(document, *begin, info.tagEnd);
  if (!attributes) return std::nullopt;
  std::optional<float> w, h;
  for (const Attribute& a : *attributes) {
    if (a.name == "width") {
      if (!(w = Length(a.value))) return std::nullopt;
    } else if (a.name == "height") {
      if (!(h = Length(a.value))) return std::nullopt;
    } else if (a.name == "viewBox") {
      const std::optional<SvgRect> box = Box(a.value);
      if (!box || box->width <= 0 || box->height <= 0) return std::nullopt;
      info.hasViewBox = true;
      info.viewBox = *box;
    }
  }
  // A missing size is the viewBox's, as the rasteriser takes it; neither means "measure the
  // shapes".
  info.width = w ? *w : info.hasViewBox ? info.viewBox.width : 0;
  info.height = h ? *h : info.hasViewBox ? info.viewBox.height : 0;
  if (!(info.width > 0 && info.height > 0 && info.width < kLargest && info.height < kLargest))
    return std::nullopt;
  return info;
}

std::optional<std::string> SvgInfo::Crop(std::string_view document, const SvgRect& part) const {
  if (!CanCrop() || part.width <= 0 || part.height <= 0 || tagEnd <= tagBegin ||
      tagEnd > document.size())
    return std::nullopt;
  size_t end = 0;
  const auto attributes = Attributes(document, tagBegin, end);
  // A self-closing root has nothing to show, so there is nothing to crop either.
  if (!attributes || document[tagEnd - 2] == '/') return std::nullopt;
  // Natural pixels to user units: the viewBox's scale, or one to one without a viewBox.
  const float kx = hasViewBox ? viewBox.width / width : 1,
              ky = hasViewBox ? viewBox.height / height : 1;
  const float ox = hasViewBox ? viewBox.x : 0, oy = hasViewBox ? viewBox.y : 0;
  std::string out;
  out.reserve(document.size() + 96);
  out.append(document.substr(0, tagBegin));
  out += "<svg";
  for (const Attribute& a : *attributes) {
    if (a.name == "width" || a.name == "height" || a.name == "viewBox" ||
        a.name == "preserveAspectRatio")
      continue;
    if (a.value.find('"') != std::string_view::npos) return std::nullopt;  // was quoted with '
    out += ' ';
    out.append(a.name);
    out += "=\"";
    out.append(a.value);
    out += '"';
  }
  out += " width=\"" + Number(part.width) + "\" height=\"" + Number(part.height) + "\" viewBox=\"" +
         Number(ox + part.x * kx) + ' ' + Number(oy + part.y * ky) + ' ' + Number(part.width * kx) +
         ' ' + Number(part.height * ky) + "\" preserveAspectRatio=\"none\"";
  out.append(document.substr(tagEnd - 1));  // the '>' and everything after it
  return out;
}

}  // namespace engine
