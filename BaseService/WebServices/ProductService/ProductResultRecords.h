// The records of the score service: requests, ranked rows, parameter lists and the responses that
// carry them.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "BaseService/WebServices/soap/BaseResponse.h"
#include "BaseService/WebServices/soap/RecordCodec.h"
#include "BaseService/WebServices/soap/XmlNamespaces.h"

namespace BaseService::WebServices {

/// Best rows of one client for a product.
struct TopResultsForProductAndClientRequest {
  // Unset and empty are two different values here: a record whose Cid is unset does not equal one
  // whose Cid is "".
  std::optional<std::string> Cid;
  std::optional<std::string> Pid;
  std::int32_t Top = 0;
  // Tells whether Top counts as given. Nothing in the record keeps the two in step, so a caller
  // that wants Top = 10 sets both fields.
  bool TopSpecified = false;
  // Compares the flag as well: Top = 0 with TopSpecified true differs from a fresh record, where
  // the flag is false.
  bool operator==(const TopResultsForProductAndClientRequest&) const = default;
};

// Describes the record to the codec through pointers to its members. A specialization must be
// declared before the first code that would instantiate RecordMeta for the type, so it follows
// directly after its struct.
template <>
struct RecordMeta<TopResultsForProductAndClientRequest> {
  using R = TopResultsForProductAndClientRequest;
  using Base = NoBase;
  // Held as text, so renaming the C++ struct leaves the name in the XML unchanged.
  static constexpr std::string_view kName = "TopResultsForProductAndClientRequest";
  static constexpr std::string_view kNamespace = Xmlns::kBusinessObjectProductResult;
  // The rows are alphabetical, as in the other tables of this header. A new field needs a row here
  // too: operator== picks it up by itself, this table does not.
  static constexpr auto kMembers = std::tuple{
      Nillable("Cid", &R::Cid),
      Nillable("Pid", &R::Pid),
      Flagged("Top", &R::Top, &R::TopSpecified),
  };
};

/// Best rows of a product.
struct TopResultsForProductRequest {
  std::optional<std::string> Pid;
  std::int32_t Top = 0;
  bool TopSpecified = false;
  bool operator==(const TopResultsForProductRequest&) const = default;
};

// Two operations send this record, the plain top query and its NotGroupped variant; the operation
// name tells them apart, not the record.
template <>
struct RecordMeta<TopResultsForProductRequest> {
  using R = TopResultsForProductRequest;
  using Base = NoBase;
  static constexpr std::string_view kName = "TopResultsForProductRequest";
  static constexpr std::string_view kNamespace = Xmlns::kBusinessObjectProductResult;
  static constexpr auto kMembers = std::tuple{
      Nillable("Pid", &R::Pid),
      Flagged("Top", &R::Top, &R::TopSpecified),
  };
};

/// Ranks From through Top (inclusive, counting from 1) of a product.
struct PagedResultsForProductRequest {
  // From and Top are both ranks, not a start and a count: From = 11 with Top = 20 covers 20 - 11 +
  // 1 = 10 rows, and the page after it is 21 to 30.
  std::int32_t From = 0;
  // Independent of TopSpecified, so a full range needs both flags set.
  bool FromSpecified = false;
  std::optional<std::string> Pid;
  std::int32_t Top = 0;
  bool TopSpecified = false;
  bool operator==(const PagedResultsForProductRequest&) const = default;
};

template <>
struct RecordMeta<PagedResultsForProductRequest> {
  using R = PagedResultsForProductRequest;
  using Base = NoBase;
  static constexpr std::string_view kName = "PagedResultsForProductRequest";
  static constexpr std::string_view kNamespace = Xmlns::kBusinessObjectProductResult;
  static constexpr auto kMembers = std::tuple{
      Flagged("From", &R::From, &R::FromSpecified),
      Nillable("Pid", &R::Pid),
      Flagged("Top", &R::Top, &R::TopSpecified),
  };
};

/// Game and client parameters of a client for a product.
struct SettingsForProductAndClientRequest {
  // The two texts need no flag beside them, because an empty optional already says that no value
  // is given.
  std::optional<std::string> Cid;
  std::optional<std::string> Pid;
  bool operator==(const SettingsForProductAndClientRequest&) const = default;
};

template <>
struct RecordMeta<SettingsForProductAndClientRequest> {
  using R = SettingsForProductAndClientRequest;
  using Base = NoBase;
  static constexpr std::string_view kName = "SettingsForProductAndClientRequest";
  static constexpr std::string_view kNamespace = Xmlns::kBusinessObjectProductResult;
  static constexpr auto kMembers = std::tuple{
      Nillable("Cid", &R::Cid),
      Nillable("Pid", &R::Pid),
  };
};

/// One finished game to store.
struct SaveResultRequest {
  std::optional<std::string> Cid;
  std::optional<std::string> CidE;
  // A DateTime member always holds some value, so the flag after it has to say whether that value
  // is meant. The Decimal and integer fields below work the same way.
  DateTime DateEnd;
  bool DateEndSpecified = false;
  DateTime DateStart;
  bool DateStartSpecified = false;
  std::optional<std::string> DeviceDescription;
  std::int32_t DeviceType = 0;
  bool DeviceTypeSpecified = false;
  std::optional<std::string> Did;
  Decimal Duration;
  bool DurationSpecified = false;
  std::optional<std::string> NickName;
  std::optional<std::string> Pid;
  Decimal Result;
  bool ResultSpecified = false;
  // An upload is answered with ranking rows, hence a row limit in a record that otherwise
  // describes one game.
  std::int32_t Top = 0;
  bool TopSpecified = false;
  // Needs operator== on DateTime and Decimal. If either lost it, this one would become deleted
  // without an error until something compares two records.
  bool operator==(const SaveResultRequest&) const = default;
};

template <>
struct RecordMeta<SaveResultRequest> {
  using R = SaveResultRequest;
  using Base = NoBase;
  static constexpr std::string_view kName = "SaveResultRequest";
  static constexpr std::string_view kNamespace = Xmlns::kBusinessObjectProductResult;
  // Eighteen fields make twelve rows: six optional texts, and six values that share a row with
  // their flag. All flags are bool, so pairing a value with another value's flag would still
  // compile.
  static constexpr auto kMembers = std::tuple{
      Nillable("Cid", &R::Cid),
      Nillable("CidE", &R::CidE),
      Flagged("DateEnd", &R::DateEnd, &R::DateEndSpecified),
      Flagged("DateStart", &R::DateStart, &R::DateStartSpecified),
      Nillable("DeviceDescription", &R::DeviceDescription),
      Flagged("DeviceType", &R::DeviceType, &R::DeviceTypeSpecified),
      Nillable("Did", &R::Did),
      Flagged("Duration", &R::Duration, &R::DurationSpecified),
      Nillable("NickName", &R::NickName),
      Nillable("Pid", &R::Pid),
      Flagged("Result", &R::Result, &R::ResultSpecified),
      Flagged("Top", &R::Top, &R::TopSpecified),
  };
};

/// One row of the ranking.
struct ProductResultExport {
  std::optional<std::string> Cid;
  std::optional<std::string> Country;
  DateTime DateCreated;
  bool DateCreatedSpecified = false;
  Decimal Duration;
  bool DurationSpecified = false;
  std::optional<std::string> NickName;
  Decimal Result;
  bool ResultSpecified = false;
  // 64 bits wide, unlike the 32-bit From and Top of the requests; narrowing it to compare with
  // them could lose digits.
  std::int64_t RowNum = 0;
  bool RowNumSpecified = false;
  bool operator==(const ProductResultExport&) const = default;
};

template <>
struct RecordMeta<ProductResultExport> {
  using R = ProductResultExport;
  using Base = NoBase;
  static constexpr std::string_view kName = "ProductResultExport";
  // Differs from the namespace constant of the responses that carry these rows, which is why their
  // ArrayOf rows name it explicitly.
  static constexpr std::string_view kNamespace = Xmlns::kProductResultExport;
  static constexpr auto kMembers = std::tuple{
      Nillable("Cid", &R::Cid),
      Nillable("Country", &R::Country),
      Flagged("DateCreated", &R::DateCreated, &R::DateCreatedSpecified),
      Flagged("Duration", &R::Duration, &R::DurationSpecified),
      Nillable("NickName", &R::NickName),
      Flagged("Result", &R::Result, &R::ResultSpecified),
      Flagged("RowNum", &R::RowNum, &R::RowNumSpecified),
  };
};

/// Rows of a paged ranking.
struct TopResultsForProductResponse : BaseResponse {
  // Has three states: no list, an empty list, and rows. Test for a value before reading;
  // operator== keeps the first two apart.
  std::optional<std::vector<ProductResultExport>> Data;
  // Compares the BaseResponse part first, then Data.
  bool operator==(const TopResultsForProductResponse&) const = default;
};

// Base links to BaseResponse, so the inherited members are not repeated in kMembers.
template <>
struct RecordMeta<TopResultsForProductResponse> {
  using R = TopResultsForProductResponse;
  using Base = BaseResponse;
  static constexpr std::string_view kName = "TopResultsForProductResponse";
  static constexpr std::string_view kNamespace = Xmlns::kBusinessObjectProductResult;
  // The item name and namespace repeat those in RecordMeta<ProductResultExport>; change them
  // together.
  static constexpr auto kMembers = std::tuple{
      ArrayOf("Data", &R::Data, "ProductResultExport", Xmlns::kProductResultExport),
  };
};

/// Rows of a top-results query; also the answer to an upload.
struct TopResultsForProductAndClientResponse : BaseResponse {
  // Holds the same kind of list as the paged response, but under another XML name, so the two
  // types are not interchangeable. Queries without a client are answered with this one too.
  std::optional<std::vector<ProductResultExport>> Data;
  bool operator==(const TopResultsForProductAndClientResponse&) const = default;
};

template <>
struct RecordMeta<TopResultsForProductAndClientResponse> {
  using R = TopResultsForProductAndClientResponse;
  using Base = BaseResponse;
  static constexpr std::string_view kName = "TopResultsForProductAndClientResponse";
  static constexpr std::string_view kNamespace = Xmlns::kBusinessObjectProductResult;
  static constexpr auto kMembers = std::tuple{
      ArrayOf("Data", &R::Data, "ProductResultExport", Xmlns::kProductResultExport),
  };
};

/// One named parameter.
struct BaseParamMinimalExport {
  std::optional<std::string> ParamName;
  // Text whatever the parameter means: the reader converts it and must handle an unset value.
  std::optional<std::string> ParamValue;
  bool operator==(const BaseParamMinimalExport&) const = default;
};

template <>
struct RecordMeta<BaseParamMinimalExport> {
  using R = BaseParamMinimalExport;
  using Base = NoBase;
  static constexpr std::string_view kName = "BaseParamMinimalExport";
  static constexpr std::string_view kNamespace = Xmlns::kParamExport;
  static constexpr auto kMembers = std::tuple{
      Nillable("ParamName", &R::ParamName),
      Nillable("ParamValue", &R::ParamValue),
  };
};

/// Client and game parameters; no status.
struct SettingsForProductAndClientResponse {
  // The lists are independent, so one may be missing while the other has entries. A vector keeps
  // order and duplicates, so a name can occur twice.
  std::optional<std::vector<BaseParamMinimalExport>> ClientParams;
  std::optional<std::vector<BaseParamMinimalExport>> GameParams;
  bool operator==(const SettingsForProductAndClientResponse&) const = default;
};

// NoBase here, unlike the two ranking responses: there are no inherited status members to check
// after a call.
template <>
struct RecordMeta<SettingsForProductAndClientResponse> {
  using R = SettingsForProductAndClientResponse;
  using Base = NoBase;
  static constexpr std::string_view kName = "SettingsForProductAndClientResponse";
  static constexpr std::string_view kNamespace = Xmlns::kBusinessObjectProductResult;
  // Both lists have the same item type, so swapping the two member pointers would compile and
  // exchange client and game parameters.
  static constexpr auto kMembers = std::tuple{
      ArrayOf("ClientParams", &R::ClientParams, "BaseParamMinimalExport", Xmlns::kParamExport),
      ArrayOf("GameParams", &R::GameParams, "BaseParamMinimalExport", Xmlns::kParamExport),
  };
};

}  // namespace BaseService::WebServices
