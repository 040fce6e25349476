// The SVG root-element reader: sizes as the rasteriser reads them, refusal of anything unsure,
// and crops that rasterise to exactly the matching part of the whole picture.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "engine/Resources.h"
#include "engine/SvgInfo.h"

namespace engine {
namespace {

// Checks SvgInfo in four ways: against a table of hand-written roots, against cut-off text,
// against the sizes SDL_image gives the shipped pictures, and against pixels of cropped drawings.
// Text goes into Parse, which yields a size or nothing. A crop then takes the same text again
// together with a part in natural pixels, and returns a rewritten document that Rasterise turns
// into a surface for comparison. Table rows marked unreadable carry zeros that are not compared
// with anything.
struct HeaderCase {
  const char* name;
  const char* document;
  bool readable;
  float width, height;
};

const HeaderCase kHeaders[] = {
    {"plain",
     R"(<svg xmlns="http://www.w3.org/2000/svg" width="420" height="440" viewBox="0 0 420 440"><rect/></svg>)",
     true, 420, 440},
    {"prolog, comment, doctype",
     "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<!-- art -->\n<!DOCTYPE svg [ <!ENTITY a \"b\"> "
     "]>\n<svg width='12.5' height='7'>",
     true, 12.5f, 7},
    {"units", R"(<svg width="1in" height="72pt">)", true, 96, 96},
    {"millimetres", R"(<svg width="25.4mm" height="2.54cm">)", true, 96, 96},
    {"size from the viewBox", R"(<svg viewBox="-10,-20 300 150">)", true, 300, 150},
    {"one size from the viewBox", R"(<svg width="50" viewBox="0 0 300 150">)", true, 50, 150},
    {"spaces around =", "<svg width = \"30\"\n height=\"40\" >", true, 30, 40},
    {"percent", R"(<svg width="100%" height="100%" viewBox="0 0 10 10">)", false, 0, 0},
    {"em", R"(<svg width="3em" height="3em">)", false, 0, 0},
    {"no size at all", R"(<svg xmlns="http://www.w3.org/2000/svg"><rect/></svg>)", false, 0, 0},
    {"zero", R"(<svg width="0" height="10">)", false, 0, 0},
    {"negative", R"(<svg width="-5" height="10">)", false, 0, 0},
    {"absurd", R"(<svg width="1e30" height="10">)", false, 0, 0},
    {"not a number", R"(<svg width="wide" height="10">)", false, 0, 0},
    {"bad viewBox", R"(<svg viewBox="0 0 10">)", false, 0, 0},
    {"viewBox of zero", R"(<svg width="10" height="10" viewBox="0 0 0 0">)", false, 0, 0},
    {"unterminated tag", R"(<svg width="10" height="10")", false, 0, 0},
    {"unterminated value", R"(<svg width="10 height="10">)", false, 0, 0},
    {"unquoted value", R"(<svg width=10 height=10>)", false, 0, 0},
    {"another root", R"(<html width="10" height="10">)", false, 0, 0},
    {"svg as a prefix", R"(<svgx width="10" height="10">)", false, 0, 0},
    {"unterminated comment", "<!-- <svg width=\"10\" height=\"10\">", false, 0, 0},
    {"empty", "", false, 0, 0},
    {"text before", "hello <svg width=\"10\" height=\"10\">", false, 0, 0},
};

TEST(SvgInfoTest, ReadsTheRootSizeOrRefusesWhatItCannotBeSureOf) {
  for (const HeaderCase& c : kHeaders) {
    SCOPED_TRACE(c.name);
    const std::optional<SvgInfo> info = SvgInfo::Parse(c.document);
    // A mismatch here ends the whole test, so the rows after it do not run; the trace names the
    // row that failed.
    ASSERT_EQ(info.has_value(), c.readable);
    if (!info) continue;
    EXPECT_NEAR(info->width, c.width, 1e-3f);
    EXPECT_NEAR(info->height, c.height, 1e-3f);
  }
}

TEST(SvgInfoTest, NeverReadsPastTheEndOfATruncatedDocument) {
  // The text stops exactly at the > that closes the root tag, so every shorter prefix lacks at
  // least that character and has to be refused.
  const std::string whole =
      R"(<?xml version="1.0"?><!DOCTYPE svg><svg xmlns="http://www.w3.org/2000/svg" width="420" height="440" viewBox="0 0 420 440">)";
  for (size_t n = 0; n < whole.size(); ++n) {
    SCOPED_TRACE(n);
    // A copy of exactly n bytes, so a sanitiser sees any read beyond it.
    const std::vector<char> bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n));
    // The view carries its own length because the vector has no terminating zero; a reader that
    // looked for one would run past the copy.
    EXPECT_FALSE(SvgInfo::Parse(std::string_view(bytes.data(), bytes.size())).has_value());
  }
  EXPECT_TRUE(SvgInfo::Parse(whole).has_value());
}

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
// string, which Parse refuses, so the failure shows at the caller's check.
std::string ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The stream reads the string's memory in place, so doc has to live until the load is done. The
// loader leaves the stream open, hence the close here. The caller frees the returned surface,
// which is null when loading fails.
SDL_Surface* Rasterise(const std::string& doc, int w, int h) {
  SDL_RWops* rw = SDL_RWFromConstMem(doc.data(), static_cast<int>(doc.size()));
  SDL_Surface* s = IMG_LoadSizedSVG_RW(rw, w, h);
  SDL_RWclose(rw);
  return s;
}

TEST(SvgInfoTest, AgreesWithTheRasteriserOnEveryShippedPicture) {
  int checked = 0;
  for (const auto& e : std::filesystem::recursive_directory_iterator(Resources::Path(""))) {
    if (e.path().extension() != ".svg") continue;
    SCOPED_TRACE(e.path().string());
    const std::string doc = ReadFile(e.path());
    const std::optional<SvgInfo> info = SvgInfo::Parse(doc);
    // One shipped picture that the reader refuses is enough to fail the test, so new art has to
    // keep to the root forms that Parse accepts.
    ASSERT_TRUE(info.has_value());
    // Zero for both sides asks the rasteriser for the picture's own size, which the whole-pixel
    // sizes from Parse must match exactly, rounding included.
    SDL_Surface* natural = Rasterise(doc, 0, 0);
    ASSERT_NE(natural, nullptr);
    EXPECT_EQ(info->PixelWidth(), natural->w);
    EXPECT_EQ(info->PixelHeight(), natural->h);
    SDL_FreeSurface(natural);
    ++checked;
  }
  // Guards against a wrong or empty resource folder, where the loop would pass without having
  // compared anything.
  EXPECT_GT(checked, 10);
}

TEST(SvgInfoTest, ACropRasterisesToThatPartOfTheWholePicture) {
  // Shapes on both sides of the crop's edges, a viewBox that is offset and scaled (user units are
  // half a pixel), so any slip in the mapping shows.
  const std::string doc =
      R"(<svg xmlns="http://www.w3.org/2000/svg" width="200" height="100" viewBox="-40 20 400 200">)"
      R"(<rect x="-40" y="20" width="400" height="200" fill="#3060c0"/>)"
      R"(<circle cx="160" cy="120" r="70" fill="#e0a020"/><rect x="0" y="60" width="50" height="150" fill="#20a040"/>)"
      R"(<path d="M -30 200 L 340 30" stroke="#802020" stroke-width="9"/></svg>)";
  const std::optional<SvgInfo> info = SvgInfo::Parse(doc);
  ASSERT_TRUE(info.has_value());
  ASSERT_TRUE(info->CanCrop());
  const int scale = 4;  // the whole picture at 800 x 400
  SDL_Surface* whole = Rasterise(doc, 200 * scale, 100 * scale);
  ASSERT_NE(whole, nullptr);
  ASSERT_EQ(whole->w, 800);
  // The first part is the whole picture and the third ends at the bottom right corner, 480 + 320 =
  // 800 and 208 + 192 = 400. All numbers divide by the scale of 4, so the parts fall on whole
  // natural pixels.
  const struct {
    int x, y, w, h;  // in pixels of the whole raster
  } parts[] = {{0, 0, 800, 400}, {96, 48, 320, 160}, {480, 208, 320, 192}, {16, 16, 64, 32}};
  for (const auto& p : parts) {
    SCOPED_TRACE(p.x);
    // Crop takes natural pixels, so raster pixels are divided by the scale: {96, 48, 320, 160}
    // becomes {24, 12, 80, 40}. With two user units to a pixel and the origin at -40, 20 that part
    // starts at 24 * 2 - 40 = 8 and 12 * 2 + 20 = 44.
    const SvgRect part{static_cast<float>(p.x) / scale, static_cast<float>(p.y) / scale,
                       static_cast<float>(p.w) / scale, static_cast<float>(p.h) / scale};
    const std::optional<std::string> cropped = info->Crop(doc, part);
    ASSERT_TRUE(cropped.has_value());
    // Drawing an 80 x 40 crop at 320 x 160 enlarges it four times, the same as the whole picture,
    // so pixels can be compared one to one.
    SDL_Surface* cut = Rasterise(*cropped, p.w, p.h);
    ASSERT_NE(cut, nullptr);
    // A surface larger than asked is accepted, since the loop reads just p.w by p.h pixels; a
    // smaller one must stop the test before the loop reads outside it.
    ASSERT_GE(cut->w, p.w);
    ASSERT_GE(cut->h, p.h);
    int worst = 0;
    for (int y = 0; y < p.h; ++y)
      for (int x = 0; x < p.w; ++x) {
        // Rows are stepped by pitch, which is in bytes and may be more than the width times 4. The
        // whole picture is read at the part's offset, the cut from its own corner.
        const auto* a = static_cast<const uint8_t*>(whole->pixels) +
                        std::ptrdiff_t{p.y + y} * whole->pitch + std::ptrdiff_t{p.x + x} * 4;
        const auto* b = static_cast<const uint8_t*>(cut->pixels) + std::ptrdiff_t{y} * cut->pitch +
                        std::ptrdiff_t{x} * 4;
        for (int c = 0; c < 4; ++c) worst = std::max(worst, std::abs(a[c] - b[c]));
      }
    // Edge coverage may differ by float rounding of the offset; a shifted edge differs by 100s.
    EXPECT_LE(worst, 16);
    SDL_FreeSurface(cut);
  }
  SDL_FreeSurface(whole);
}

TEST(SvgInfoTest, ARootThatCannotBeRewrittenSafelyIsNotCropped) {
  const SvgRect part{0, 0, 10, 10};
  // A viewBox of another aspect letterboxes the drawing: natural pixels are no longer user units.
  const std::string letterboxed = R"(<svg width="100" height="100" viewBox="0 0 200 100"></svg>)";
  ASSERT_TRUE(SvgInfo::Parse(letterboxed).has_value());
  EXPECT_FALSE(SvgInfo::Parse(letterboxed)->CanCrop());
  EXPECT_FALSE(SvgInfo::Parse(letterboxed)->Crop(letterboxed, part).has_value());
  // The value holds double quotes inside single ones, so it could not be put between double quotes
  // unchanged; Crop gives nothing for such a root.
  const std::string quoted = R"(<svg width="100" height="100" data-x='say "hi"'></svg>)";
  EXPECT_FALSE(SvgInfo::Parse(quoted)->Crop(quoted, part).has_value());
  // A root that closes itself has no content to show through a new viewBox, and Crop refuses it as
  // well.
  const std::string empty = R"(<svg width="100" height="100"/>)";
  EXPECT_FALSE(SvgInfo::Parse(empty)->Crop(empty, part).has_value());
  const std::string plain = R"(<svg width="100" height="100" id="a"><g/></svg>)";
  const std::optional<std::string> cut = SvgInfo::Parse(plain)->Crop(plain, {10, 20, 30, 40});
  ASSERT_TRUE(cut.has_value());
  // The old width and height are gone, id is kept, and the new attributes follow it. Without a
  // viewBox a user unit is a natural pixel, so the viewBox repeats the part's own numbers.
  EXPECT_EQ(
      *cut,
      R"(<svg id="a" width="30" height="40" viewBox="10 20 30 40" preserveAspectRatio="none"><g/></svg>)");
}

}  // namespace
}  // namespace engine
