// An environment variable set or unset for one scope, for tests of settings read at call time.
#pragma once
#include <cstdlib>
#include <optional>
#include <string>

namespace pailtap::test {

/// Sets (or, with nullopt, unsets) an environment variable for a scope and restores the earlier
/// state.
class ScopedEnv {
 public:
  ScopedEnv(std::string name, std::optional<std::string> value) : m_name(std::move(name)) {
    if (const char* old = std::getenv(m_name.c_str())) m_previous = old;
    if (value)
      ::setenv(m_name.c_str(), value->c_str(), 1);
    else
      ::unsetenv(m_name.c_str());
  }
  ~ScopedEnv() {
    if (m_previous)
      ::setenv(m_name.c_str(), m_previous->c_str(), 1);
    else
      ::unsetenv(m_name.c_str());
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string m_name;
  std::optional<std::string> m_previous;
};

}  // namespace pailtap::test
