// The outcome every service response starts with: the status enumeration and the response base
// record.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "BaseService/WebServices/soap/RecordCodec.h"
#include "BaseService/WebServices/soap/XmlNamespaces.h"

namespace BaseService::WebServices {

/// Outcome of a service call, the `Status` of every response. Both services declare the same type,
/// so one serves.
enum class EnumsServiceStatus : std::int32_t { OK = 0, ERR = 1, LOGIN_FAILED = 2 };

template <>
struct EnumMeta<EnumsServiceStatus> {
  static constexpr std::string_view kXmlTypeName = "Enums.ServiceStatus";
  static constexpr std::string_view kNamespace = Xmlns::kServiceHelpers;
  static constexpr std::array<EnumName<EnumsServiceStatus>, 3> kMembers{{
      {EnumsServiceStatus::OK, "OK"},
      {EnumsServiceStatus::ERR, "ERR"},
      {EnumsServiceStatus::LOGIN_FAILED, "LOGIN_FAILED"},
  }};
};

/// Base of the responses of both services; a missing "Status" reads as OK with StatusSpecified
/// false.
struct BaseResponse {
  std::optional<std::string> Message;
  EnumsServiceStatus Status = EnumsServiceStatus::OK;
  bool StatusSpecified = false;
  bool operator==(const BaseResponse&) const = default;
};

template <>
struct RecordMeta<BaseResponse> {
  using R = BaseResponse;
  using Base = NoBase;
  static constexpr std::string_view kName = "BaseResponse";
  static constexpr std::string_view kNamespace = Xmlns::kBusinessObject;
  static constexpr auto kMembers = std::tuple{
      Nillable("Message", &R::Message),
      Flagged("Status", &R::Status, &R::StatusSpecified),
  };
};

}  // namespace BaseService::WebServices
