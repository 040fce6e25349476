// The records of the client service: the authenticated requests and the responses, with their
// key/value items.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "BaseService/WebServices/ClientServices/ClientDataRecords.h"
#include "BaseService/WebServices/soap/BaseResponse.h"
#include "BaseService/WebServices/soap/RecordCodec.h"
#include "BaseService/WebServices/soap/XmlNamespaces.h"

namespace BaseService::WebServices {

/// Base of every client-service request: the account's user name and the MD5 text of its password.
struct AuthObject {
  // Positional initialisation takes the hash first and the user name second. Both fields have the
  // same type, so AuthObject{name, hash} compiles and silently swaps them. Nothing here computes
  // the hash; whoever fills the record supplies it.
  std::optional<std::string> PasswordHash;
  // An unset name and an empty one are different values: std::nullopt does not compare equal to a
  // string of length zero.
  std::optional<std::string> UserName;
  bool operator==(const AuthObject&) const = default;
};

// Struct and table are kept in step by hand. A field added to AuthObject without an entry in
// kMembers still compiles and takes part in ==, but the table does not know it. The request tables
// below reach these entries through their Base.
template <>
struct RecordMeta<AuthObject> {
  using R = AuthObject;
  using Base = NoBase;
  static constexpr std::string_view kName = "AuthObject";
  static constexpr std::string_view kNamespace = Xmlns::kBusinessObject;
  // The string names the member and the pointer finds the C++ field. Only this pairing joins them,
  // so renaming the field leaves the string as it was.
  static constexpr auto kMembers = std::tuple{
      Nillable("PasswordHash", &R::PasswordHash),
      Nillable("UserName", &R::UserName),
  };
};

/// Table of a request that adds nothing to AuthObject.
template <class T>
struct AuthRequestMeta {
  using Base = AuthObject;
  static constexpr std::string_view kNamespace = Xmlns::kBusinessObject;
  // Empty because the user name and hash are already listed in the table of AuthObject, reached
  // through Base. A request that gains a field of its own must declare its own kMembers in its
  // RecordMeta, which hides this one; otherwise the field is left out with no compile error.
  static constexpr std::tuple<> kMembers{};
};

/// Request of GetClientDetail and GetClientContactInfo.
struct ClientDetailRequest : AuthObject {
  // The defaulted comparison includes the AuthObject base, so two requests are equal when hash and
  // user name both match.
  bool operator==(const ClientDetailRequest&) const = default;
};

// Supplies just the name; Base, kNamespace and kMembers are inherited from AuthRequestMeta.
template <>
struct RecordMeta<ClientDetailRequest> : AuthRequestMeta<ClientDetailRequest> {
  static constexpr std::string_view kName = "ClientDetailRequest";
};

/// Request of GetClientFullDetail.
struct ClientFullDetailRequest : AuthObject {
  bool operator==(const ClientFullDetailRequest&) const = default;
};

// A specialisation must be declared before anything instantiates RecordMeta for its type, so keep
// it right behind its struct.
template <>
struct RecordMeta<ClientFullDetailRequest> : AuthRequestMeta<ClientFullDetailRequest> {
  static constexpr std::string_view kName = "ClientFullDetailRequest";
};

/// Request of GetClientProductRevenueBaseStats.
struct ClientProductRevenueBaseStatsRequest : AuthObject {
  bool operator==(const ClientProductRevenueBaseStatsRequest&) const = default;
};

template <>
struct RecordMeta<ClientProductRevenueBaseStatsRequest>
    : AuthRequestMeta<ClientProductRevenueBaseStatsRequest> {
  static constexpr std::string_view kName = "ClientProductRevenueBaseStatsRequest";
};

/// Request of GetCountries.
struct CountriesRequest : AuthObject {
  // The request structs hold the same two fields but are unrelated types, so a CountriesRequest
  // cannot be passed where a ClientDetailRequest is expected.
  bool operator==(const CountriesRequest&) const = default;
};

template <>
struct RecordMeta<CountriesRequest> : AuthRequestMeta<CountriesRequest> {
  static constexpr std::string_view kName = "CountriesRequest";
};

/// Request of GetListOfClientGroups.
struct ClientGroupsRequest : AuthObject {
  bool operator==(const ClientGroupsRequest&) const = default;
};

template <>
struct RecordMeta<ClientGroupsRequest> : AuthRequestMeta<ClientGroupsRequest> {
  static constexpr std::string_view kName = "ClientGroupsRequest";
};

/// A text key with a text value (client groups).
struct ArrayOfKeyValueOfstringstringKeyValueOfstringstring {
  // The key is optional too, so a pair can exist without one; test it before dereferencing.
  std::optional<std::string> Key;
  std::optional<std::string> Value;
  bool operator==(const ArrayOfKeyValueOfstringstringKeyValueOfstringstring&) const = default;
};

template <>
struct RecordMeta<ArrayOfKeyValueOfstringstringKeyValueOfstringstring> {
  using R = ArrayOfKeyValueOfstringstringKeyValueOfstringstring;
  using Base = NoBase;
  // This is the name of the record type. Inside a ClientGroupsResponse the items go by the shorter
  // "KeyValueOfstringstring", which the ArrayOf entry there supplies.
  static constexpr std::string_view kName = "ArrayOfKeyValueOfstringstringKeyValueOfstringstring";
  static constexpr std::string_view kNamespace = Xmlns::kSerializationArrays;
  static constexpr auto kMembers = std::tuple{
      Nillable("Key", &R::Key),
      Nillable("Value", &R::Value),
  };
};

/// A day with an amount (mining history); both always written.
struct ArrayOfKeyValueOfdateTimedecimalKeyValueOfdateTimedecimal {
  // A plain value has no state for "missing", so a Key left at its default cannot be told from one
  // that was set to the same value.
  DateTime Key;
  Decimal Value;
  bool operator==(const ArrayOfKeyValueOfdateTimedecimalKeyValueOfdateTimedecimal&) const = default;
};

template <>
struct RecordMeta<ArrayOfKeyValueOfdateTimedecimalKeyValueOfdateTimedecimal> {
  using R = ArrayOfKeyValueOfdateTimedecimalKeyValueOfdateTimedecimal;
  using Base = NoBase;
  static constexpr std::string_view kName =
      "ArrayOfKeyValueOfdateTimedecimalKeyValueOfdateTimedecimal";
  static constexpr std::string_view kNamespace = Xmlns::kSerializationArrays;
  // Always fits the plain fields as Nillable fits the optionals above; if a field's type changes,
  // its entry must be reconsidered with it.
  static constexpr auto kMembers = std::tuple{
      Always("Key", &R::Key),
      Always("Value", &R::Value),
  };
};

/// Contact data of the account; ClientId is the client number the game keeps.
struct ClientContactInfoResponse : BaseResponse {
  std::int32_t ClientId = 0;
  // Tells whether ClientId holds a real number. A fresh record has ClientId 0 and false here,
  // which is not equal to a record with 0 and true. Assigning ClientId does not set the flag, so
  // code that fills the record must set both.
  bool ClientIdSpecified = false;
  std::optional<std::string> Country;
  std::optional<std::string> Email;
  std::optional<std::string> FirstName;
  std::optional<std::string> LastName;
  std::optional<std::string> Tel;
  bool operator==(const ClientContactInfoResponse&) const = default;
};

template <>
struct RecordMeta<ClientContactInfoResponse> {
  using R = ClientContactInfoResponse;
  using Base = BaseResponse;
  static constexpr std::string_view kName = "ClientContactInfoResponse";
  static constexpr std::string_view kNamespace = Xmlns::kBusinessObject;
  // Flagged takes the value and its flag together, so ClientIdSpecified has no name string of its
  // own.
  static constexpr auto kMembers = std::tuple{
      Flagged("ClientId", &R::ClientId, &R::ClientIdSpecified),
      Nillable("Country", &R::Country),
      Nillable("Email", &R::Email),
      Nillable("FirstName", &R::FirstName),
      Nillable("LastName", &R::LastName),
      Nillable("Tel", &R::Tel),
  };
};

/// The client record.
struct ClientDetailResponse : BaseResponse {
  // A caller has two things to check: the optional returned by GetClientDetail, and then whether
  // this field holds a record.
  Box<ClientsExport> Data;
  bool operator==(const ClientDetailResponse&) const = default;
};

template <>
struct RecordMeta<ClientDetailResponse> {
  using R = ClientDetailResponse;
  using Base = BaseResponse;
  static constexpr std::string_view kName = "ClientDetailResponse";
  static constexpr std::string_view kNamespace = Xmlns::kBusinessObject;
  static constexpr auto kMembers = std::tuple{Nillable("Data", &R::Data)};
};

/// The extended client record.
struct ClientFullDetailResponse : BaseResponse {
  Box<ClientsFullDetailExport> Data;
  bool operator==(const ClientFullDetailResponse&) const = default;
};

template <>
struct RecordMeta<ClientFullDetailResponse> {
  using R = ClientFullDetailResponse;
  using Base = BaseResponse;
  static constexpr std::string_view kName = "ClientFullDetailResponse";
  static constexpr std::string_view kNamespace = Xmlns::kBusinessObject;
  static constexpr auto kMembers = std::tuple{Nillable("Data", &R::Data)};
};

/// The countries.
struct CountriesResponse : BaseResponse {
  // Three states are possible: no list at all, an empty list, and a list with items.
  std::optional<std::vector<CountryExport>> Data;
  bool operator==(const CountriesResponse&) const = default;
};

template <>
struct RecordMeta<CountriesResponse> {
  using R = CountriesResponse;
  using Base = BaseResponse;
  static constexpr std::string_view kName = "CountriesResponse";
  static constexpr std::string_view kNamespace = Xmlns::kBusinessObject;
  // The item name and namespace are given here because the items use kCountryExport while the
  // response itself uses kBusinessObject.
  static constexpr auto kMembers =
      std::tuple{ArrayOf("Data", &R::Data, "CountryExport", Xmlns::kCountryExport)};
};

/// The client groups as key/value pairs.
struct ClientGroupsResponse : BaseResponse {
  // A vector rather than a map: order is kept, nothing rejects a repeated key, and a lookup has to
  // scan. Equality depends on order, so groups A, B differ from B, A.
  std::optional<std::vector<ArrayOfKeyValueOfstringstringKeyValueOfstringstring>> Data;
  bool operator==(const ClientGroupsResponse&) const = default;
};

template <>
struct RecordMeta<ClientGroupsResponse> {
  using R = ClientGroupsResponse;
  using Base = BaseResponse;
  static constexpr std::string_view kName = "ClientGroupsResponse";
  static constexpr std::string_view kNamespace = Xmlns::kBusinessObject;
  static constexpr auto kMembers =
      std::tuple{ArrayOf("Data", &R::Data, "KeyValueOfstringstring", Xmlns::kSerializationArrays)};
};

/// Revenue figures of the account.
struct ClientProductRevenueBaseStatsResponse : BaseResponse {
  Decimal DisposibleBalance;
  bool DisposibleBalanceSpecified = false;
  // Needs no flag beside it, because the optional itself can express that the history is absent.
  std::optional<std::vector<ArrayOfKeyValueOfdateTimedecimalKeyValueOfdateTimedecimal>>
      Last30DaysMiningHistory;
  Decimal Revenue1Day;
  // Each amount has its own flag, so one figure can be present while another is not. With false
  // here, Revenue1Day should not be read as a day with zero revenue.
  bool Revenue1DaySpecified = false;
  Decimal Revenue7Days;
  bool Revenue7DaysSpecified = false;
  Decimal RevenueMonth;
  bool RevenueMonthSpecified = false;
  Decimal TotalRevenue;
  bool TotalRevenueSpecified = false;
  // Amounts are compared even when their flags are false, so two records with differing leftover
  // values in an unspecified figure are unequal.
  bool operator==(const ClientProductRevenueBaseStatsResponse&) const = default;
};

template <>
struct RecordMeta<ClientProductRevenueBaseStatsResponse> {
  using R = ClientProductRevenueBaseStatsResponse;
  using Base = BaseResponse;
  static constexpr std::string_view kName = "ClientProductRevenueBaseStatsResponse";
  static constexpr std::string_view kNamespace = Xmlns::kBusinessObject;
  // Value and flag are matched by hand. The amounts share one type and the flags another, so
  // pairing Revenue1Day with Revenue7DaysSpecified would compile.
  static constexpr auto kMembers = std::tuple{
      Flagged("DisposibleBalance", &R::DisposibleBalance, &R::DisposibleBalanceSpecified),
      ArrayOf("Last30DaysMiningHistory", &R::Last30DaysMiningHistory, "KeyValueOfdateTimedecimal",
              Xmlns::kSerializationArrays),
      Flagged("Revenue1Day", &R::Revenue1Day, &R::Revenue1DaySpecified),
      Flagged("Revenue7Days", &R::Revenue7Days, &R::Revenue7DaysSpecified),
      Flagged("RevenueMonth", &R::RevenueMonth, &R::RevenueMonthSpecified),
      Flagged("TotalRevenue", &R::TotalRevenue, &R::TotalRevenueSpecified),
  };
};

}  // namespace BaseService::WebServices
