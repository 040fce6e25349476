// Fills every member of any record through its member table, so one typed test can round-trip all
// records.
#pragma once
#include <string>
#include <type_traits>

#include "BaseService/WebServices/soap/RecordCodec.h"

namespace BaseService::WebServices::codectest {

/// Gives each member a distinct, non-default value: texts (some with markup characters and blanks),
/// values with their flags set, nullable ints alternately nil and set, nested records and two-item
/// arrays down to `maxDepth`.
class RecordFiller {
 public:
  explicit RecordFiller(int maxDepth = 3) : m_maxDepth(maxDepth) {}

  template <Record T>
  void Fill(T& record, int depth = 0) {
    ForEachMember<T>(
        [&](const auto& member, std::string_view) { FillMember(record, member, depth); });
  }

 private:
  template <class R, class M>
  void FillMember(R& record, const M& member, int depth) {
    using Field = typename M::FieldType;
    Field& value = record.*(member.field);
    const int n = ++m_counter;
    if constexpr (M::kKind == MemberKind::Nillable) {
      if constexpr (std::is_same_v<Field, std::optional<std::string>>) {
        value = Text(member.name, n);
      } else if (depth < m_maxDepth) {
        Fill(value.Emplace(), depth + 1);
      }
    } else if constexpr (M::kKind == MemberKind::Flagged) {
      record.*(member.flag) = true;
      if constexpr (std::is_same_v<Field, std::optional<std::int32_t>>) {
        if (n % 2 == 0)
          value =
              -n * 1000;  // odd ones stay nil: written as nil, read back as nil with the flag set
      } else {
        value = Value<Field>(n);
      }
    } else if constexpr (M::kKind == MemberKind::Always) {
      value = Value<Field>(n);
    } else {
      auto& items = value.emplace();  // at the depth limit: present but empty
      if (depth < m_maxDepth) {
        Fill(items.emplace_back(), depth + 1);
        Fill(items.emplace_back(), depth + 1);
      }
    }
  }

  static std::string Text(std::string_view name, int n) {
    switch (n % 4) {
      case 0:
        return std::string(name) + " <&> \"" + std::to_string(n) + "\"";
      case 1:
        return "  " + std::string(name) + " " + std::to_string(n) + "  ";
      case 2:
        return "";
      default:
        return "Mléko ☕ " + std::to_string(n);
    }
  }

  template <class T>
  static T Value(int n) {
    using Utils::DateTimeKind;
    if constexpr (std::is_same_v<T, bool>) {
      return n % 2 == 0;
    } else if constexpr (std::is_same_v<T, std::int32_t>) {
      return n % 3 == 0 ? -n : n * 1'000'003;
    } else if constexpr (std::is_same_v<T, std::int64_t>) {
      return 9'000'000'000'000LL + n;
    } else if constexpr (std::is_same_v<T, Decimal>) {
      return Decimal::FromScaled((n % 2 == 0 ? -1 : 1) * (n * 123457LL), n % 6);
    } else if constexpr (std::is_same_v<T, DateTime>) {
      const DateTimeKind kinds[] = {DateTimeKind::Local, DateTimeKind::Utc,
                                    DateTimeKind::Unspecified};
      const DateTimeKind kind = kinds[n % 3];
      return DateTime::FromParts(2000 + n % 30, 1 + n % 12, 1 + n % 28, n % 24, n % 60,
                                 (n * 7) % 60, n * 1234 % 10'000'000, kind,
                                 kind == DateTimeKind::Local ? (n % 2 == 0 ? 60 : -330) : 0);
    } else {
      const auto& members = EnumMeta<T>::kMembers;
      return members[static_cast<std::size_t>(n) % members.size()].value;
    }
  }

  int m_maxDepth;
  int m_counter = 0;
};

}  // namespace BaseService::WebServices::codectest
