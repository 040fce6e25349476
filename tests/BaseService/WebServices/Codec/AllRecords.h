// The list of every SOAP record type, for typed tests that walk them all.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "BaseService/WebServices/ClientServices/ClientServiceRecords.h"
#include "BaseService/WebServices/ProductService/ProductResultRecords.h"

namespace BaseService::WebServices::codectest {

/// Every record of both services, score records first.
using AllRecords = ::testing::Types<
    // score service
    TopResultsForProductAndClientRequest, TopResultsForProductRequest,
    PagedResultsForProductRequest, SettingsForProductAndClientRequest, SaveResultRequest,
    BaseResponse, TopResultsForProductResponse, TopResultsForProductAndClientResponse,
    ProductResultExport, SettingsForProductAndClientResponse, BaseParamMinimalExport,
    // client service
    AuthObject, ClientDetailRequest, ClientFullDetailRequest, ClientProductRevenueBaseStatsRequest,
    CountriesRequest, ClientGroupsRequest, ArrayOfKeyValueOfstringstringKeyValueOfstringstring,
    ArrayOfKeyValueOfdateTimedecimalKeyValueOfdateTimedecimal, ClientContactInfoResponse,
    ClientDetailResponse, ClientFullDetailResponse, CountriesResponse, ClientGroupsResponse,
    ClientProductRevenueBaseStatsResponse,
    // client data
    ClientsExport, ClientsFullDetailExport, ClientPhysicalPersonExport, ClientLegalPersonExport,
    TextInfoExport, CountryExport, CodeList, CodeListData, CodeListGroup, CodeListExport,
    CodeListDataExport>;

/// Names typed-test instances after the record.
class RecordNames {
 public:
  template <class T>
  static std::string GetName(int) {
    return std::string(RecordMeta<T>::kName);
  }
};

}  // namespace BaseService::WebServices::codectest
