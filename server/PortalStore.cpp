// Choosing a store from its name, and the sortable text of a result.
#include "server/PortalStore.h"

#include <filesystem>

#include "server/PostgresPortalStore.h"
#include "server/SqlitePortalStore.h"

namespace server {

std::string RankKey(const Decimal& value) {
  // 29 integer and 28 fraction digits hold every decimal there is; a negative number gets the
  // nines' complement of its digits under a lower first letter, so larger always sorts later.
  constexpr std::size_t kIntDigits = 29;
  constexpr std::size_t kFracDigits = Decimal::kMaxScale;
  const std::string text = value.ToString();
  std::string_view digits = text;
  const bool negative = !digits.empty() && digits.front() == '-';
  if (negative) digits.remove_prefix(1);
  const std::size_t point = digits.find('.');
  const std::string_view intPart = digits.substr(0, point);
  const std::string_view fracPart =
      point == std::string_view::npos ? std::string_view() : digits.substr(point + 1);
  std::string key;
  key.reserve(1 + kIntDigits + kFracDigits);
  key.push_back(negative ? 'N' : 'P');
  key.append(kIntDigits - std::min(kIntDigits, intPart.size()), '0');
  key.append(intPart.substr(0, kIntDigits));
  key.append(fracPart.substr(0, kFracDigits));
  key.append(kFracDigits - std::min(kFracDigits, fracPart.size()), '0');
  if (negative)
    for (std::size_t i = 1; i < key.size(); ++i) key[i] = static_cast<char>('9' - (key[i] - '0'));
  return key;
}

std::unique_ptr<PortalStore> OpenPortalStore(const std::string& database,
                                             const std::string& dataDir, int connections) {
  if (database.empty() || database == "sqlite") {
    std::error_code ec;
    std::filesystem::create_directories(dataDir, ec);
    return std::make_unique<SqlitePortalStore>(
        (std::filesystem::path(dataDir) / "portal.sqlite3").string(), connections);
  }
  if (database.rfind("sqlite:", 0) == 0)
    return std::make_unique<SqlitePortalStore>(database.substr(7), connections);
  if (database.rfind("postgresql://", 0) == 0 || database.rfind("postgres://", 0) == 0) {
    return std::make_unique<PostgresPortalStore>(database, connections);
  }
  throw StoreError("unknown database \"" + database +
                   "\": give sqlite, sqlite:PATH or postgresql://…");
}

}  // namespace server
