// The XML namespace URIs both services speak: SOAP, XML Schema instance, and the data-contract
// namespaces of the records.
#pragma once
#include <string_view>

namespace BaseService::WebServices::Xmlns {

/// SOAP 1.1 envelope.
inline constexpr std::string_view kSoapEnvelope = "http://schemas.xmlsoap.org/soap/envelope/";
/// XML Schema instance (the "nil" attribute).
inline constexpr std::string_view kXsi = "http://www.w3.org/2001/XMLSchema-instance";
/// The reserved "xml" prefix.
inline constexpr std::string_view kXml = "http://www.w3.org/XML/1998/namespace";
/// Home of the anonymous key/value item records.
inline constexpr std::string_view kSerializationArrays =
    "http://schemas.microsoft.com/2003/10/Serialization/Arrays";
/// Data-contract base; a record's namespace is this followed by its dotted server-side type
/// namespace.
inline constexpr std::string_view kDataContractBase = "http://schemas.datacontract.org/2004/07/";

// Data-contract namespaces of the records, spelled out so they can be compared without building
// strings.
inline constexpr std::string_view kBusinessObject =
    "http://schemas.datacontract.org/2004/07/WebAdmin.WebService.BussinessObject";
inline constexpr std::string_view kBusinessObjectProductResult =
    "http://schemas.datacontract.org/2004/07/WebAdmin.WebService.BussinessObject.ProductResult";
inline constexpr std::string_view kServiceHelpers =
    "http://schemas.datacontract.org/2004/07/WebAdmin.WebService.Helpers";
inline constexpr std::string_view kProductResultExport =
    "http://schemas.datacontract.org/2004/07/WebAdmin.DB.Models.ProductResult.Export";
inline constexpr std::string_view kParamExport =
    "http://schemas.datacontract.org/2004/07/WebAdmin.DB.Models.Param.Export";
inline constexpr std::string_view kClientsExport =
    "http://schemas.datacontract.org/2004/07/WebAdmin.DB.Models.Clients.Export";
inline constexpr std::string_view kCommonExport =
    "http://schemas.datacontract.org/2004/07/WebAdmin.DB.Models.Common.Export";
inline constexpr std::string_view kCountryExport =
    "http://schemas.datacontract.org/2004/07/WebAdmin.DB.Models.Country.Export";
inline constexpr std::string_view kCodeList =
    "http://schemas.datacontract.org/2004/07/WebAdmin.DB.Models.CodeList";
inline constexpr std::string_view kCodeListExport =
    "http://schemas.datacontract.org/2004/07/WebAdmin.DB.Models.CodeList.Export";
inline constexpr std::string_view kCoreHelpers =
    "http://schemas.datacontract.org/2004/07/Core.Helpers";
inline constexpr std::string_view kWebAdminDb =
    "http://schemas.datacontract.org/2004/07/WebAdmin.DB";

}  // namespace BaseService::WebServices::Xmlns
