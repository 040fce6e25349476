// A fresh folder per test, removed afterwards, so concurrent test runs never share files.
#pragma once
#include <filesystem>
#include <string>

namespace pailtap::test {

/// A uniquely named folder under the system's temporary folder; deleted with everything in it.
class TempDir {
 public:
  /// Creates the folder; `tag` goes into its name to tell runs apart when one is left behind.
  explicit TempDir(const std::string& tag = "test");
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  /// The folder.
  const std::filesystem::path& path() const { return m_path; }
  /// A path inside the folder.
  std::filesystem::path operator/(const std::string& name) const { return m_path / name; }

 private:
  std::filesystem::path m_path;
};

}  // namespace pailtap::test
