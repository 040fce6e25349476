// Reading the five-row local high-score table through the enciphered store, with and without the
// derived-key cache: each row is a has-key test plus three reads, seven key derivations uncached.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "BaseService/Utils/Culture.h"
#include "engine/PreferenceStore.h"
#include "game/persistence/EncryptedPrefs.h"

using game::EncryptedPrefs;

namespace {

constexpr int kRows = 5;

// One store for the whole run, filled as the game would after five finished games.
struct Table {
  std::filesystem::path dir;
  Table() {
    char pattern[] = "/tmp/pailtap-bench-XXXXXX";
    dir = mkdtemp(pattern);
    engine::PreferenceStore::Open(dir / "prefs.sqlite3");
    BaseService::Utils::Culture::SetCurrent("en-US");
    EncryptedPrefs::Initialize("MilkingMeadow", "PailSalt2026");
    for (int i = 1; i <= kRows; ++i) {
      std::string row = "HighScore" + std::to_string(i);
      EncryptedPrefs::SetString(row + "name", "Player " + std::to_string(i));
      EncryptedPrefs::SetFloat(row + "score", 990.5f - 10 * i);
      EncryptedPrefs::SetString(row + "cid", "0123456789abcdef0123456789abcdef");
    }
  }
  ~Table() {
    engine::PreferenceStore::Close();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

Table& TheTable() {
  static Table table;
  return table;
}

// The local table's read: stop at the first row without a score, else take its three entries.
float ReadLocalTable() {
  float sum = 0;
  for (int i = 1; i <= kRows; ++i) {
    std::string row = "HighScore" + std::to_string(i);
    if (!EncryptedPrefs::HasKey(row + "score")) break;
    sum += EncryptedPrefs::GetFloat(row + "score");
    benchmark::DoNotOptimize(EncryptedPrefs::GetString(row + "name"));
    benchmark::DoNotOptimize(EncryptedPrefs::GetString(row + "cid"));
  }
  return sum;
}

void BM_ReadLocalTable(benchmark::State& state) {
  TheTable();
  bool cached = state.range(0) != 0;
  EncryptedPrefs::SetKeyCacheEnabled(cached);
  if (cached) ReadLocalTable();  // warm: the game has read or written something before
  for (auto _ : state) benchmark::DoNotOptimize(ReadLocalTable());
  state.SetLabel(cached ? "derived-key cache" : "derive every time");
  state.counters["rows"] = kRows;
  EncryptedPrefs::SetKeyCacheEnabled(true);
}
BENCHMARK(BM_ReadLocalTable)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
