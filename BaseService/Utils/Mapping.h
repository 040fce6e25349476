// Copying same-named members from one record to another, over the records' member tables.
#pragma once
#include <cstdint>
#include <string_view>
#include <type_traits>

#include "BaseService/WebServices/soap/RecordCodec.h"

namespace BaseService::Utils {

namespace mapping_detail {

// Whether a value of type From may be stored in a member of type To: the same type, or a
// widening of a signed integer (an int into a long), as the library's property copy allowed.
template <class From, class To>
inline constexpr bool kAssignable = std::is_same_v<From, To> ||
                                    (std::is_same_v<From, std::int32_t> &&
                                     std::is_same_v<To, std::int64_t>);

// The name of a member's presence flag property: the member's name followed by "Specified".
inline bool IsFlagName(std::string_view candidate, std::string_view memberName) {
  constexpr std::string_view kSuffix = "Specified";
  return candidate.size() == memberName.size() + kSuffix.size() &&
         candidate.starts_with(memberName) && candidate.ends_with(kSuffix);
}

template <class M>
constexpr bool kHasFlag = M::kKind == WebServices::MemberKind::Flagged;

}  // namespace mapping_detail

/// Property copy between records. A record's properties are its members in table order (base
/// members first), each flagged member followed by its presence flag, named as the member plus
/// "Specified". Records have no run-time type of their own: the static types' tables are used.
class Mapping {
 public:
  Mapping() = delete;

  /// For each property of the source, in order, the first destination property with the same
  /// name (ordinal) gets the source's value. A copy that cannot be made (the types differ beyond
  /// an int widening into a long) is skipped silently and the walk goes on. Nothing happens when
  /// either pointer is null. Records and arrays are copied by value.
  template <WebServices::Record TSource, WebServices::Record TDestination>
  static void MatchAndMap(const TSource* source, TDestination* destination) {
    if (source == nullptr || destination == nullptr) return;
    WebServices::ForEachMember<TSource>([&](const auto& from, std::string_view) {
      CopyValue(*source, from, *destination);
      if constexpr (mapping_detail::kHasFlag<std::remove_cvref_t<decltype(from)>>)
        CopyFlag(*source, from, *destination);
    });
  }

  /// A new, default-constructed T with the source's same-named properties copied into it.
  template <WebServices::Record T, WebServices::Record TSource>
  static T MapProperties(const TSource* source) {
    T result{};
    MatchAndMap(source, &result);
    return result;
  }

 private:
  // The first destination property named `name`: a member, or a flagged member's flag. Calls
  // onMember(member) or onFlag(member) for it, and nothing when there is none.
  template <class TDestination, class OnMember, class OnFlag>
  static void FindProperty(std::string_view name, OnMember&& onMember, OnFlag&& onFlag) {
    bool found = false;
    WebServices::ForEachMember<TDestination>([&](const auto& to, std::string_view) {
      if (found) return;
      if (to.name == name) {
        found = true;
        onMember(to);
        return;
      }
      if constexpr (mapping_detail::kHasFlag<std::remove_cvref_t<decltype(to)>>) {
        if (mapping_detail::IsFlagName(name, to.name)) {
          found = true;
          onFlag(to);
        }
      }
    });
  }

  template <class TSource, class M, class TDestination>
  static void CopyValue(const TSource& source, const M& from, TDestination& destination) {
    using From = typename M::FieldType;
    FindProperty<TDestination>(
        from.name,
        [&](const auto& to) {
          using To = typename std::remove_cvref_t<decltype(to)>::FieldType;
          if constexpr (mapping_detail::kAssignable<From, To>)
            destination.*(to.field) = source.*(from.field);
        },
        [&](const auto& to) {
          if constexpr (mapping_detail::kAssignable<From, bool>)
            destination.*(to.flag) = source.*(from.field);
        });
  }

  template <class TSource, class M, class TDestination>
  static void CopyFlag(const TSource& source, const M& from, TDestination& destination) {
    // The flag's own name, without building it: a destination member named exactly so, or the
    // flag of a destination member with the same base name.
    bool found = false;
    WebServices::ForEachMember<TDestination>([&](const auto& to, std::string_view) {
      if (found) return;
      using ToMember = std::remove_cvref_t<decltype(to)>;
      if (mapping_detail::IsFlagName(to.name, from.name)) {
        found = true;
        if constexpr (mapping_detail::kAssignable<bool, typename ToMember::FieldType>)
          destination.*(to.field) = source.*(from.flag);
        return;
      }
      if constexpr (mapping_detail::kHasFlag<ToMember>) {
        if (to.name == from.name) {
          found = true;
          destination.*(to.flag) = source.*(from.flag);
        }
      }
    });
  }
};

}  // namespace BaseService::Utils
