// The layer check: every #include in the tree against the one table of who may include whom. The
// linker catches a wrong library dependency, but not a header-only include, so this scans the text.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

// [SECTION] The table
//
// One row per folder; the longest folder that starts a file's path is its row. "platform" lists
// which of the four libraries only the engine may touch (SDL2, Box2D, FFmpeg, SQLite) the row may
// use: the engine all four; the portal server, a program of its own beside the game, its store.
// "project" lists the folders of this repository a file in the row may include; anything else of
// the system (the standard library, pugixml, libcurl, OpenSSL, ICU, GoogleTest, ...) is open to
// all.
struct LayerRule {
  std::string_view folder;
  int platform;  // a set of the Library bits below
  std::vector<std::string_view> project;
};

enum Library { kSdl2 = 1, kBox2d = 2, kFfmpeg = 4, kSqlite = 8 };
constexpr int kPlatform = kSdl2 | kBox2d | kFfmpeg | kSqlite;
constexpr int kNoPlatform = 0;
constexpr int kStore = kSqlite;

// Everything of the project: the programs at the top may use every layer.
constexpr std::string_view kAnyProjectFolder = "";

// clang-format off
const std::vector<LayerRule>& Rules() {
  static const std::vector<LayerRule> rules = {
    // folder                 platform     project folders it may include
    {"engine/",               kPlatform,   {"engine/"}},
    {"BaseService/",          kNoPlatform, {"BaseService/"}},
    {"MonetizationManager/",  kNoPlatform, {"MonetizationManager/", "BaseService/Configuration/"}},
    {"ads_adapter/",          kNoPlatform, {"ads_adapter/", "MonetizationManager/",
                                            "BaseService/"}},
    // the desktop stand-in SDK draws its test ads through the engine
    {"ads_adapter/desktop/",  kNoPlatform, {"ads_adapter/", "MonetizationManager/", "BaseService/",
                                            "engine/"}},
    {"server/",               kStore,      {"server/", "BaseService/"}},
    {"game/",                 kNoPlatform, {"game/", "engine/", "BaseService/",
                                            "MonetizationManager/", "ads_adapter/"}},
    {"apps/",                 kNoPlatform, {kAnyProjectFolder}},
    {"examples/",             kNoPlatform, {"examples/", "engine/"}},
    // each fuzz program drives one reader through its public face, however high it sits
    {"fuzz/",                 kNoPlatform, {kAnyProjectFolder}},
    // tests and benchmarks keep to the layer they exercise; the engine's compare themselves with
    // bare library calls, so they may make them
    {"tests/",                kNoPlatform, {"tests/"}},
    {"tests/support/",        kNoPlatform, {"tests/support/", "engine/", "BaseService/"}},
    {"tests/engine/",         kPlatform,   {"tests/", "engine/"}},
    {"tests/BaseService/",    kNoPlatform, {"tests/", "BaseService/"}},
    {"tests/MonetizationManager/", kNoPlatform, {"tests/", "MonetizationManager/", "ads_adapter/",
                                                 "BaseService/Configuration/"}},
    {"tests/ads_adapter/",    kNoPlatform, {"tests/", "ads_adapter/", "MonetizationManager/",
                                            "BaseService/"}},
    {"tests/ads_adapter/desktop/", kNoPlatform, {"tests/", "ads_adapter/", "MonetizationManager/",
                                                 "BaseService/", "engine/"}},
    {"tests/server/",         kStore,      {"tests/", "server/", "BaseService/"}},
    {"tests/game/",           kNoPlatform, {"tests/", "game/", "engine/", "BaseService/",
                                            "MonetizationManager/", "ads_adapter/"}},
    {"tests/apps/",           kNoPlatform, {kAnyProjectFolder}},
    {"bench/engine/",         kPlatform,   {"bench/engine/", "engine/"}},
    {"bench/baseservice/",    kNoPlatform, {"bench/baseservice/", "BaseService/",
                                            "tests/support/"}},
    {"bench/game/",           kNoPlatform, {"bench/game/", "game/", "engine/", "BaseService/",
                                            "MonetizationManager/", "ads_adapter/", "tests/support/"}},
    {"bench/server/",         kStore,      {"bench/server/", "server/", "BaseService/",
                                            "tests/support/", "tests/server/"}},
    // the whole game's frame against a bare SDL2 frame and loop
    {"bench/bare/",           kPlatform,   {"bench/bare/", "bench/game/", "game/", "engine/",
                                            "BaseService/", "MonetizationManager/", "ads_adapter/",
                                            "tests/support/"}},
  };
  return rules;
}
// clang-format on

// Headers the build writes rather than the tree holds; open to every folder.
constexpr std::string_view kGeneratedHeaders[] = {"BuildSettings.h"};

// Folders quoted includes are looked up in besides the includer's own (the CMake include paths).
constexpr std::string_view kIncludeRoots[] = {"", "tests/"};

// The folders the scan leaves out: build output, and the repository's own machinery.
constexpr std::string_view kSkippedFolders[] = {"build", ".git", ".cache"};

struct PlatformLibrary {
  std::string_view name;
  int bit;
  std::vector<std::string_view> prefixes;
};

const std::vector<PlatformLibrary>& PlatformLibraries() {
  static const std::vector<PlatformLibrary> libs = {
      {"SDL2", kSdl2, {"SDL.h", "SDL_", "SDL2/"}},
      {"Box2D", kBox2d, {"box2d/"}},
      {"FFmpeg",
       kFfmpeg,
       {"libavcodec/", "libavformat/", "libavutil/", "libswscale/", "libswresample/",
        "libavfilter/", "libavdevice/"}},
      {"SQLite", kSqlite, {"sqlite3.h", "sqlite3ext.h"}},
  };
  return libs;
}

// [SECTION] The scan

/// One include that breaks its folder's row, as "file:line: what: why".
struct Violation {
  std::string file;
  int line;
  std::string include;
  std::string rule;
};

std::string Describe(const Violation& v) {
  return v.file + ":" + std::to_string(v.line) + ": #include " + v.include + ": " + v.rule;
}

bool StartsWith(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

const LayerRule* RuleFor(const std::string& file) {
  const LayerRule* best = nullptr;
  for (const LayerRule& r : Rules())
    if (StartsWith(file, r.folder) && (!best || r.folder.size() > best->folder.size())) best = &r;
  return best;
}

const PlatformLibrary* PlatformLibraryOf(const std::string& header) {
  for (const PlatformLibrary& lib : PlatformLibraries())
    for (std::string_view p : lib.prefixes)
      if (StartsWith(header, p)) return &lib;
  return nullptr;
}

std::string Join(const std::vector<std::string_view>& parts) {
  std::string s;
  for (std::string_view p : parts) s += (s.empty() ? "" : ", ") + std::string(p);
  return s;
}

// The repository path an include names, or empty when it is no file of the tree: first the
// top-level folders (the root is an include path), then the includer's folder and the other roots.
std::string ProjectPath(const fs::path& root, const std::string& file, const std::string& header,
                        bool quoted) {
  const std::string first = header.substr(0, header.find('/'));
  if (first != header && RuleFor(first + "/")) return header;
  if (!quoted) return {};
  std::vector<fs::path> bases = {fs::path(file).parent_path()};
  bases.insert(bases.end(), std::begin(kIncludeRoots), std::end(kIncludeRoots));
  for (const fs::path& base : bases) {
    const fs::path candidate = (base / header).lexically_normal();
    if (fs::is_regular_file(root / candidate)) return candidate.generic_string();
  }
  return {};
}

/// Every broken rule in `text`, the contents of `file` (a path relative to `root`).
std::vector<Violation> CheckFile(const fs::path& root, const std::string& file,
                                 const std::string& text) {
  static const std::regex kInclude(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
  std::vector<Violation> found;
  const LayerRule* rule = RuleFor(file);
  std::istringstream lines(text);
  std::string line;
  for (int number = 1; std::getline(lines, line); ++number) {
    std::smatch m;
    if (!std::regex_search(line, m, kInclude)) continue;
    const bool quoted = m[1] == "\"";
    const std::string header = m[2];
    const std::string shown = quoted ? "\"" + header + "\"" : "<" + header + ">";
    auto report = [&](std::string why) { found.push_back({file, number, shown, std::move(why)}); };
    if (!rule) {
      report("no row of the layer table covers this folder; add one");
      break;
    }
    if (const PlatformLibrary* lib = PlatformLibraryOf(header)) {
      if (!(rule->platform & lib->bit)) report(std::string(lib->name) + " is for engine/ only");
      continue;
    }
    if (std::find(std::begin(kGeneratedHeaders), std::end(kGeneratedHeaders), header) !=
        std::end(kGeneratedHeaders))
      continue;
    const std::string target = ProjectPath(root, file, header, quoted);
    if (target.empty()) {
      if (quoted) report("names no file of the tree; use <...> for the system's headers");
      continue;
    }
    const bool allowed = std::any_of(rule->project.begin(), rule->project.end(),
                                     [&](std::string_view f) { return StartsWith(target, f); });
    if (!allowed) report(std::string(rule->folder) + " may include only " + Join(rule->project));
  }
  return found;
}

bool IsSource(const fs::path& p) {
  static const std::vector<std::string> kExtensions = {".h", ".hpp", ".inl", ".c", ".cc", ".cpp"};
  return std::find(kExtensions.begin(), kExtensions.end(), p.extension().string()) !=
         kExtensions.end();
}

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct TreeScan {
  std::vector<std::string> files;
  std::vector<Violation> violations;
};

/// Scans every C and C++ source and header under `root`.
TreeScan CheckTree(const fs::path& root) {
  TreeScan scan;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
       ++it) {
    const std::string name = it->path().filename().string();
    if (it->is_directory() && std::find(std::begin(kSkippedFolders), std::end(kSkippedFolders),
                                        name) != std::end(kSkippedFolders)) {
      it.disable_recursion_pending();
      continue;
    }
    if (!it->is_regular_file() || !IsSource(it->path())) continue;
    const std::string file = fs::relative(it->path(), root).generic_string();
    scan.files.push_back(file);
    for (Violation& v : CheckFile(root, file, ReadAll(it->path())))
      scan.violations.push_back(std::move(v));
  }
  std::sort(scan.files.begin(), scan.files.end());
  return scan;
}

// [SECTION] Tests

TEST(LayerCheckTest, EveryIncludeInTheTreeKeepsToItsLayer) {
  const TreeScan scan = CheckTree(PAILTAP_SOURCE_DIR);
  // A scan that finds nothing to read would pass for the wrong reason.
  for (const char* known : {"engine/Renderer.cpp", "game/GameManager.h", "BaseService/"}) {
    SCOPED_TRACE(known);
    EXPECT_TRUE(std::any_of(scan.files.begin(), scan.files.end(),
                            [&](const std::string& f) { return StartsWith(f, known); }));
  }
  for (const Violation& v : scan.violations) ADD_FAILURE() << Describe(v);
}

struct LeakCase {
  const char* file;
  const char* include;
  const char* brokenRule;  // empty: allowed
};

// Each row writes one file into a scratch tree next to a few real-looking headers and scans it.
TEST(LayerCheckTest, ALeakIsReportedWithFileLineAndTheRuleBroken) {
  const LeakCase cases[] = {
      {"game/Leak.cpp", "<SDL2/SDL.h>", "SDL2 is for engine/ only"},
      {"game/Leak.cpp", "<SDL.h>", "SDL2 is for engine/ only"},
      {"game/Leak.h", "<box2d/box2d.h>", "Box2D is for engine/ only"},
      {"BaseService/Leak.h", "<sqlite3.h>", "SQLite is for engine/ only"},
      {"apps/pailtap/Leak.cpp", "<libavformat/avformat.h>", "FFmpeg is for engine/ only"},
      {"engine/Fine.cpp", "<SDL2/SDL.h>", ""},
      {"engine/Leak.cpp", "\"game/GameManager.h\"", "engine/ may include only engine/"},
      {"BaseService/Leak.h", "\"game/GameManager.h\"", "BaseService/ may include only"},
      {"BaseService/Leak.h", "\"ads_adapter/AdAdapter.h\"", "BaseService/ may include only"},
      {"MonetizationManager/Fine.h", "\"BaseService/Configuration/AppConfig.h\"", ""},
      {"MonetizationManager/Leak.h", "\"BaseService/Utils/Culture.h\"",
       "MonetizationManager/ may include only"},
      {"ads_adapter/Leak.cpp", "\"engine/Renderer.h\"", "ads_adapter/ may include only"},
      {"ads_adapter/desktop/Fine.cpp", "\"engine/Renderer.h\"", ""},
      {"ads_adapter/desktop/Leak.cpp", "<SDL.h>", "SDL2 is for engine/ only"},
      {"server/Leak.cpp", "\"game/GameManager.h\"", "server/ may include only"},
      {"server/Fine.cpp", "\"BaseService/Utils/Culture.h\"", ""},
      // an include relative to the includer's folder is judged by where it lands
      {"game/Fine.cpp", "\"GameManager.h\"", ""},
      {"BaseService/Utils/Leak.cpp", "\"../../game/GameManager.h\"",
       "BaseService/ may include only"},
      {"game/Leak.cpp", "\"Missing.h\"", "names no file of the tree"},
      {"tools/Leak.cpp", "<vector>", "no row of the layer table covers this folder"},
      {"fuzz/Fine.cpp", "\"game/GameManager.h\"", ""},
      {"fuzz/Leak.cpp", "<sqlite3.h>", "SQLite is for engine/ only"},
  };
  pailtap::test::TempDir tree("layer-check");
  fs::create_directories(tree / "game");
  std::ofstream(tree / "game/GameManager.h") << "#pragma once\n";
  for (const LeakCase& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " including " + c.include);
    const std::string text = std::string("// purpose\n#include ") + c.include + "\n";
    const std::vector<Violation> found = CheckFile(tree.path(), c.file, text);
    if (*c.brokenRule == '\0') {
      EXPECT_TRUE(found.empty()) << (found.empty() ? "" : Describe(found.front()));
      continue;
    }
    ASSERT_EQ(found.size(), 1u);
    const std::string shown = Describe(found.front());
    EXPECT_TRUE(StartsWith(shown, std::string(c.file) + ":2: #include " + c.include)) << shown;
    EXPECT_NE(shown.find(c.brokenRule), std::string::npos) << shown;
  }
}

TEST(LayerCheckTest, TheTreeScanFindsALeakInAHeaderAndSkipsTheBuildFolder) {
  pailtap::test::TempDir tree("layer-check-tree");
  fs::create_directories(tree / "game/persistence");
  fs::create_directories(tree / "build/default/game");
  std::ofstream(tree / "game/persistence/Store.h") << "#pragma once\n#include <vector>\n"
                                                   << "  #  include <sqlite3.h>\n";
  std::ofstream(tree / "build/default/game/Generated.h") << "#include <SDL.h>\n";
  const TreeScan scan = CheckTree(tree.path());
  ASSERT_EQ(scan.files, std::vector<std::string>{"game/persistence/Store.h"});
  ASSERT_EQ(scan.violations.size(), 1u);
  EXPECT_EQ(Describe(scan.violations.front()),
            "game/persistence/Store.h:3: #include <sqlite3.h>: SQLite is for engine/ only");
}

}  // namespace
