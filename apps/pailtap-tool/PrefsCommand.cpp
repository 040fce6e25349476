// `prefs …`: read, write and inspect the game's enciphered preference store from the shell.
// Cipher password and salt follow PAILTAP_PREFS_PASSWORD / PAILTAP_PREFS_SALT, like the game.
#include <algorithm>
#include <iostream>
#include <memory>
#include <string>

#include "BaseService/Utils/Culture.h"
#include "apps/pailtap-tool/ToolCommands.h"
#include "engine/Paths.h"
#include "engine/PreferenceStore.h"
#include "game/persistence/EncryptedPrefs.h"
#include "game/persistence/PrefsCipher.h"

namespace {

using game::EncryptedPrefs;
using Entries = std::vector<std::pair<std::string, std::string>>;

struct PrefsArgs {
  std::string key;
  std::string value;
  bool raw = false;
};

// One entry a line: tabs, line breaks and backslashes inside keys or values are escaped so a
// line always splits into exactly one key and one value.
std::string Escape(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += c;
    }
  }
  return out;
}

void PrintSorted(Entries entries) {
  std::sort(entries.begin(), entries.end());
  for (const auto& [k, v] : entries) std::cout << Escape(k) << '\t' << Escape(v) << '\n';
}

// Opens the store the game would use; false (with a message) when it can only live in memory,
// because then nothing the command does would reach the player's data.
bool OpenStore(const ToolContext& ctx) {
  BaseService::Utils::Culture::SetCurrent("");
  if (!ctx.dataDir.empty()) engine::Paths::SetDataDir(ctx.dataDir);
  // A brief holder: another tool run waits for this one instead of being turned away.
  engine::PreferenceStore::Open(engine::PreferenceStore::DefaultFile(), engine::StoreUse::Brief);
  if (!engine::PreferenceStore::IsPersistent()) {
    std::cerr << "prefs: cannot use the store at "
              << engine::PreferenceStore::DefaultFile().string() << ": "
              << engine::PreferenceStore::Problem() << "\n";
    engine::PreferenceStore::Close();
    return false;
  }
  return true;
}

// Exit statuses, the same for every prefs command (listed in `prefs --help`).
constexpr int kExitNoEntry = 1;
constexpr int kExitStoreUnusable = 2;
constexpr int kExitNotStored = 3;
constexpr int kExitRefused = 4;

// Text that is not UTF-8 would be mended before enciphering, so two keys would meet in one entry.
bool CheckText(const char* what, const std::string& text) {
  if (game::PrefsCipher::IsValidUtf8(text)) return true;
  std::cerr << "prefs: " << what << " is not valid UTF-8 text; nothing was done\n";
  return false;
}

template <typename Fn>
void Run(ToolContext& ctx, Fn&& command) {
  if (auto problem = EncryptedPrefs::ConfiguredSecretsProblem()) {
    std::cerr << "prefs: " << *problem << "\n";
    ctx.exitCode = kExitRefused;
    return;
  }
  if (!OpenStore(ctx)) {
    ctx.exitCode = kExitStoreUnusable;
    return;
  }
  ctx.exitCode = command();
  // A change the store could only keep in memory dies with this process, so it is a failure.
  if (engine::PreferenceStore::UnsavedCount() != 0) {
    std::cerr << "prefs: the change did not reach the store at "
              << engine::PreferenceStore::DefaultFile().string() << "; nothing was changed\n";
    ctx.exitCode = kExitNotStored;
  }
  engine::PreferenceStore::Close();  // folds the log into the file and frees the lock for the game
}

}  // namespace

void RegisterPrefsCommands(CLI::App& app, ToolContext& ctx) {
  CLI::App* prefs = app.add_subcommand("prefs", "the enciphered preference store");
  prefs->require_subcommand(1);
  prefs->footer(
      "Exit status: 0 done; 1 no entry under KEY (get); 2 the store is busy or unusable (held by "
      "a running game, or its folder cannot be written); 3 a change did not reach the disk (for "
      "example the disk is full), so nothing was stored; 4 refused: a KEY or VALUE that is not "
      "valid "
      "UTF-8, or cipher settings that would leave the entries readable (an empty "
      "PAILTAP_PREFS_PASSWORD, a PAILTAP_PREFS_SALT under 8 bytes).");
  auto args = std::make_shared<PrefsArgs>();

  CLI::App* set = prefs->add_subcommand("set", "store VALUE under KEY, both enciphered");
  set->add_option("KEY", args->key)->required();
  set->add_option("VALUE", args->value)->required();
  set->callback([&ctx, args] {
    if (!CheckText("KEY", args->key) || !CheckText("VALUE", args->value)) {
      ctx.exitCode = kExitRefused;
      return;
    }
    Run(ctx, [&] {
      EncryptedPrefs::SetString(args->key, args->value);
      return 0;
    });
  });

  CLI::App* get =
      prefs->add_subcommand("get",
                            "print the value under KEY (exit 1 when there is none, 2 when "
                            "the store is busy or unusable)");
  get->add_option("KEY", args->key)->required();
  get->callback([&ctx, args] {
    if (!CheckText("KEY", args->key)) {
      ctx.exitCode = kExitRefused;
      return;
    }
    Run(ctx, [&] {
      if (!EncryptedPrefs::HasKey(args->key)) {
        std::cerr << "prefs get: no entry for " << args->key << "\n";
        return kExitNoEntry;
      }
      std::cout << EncryptedPrefs::GetString(args->key) << "\n";
      return 0;
    });
  });

  CLI::App* del = prefs->add_subcommand("delete", "remove the entry under KEY");
  del->add_option("KEY", args->key)->required();
  del->callback([&ctx, args] {
    if (!CheckText("KEY", args->key)) {
      ctx.exitCode = kExitRefused;
      return;
    }
    Run(ctx, [&] {
      EncryptedPrefs::DeleteKey(args->key);
      return 0;
    });
  });

  CLI::App* dump = prefs->add_subcommand(
      "dump",
      "print every entry deciphered as KEY<TAB>VALUE, sorted by key (\\t \\n \\r \\\\ escaped)");
  dump->add_flag("--raw", args->raw,
                 "print the stored, enciphered pairs as the platform store holds them");
  dump->callback([&ctx, args] {
    Run(ctx, [&] {
      PrintSorted(args->raw ? engine::PreferenceStore::Entries() : EncryptedPrefs::Dump());
      return 0;
    });
  });

  CLI::App* setRaw = prefs->add_subcommand(
      "set-raw", "write STOREDVALUE under STOREDKEY as-is, without enciphering");
  setRaw->add_option("STOREDKEY", args->key)->required();
  setRaw->add_option("STOREDVALUE", args->value)->required();
  setRaw->callback([&ctx, args] {
    Run(ctx, [&] {
      engine::PreferenceStore::SetString(args->key, args->value);
      return 0;
    });
  });
}
