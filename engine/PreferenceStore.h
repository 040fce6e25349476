// The per-application key-value preference store: one SQLite table, every change committed at once.
#pragma once
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

/// How long an opener means to hold the store, which decides what a second opener meets.
enum class StoreUse {
  Session,  ///< the game: holds the store for its whole run; others are refused while it runs
  Brief,    ///< a short run (the developer tool): others wait for it to finish
};

/// A persistent map from text keys to text values. Each change is committed before the call
/// returns, so a crash loses nothing already set. The process holds the file exclusively while the
/// store is open, so reads are served from a copy in memory. Calls are serialised internally.
class PreferenceFile {
 public:
  /// Opens (or creates) the store file. Never fails: a file that is not a usable database is moved
  /// aside and a fresh one started; a folder that cannot be written, or a store held by a running
  /// game, gives an in-memory store (Problem() says why). A store held by a brief run is waited
  /// for (up to kBriefWaitMs), so short runs queue behind one another.
  static std::unique_ptr<PreferenceFile> Open(const std::filesystem::path& file,
                                              StoreUse use = StoreUse::Session);
  /// Longest wait for a brief holder to let go, in milliseconds.
  static constexpr int kBriefWaitMs = 15000;
  /// A store that lives in memory only.
  static std::unique_ptr<PreferenceFile> OpenInMemory();
  ~PreferenceFile();
  PreferenceFile(const PreferenceFile&) = delete;
  PreferenceFile& operator=(const PreferenceFile&) = delete;

  /// Stores `value` under `key`, replacing an earlier one. False (and logged) when the write did
  /// not reach the file; the value is then kept in memory and written again at every later change
  /// and at Save(), until it gets through. Inside a batch true: the batch's commit reports.
  bool SetString(std::string_view key, std::string_view value);
  /// The value under `key`, or nullopt when there is none.
  std::optional<std::string> GetString(std::string_view key) const;
  /// Whether an entry exists under `key`.
  bool HasKey(std::string_view key) const;
  /// Removes the entry under `key`, if any. False when the write failed (retried like SetString).
  bool DeleteKey(std::string_view key);
  /// Removes every entry. False when the write failed (retried like SetString).
  bool DeleteAll();
  /// Writes again the changes that did not reach the file, then folds the write-ahead log into
  /// the main file. False while a change is still only in memory or the log could not be folded.
  bool Save();
  /// Starts a group of changes that reaches the file as one: the sets and deletions made until the
  /// matching CommitBatch() are kept in memory (reads see them at once) and then written in one
  /// transaction, so a crash leaves the file with all of them or with none. Batches nest; only the
  /// outermost commit writes.
  void BeginBatch();
  /// Ends the innermost batch; the outermost writes the group. False when the group reached memory
  /// only: it is then written again, still as one, at every later change and at Save().
  bool CommitBatch();
  /// Number of changed keys whose latest change has not reached the file yet (a batch still open
  /// included).
  size_t UnsavedCount() const;
  /// Every entry, in the order the keys were first written.
  std::vector<std::pair<std::string, std::string>> Entries() const;
  /// Number of changes (sets and deletions) committed since the store was opened.
  uint64_t WriteCount() const;
  /// False when the store fell back to memory (or was opened there).
  bool IsPersistent() const { return m_persistent; }
  /// The file behind the store; empty in memory.
  const std::filesystem::path& File() const { return m_file; }
  /// Why the store fell back to memory; empty when it did not.
  const std::string& Problem() const { return m_problem; }

  /// The prepared statements (defined with the implementation).
  struct Statements;

 private:
  PreferenceFile() = default;
  void Release();

  struct Slot {
    std::string value;
    uint64_t order;  // first-write order, as the table's rowid
  };
  bool LoadMirror();
  bool WriteKey(std::string_view key);
  bool WriteEverything();
  bool RetryUnsaved();
  bool Track(std::string_view key, bool written);
  bool WriteBatch();

  mutable std::mutex m_mutex;
  sqlite3* m_db = nullptr;
  std::unique_ptr<Statements> m_stmts;
  std::map<std::string, Slot, std::less<>> m_mirror;
  uint64_t m_nextOrder = 1;
  std::filesystem::path m_file;
  bool m_persistent = false;
  std::string m_problem;
  int m_lockFd = -1;  // the holder lock beside the file, held from open to close
  uint64_t m_writes = 0;
  // What the file does not have yet: keys whose latest change failed, and a failed DeleteAll
  // (after which only the whole mirror written anew makes the file true again).
  std::set<std::string, std::less<>> m_unsaved;
  bool m_unsavedAll = false;
  // The open batch: its depth and what it changed (a DeleteAll in it stands for every key).
  int m_batchDepth = 0;
  std::set<std::string, std::less<>> m_batchKeys;
  bool m_batchAll = false;
};

/// The application's preference store, reached from anywhere. Meant for the main thread, but a
/// call from another thread is serialised rather than corrupting anything.
class PreferenceStore {
 public:
  /// Stores `value` under `key`; false when it reached memory only (see PreferenceFile).
  static bool SetString(std::string_view key, std::string_view value);
  /// The value under `key`, or `defaultValue` when absent.
  static std::string GetString(std::string_view key, std::string_view defaultValue = "");
  /// The value under `key`, or nullopt when absent (one look-up where HasKey + GetString take two).
  static std::optional<std::string> Find(std::string_view key);
  /// Whether an entry exists under `key`.
  static bool HasKey(std::string_view key);
  /// Removes the entry under `key`, if any; false when the file still has it.
  static bool DeleteKey(std::string_view key);
  /// Removes every entry of the application; false when the file still has them.
  static bool DeleteAll();
  /// Asks the store to write pending changes to disk now; false while some are only in memory.
  static bool Save();
  /// Number of changed keys not yet on disk (0 when everything set has been stored).
  static size_t UnsavedCount();

  /// A group of changes that reaches the disk whole or not at all (PreferenceFile::BeginBatch):
  /// open from construction to Commit() or, failing that, to destruction.
  class Batch {
   public:
    /// Opens the group.
    Batch();
    /// Commits the group if Commit() was not called.
    ~Batch();
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;
    /// Writes the group now; false when it reached memory only (retried whole later).
    bool Commit();

   private:
    bool m_open = true;
  };

  /// Every stored entry, in the order the keys were first written.
  static std::vector<std::pair<std::string, std::string>> Entries();
  /// Changes committed since the store was opened.
  static uint64_t WriteCount();
  /// Whether the entries reach the disk (false after falling back to memory).
  static bool IsPersistent();

  /// Replaces the process-wide store with the one in `file` (tests, tools).
  static void Open(const std::filesystem::path& file, StoreUse use = StoreUse::Session);
  /// Why the store lives in memory only; empty when it reaches the disk.
  static std::string Problem();
  /// Replaces the process-wide store with an empty in-memory one.
  static void OpenInMemory();
  /// Closes the store; the next call opens DefaultFile() again.
  static void Close();
  /// The store file in the data folder.
  static std::filesystem::path DefaultFile();
};

}  // namespace engine
