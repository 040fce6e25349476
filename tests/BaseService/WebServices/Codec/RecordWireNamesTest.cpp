// Each record's wire names held against lists typed from the services' contracts. A round trip
// cannot catch a misspelt element or namespace, since encoder and decoder read the same table;
// these lists are written from the contracts' record tables and never generated from the tables
// under test. Enumerations are held the same way: their member names are what goes on the wire.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/BaseService/WebServices/Codec/AllRecords.h"

namespace BaseService::WebServices {
namespace {

// Namespaces are written as the contracts give them: a dotted server-side type namespace stands for
// the data-contract namespace of that name; the key/value items live in the serialization arrays.
constexpr std::string_view kArrays = "http://schemas.microsoft.com/2003/10/Serialization/Arrays";

// Turns a dotted namespace into the full data-contract one by putting the common prefix before it.
// Pass the dotted form only: a namespace that is already expanded would get the prefix twice.
std::string Uri(std::string_view ns) {
  // The arrays namespace is already complete, and an empty one stays empty, so neither gets the
  // prefix.
  if (ns.empty() || ns == kArrays) return std::string(ns);
  return "http://schemas.datacontract.org/2004/07/" + std::string(ns);
}

/// One element on the wire; arrays also name their item element and its namespace.
struct WireName {
  // The order of these four fields matters: In and TableNames fill them by position, as name,
  // namespace and two empty item fields. They are owning strings, so a WireName does not depend on
  // the views it was built from.
  std::string name;
  std::string ns;
  // Both item fields stay empty for a member that is not an array.
  std::string itemName;
  std::string itemNs;
  // Compares all four fields, so a wrong item name or item namespace fails the test just as a
  // wrong element name does.
  bool operator==(const WireName&) const = default;
  // GoogleTest finds this by argument-dependent lookup and uses it to print a mismatch as
  // {namespace}name instead of raw bytes.
  friend void PrintTo(const WireName& w, std::ostream* os) {
    *os << '{' << w.ns << '}' << w.name;
    if (!w.itemName.empty()) *os << " items {" << w.itemNs << '}' << w.itemName;
  }
};
using WireNames = std::vector<WireName>;

/// A member as the contracts list it: a plain element, or an array with its items.
struct Entry {
  // Takes const char* and is implicit so that a bare literal in a braced list becomes an Entry.
  // With a string_view parameter the literal would need two user-defined conversions in a row,
  // which the language does not allow there.
  Entry(const char* name) : name(name) {}  // NOLINT: most entries are just a name
  Entry(std::string_view name, std::string_view itemName, std::string_view itemNs)
      : name(name), itemName(itemName), itemNs(itemNs) {}
  // The views do not own their text. The lists here are built from literals and constexpr views,
  // and In copies the text into strings.
  std::string_view name;
  // Empty marks a plain element; In takes any other value as the sign of an array.
  std::string_view itemName;
  std::string_view itemNs;  ///< empty: the array element's namespace
};

/// An array member; its items are in the array element's namespace unless `itemNs` says otherwise.
Entry Items(std::string_view name, std::string_view itemName, std::string_view itemNs = {}) {
  // Leaving out itemNs means "same namespace as the array element". CodeList relies on this for
  // its CodeListData items, while OtherText in ClientsFullDetailExport names another namespace for
  // its items.
  return Entry(name, itemName, itemNs);
}

/// Members declared by a record in namespace `ns`, in element order.
WireNames In(std::string_view ns, std::initializer_list<Entry> entries) {
  // Takes `ns` in dotted form and expands it here, so callers must not wrap it in Uri. The result
  // keeps the order of the list, which the comparison depends on.
  WireNames out;
  for (const Entry& e : entries) {
    WireName w{std::string(e.name), Uri(ns), {}, {}};
    if (!e.itemName.empty()) {
      w.itemName = std::string(e.itemName);
      // w.ns is already expanded and is copied as it is; an explicit item namespace is still
      // dotted and goes through Uri, which leaves kArrays alone.
      w.itemNs = e.itemNs.empty() ? w.ns : Uri(e.itemNs);
    }
    out.push_back(std::move(w));
  }
  return out;
}

// Joins the members of a base record, on the left, with those of the derived one. The left side is
// taken by value, so the caller's list is not changed. The order counts: BaseMembers() + In(kPr,
// {"Data"}) gives Message, Status, Data, and swapping the operands would fail the element
// comparison.
WireNames operator+(WireNames a, const WireNames& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

/// A record as the contract gives it: its name, its namespace and all its members, base first.
struct ContractRecord {
  std::string name;
  // Stored in full form, unlike the dotted argument of In, because it is compared directly with
  // the record's kNamespace.
  std::string ns;
  WireNames members;
};

// Declared without a general definition on purpose of the build: a type in AllRecords that has no
// specialization below cannot be built into the test, so it cannot pass unchecked. Each
// specialization must come before the typed test that uses it.
template <class T>
ContractRecord Contract();

// What the member tables put on the wire, base-record members first.
template <class T>
WireNames TableNames() {
  // Builds the same structure as In, but from the table under test, so that the two lists can be
  // compared element by element.
  WireNames out;
  ForEachMember<T>([&](const auto& member, std::string_view ns) {
    // The namespace comes from the walk, not from the record, because inherited members carry the
    // namespace of the base that declares them.
    WireName w{std::string(member.name), std::string(ns), {}, {}};
    // Decided at compile time, so itemName and itemNamespace are needed only on array members. The
    // decay strips the const reference to reach the static kKind.
    if constexpr (std::decay_t<decltype(member)>::kKind == MemberKind::Array) {
      w.itemName = std::string(member.itemName);
      // An empty item namespace falls back to that of the array element, the same rule that In
      // applies to the expected side.
      w.itemNs = std::string(member.itemNamespace.empty() ? ns : member.itemNamespace);
    }
    out.push_back(std::move(w));
  });
  return out;
}

//-----------------------------------------------------------------------------
// Score service
//-----------------------------------------------------------------------------

constexpr std::string_view kBo = "WebAdmin.WebService.BussinessObject";
// Names here are compared letter for letter, so spellings such as "BussinessObject", and
// "PropperName" or "HighetsEducation" further down, must stay as they are. Changing one on this
// side alone makes the test fail.
constexpr std::string_view kPr = "WebAdmin.WebService.BussinessObject.ProductResult";

// The namespace is fixed to kBo even where the response itself is in kPr: the base pair keeps the
// namespace of its declaring record.
WireNames BaseMembers() { return In(kBo, {"Message", "Status"}); }

template <>
ContractRecord Contract<TopResultsForProductAndClientRequest>() {
  // The record's own namespace needs Uri, while In expands its argument itself. The two are given
  // separately because members can belong to a different namespace than their record.
  return {"TopResultsForProductAndClientRequest", Uri(kPr), In(kPr, {"Cid", "Pid", "Top"})};
}
template <>
ContractRecord Contract<TopResultsForProductRequest>() {
  return {"TopResultsForProductRequest", Uri(kPr), In(kPr, {"Pid", "Top"})};
}
// "From" stands first because the position is checked as well as the spelling.
template <>
ContractRecord Contract<PagedResultsForProductRequest>() {
  return {"PagedResultsForProductRequest", Uri(kPr), In(kPr, {"From", "Pid", "Top"})};
}
template <>
ContractRecord Contract<SettingsForProductAndClientRequest>() {
  return {"SettingsForProductAndClientRequest", Uri(kPr), In(kPr, {"Cid", "Pid"})};
}
template <>
ContractRecord Contract<SaveResultRequest>() {
  // "Cid" precedes "CidE" since a shorter name sorts before its own extension, and "DateEnd"
  // precedes "DateStart": the order is by character, not by meaning.
  return {"SaveResultRequest", Uri(kPr),
          In(kPr, {"Cid", "CidE", "DateEnd", "DateStart", "DeviceDescription", "DeviceType", "Did",
                   "Duration", "NickName", "Pid", "Result", "Top"})};
}
// Only the shared pair, with nothing appended. A member added to the base has to be added in
// BaseMembers, which then changes the expected list of each response built on it.
template <>
ContractRecord Contract<BaseResponse>() {
  return {"BaseResponse", Uri(kBo), BaseMembers()};
}
template <>
ContractRecord Contract<TopResultsForProductResponse>() {
  // Three namespaces meet here: Message and Status are in kBo, the Data element is in kPr, and the
  // items inside it are in the export namespace of the product results.
  return {"TopResultsForProductResponse", Uri(kPr),
          BaseMembers() + In(kPr, {Items("Data", "ProductResultExport",
                                         "WebAdmin.DB.Models.ProductResult.Export")})};
}
// Has the same members as TopResultsForProductResponse, so the record name alone tells the two
// contracts apart.
template <>
ContractRecord Contract<TopResultsForProductAndClientResponse>() {
  return {"TopResultsForProductAndClientResponse", Uri(kPr),
          BaseMembers() + In(kPr, {Items("Data", "ProductResultExport",
                                         "WebAdmin.DB.Models.ProductResult.Export")})};
}
// This record is the item of the Data arrays above. Its name and namespace match the item name and
// namespace given there, so a change to one calls for a change to the other.
template <>
ContractRecord Contract<ProductResultExport>() {
  return {"ProductResultExport", Uri("WebAdmin.DB.Models.ProductResult.Export"),
          In("WebAdmin.DB.Models.ProductResult.Export",
             {"Cid", "Country", "DateCreated", "Duration", "NickName", "Result", "RowNum"})};
}
// Unlike the other responses this one does not start with BaseMembers: it has no Message or
// Status, just two arrays that share the same item element.
template <>
ContractRecord Contract<SettingsForProductAndClientResponse>() {
  return {
      "SettingsForProductAndClientResponse", Uri(kPr),
      In(kPr, {Items("ClientParams", "BaseParamMinimalExport", "WebAdmin.DB.Models.Param.Export"),
               Items("GameParams", "BaseParamMinimalExport", "WebAdmin.DB.Models.Param.Export")})};
}
template <>
ContractRecord Contract<BaseParamMinimalExport>() {
  return {"BaseParamMinimalExport", Uri("WebAdmin.DB.Models.Param.Export"),
          In("WebAdmin.DB.Models.Param.Export", {"ParamName", "ParamValue"})};
}

//-----------------------------------------------------------------------------
// Client service
//-----------------------------------------------------------------------------

WireNames AuthMembers() { return In(kBo, {"PasswordHash", "UserName"}); }

// PasswordHash comes before UserName. The requests that follow reuse this list through
// AuthMembers, so its order holds for them too.
template <>
ContractRecord Contract<AuthObject>() {
  return {"AuthObject", Uri(kBo), AuthMembers()};
}
// Adds no members of its own. This request and the four after it differ only in record name, which
// is why the typed test checks kName as well as the elements.
template <>
ContractRecord Contract<ClientDetailRequest>() {
  return {"ClientDetailRequest", Uri(kBo), AuthMembers()};
}
template <>
ContractRecord Contract<ClientFullDetailRequest>() {
  return {"ClientFullDetailRequest", Uri(kBo), AuthMembers()};
}
template <>
ContractRecord Contract<ClientProductRevenueBaseStatsRequest>() {
  return {"ClientProductRevenueBaseStatsRequest", Uri(kBo), AuthMembers()};
}
template <>
ContractRecord Contract<CountriesRequest>() {
  return {"CountriesRequest", Uri(kBo), AuthMembers()};
}
template <>
ContractRecord Contract<ClientGroupsRequest>() {
  return {"ClientGroupsRequest", Uri(kBo), AuthMembers()};
}
// The record name is not the element name used for array items: ClientGroupsResponse lists its
// items as "KeyValueOfstringstring". The item name therefore has to be spelled out there and
// cannot be taken from here.
template <>
ContractRecord Contract<ArrayOfKeyValueOfstringstringKeyValueOfstringstring>() {
  return {"ArrayOfKeyValueOfstringstringKeyValueOfstringstring", Uri(kArrays),
          In(kArrays, {"Key", "Value"})};
}
// Key and Value are spelled as in the string pair above. These lists hold names and namespaces
// only, so the different value types do not show up in the comparison.
template <>
ContractRecord Contract<ArrayOfKeyValueOfdateTimedecimalKeyValueOfdateTimedecimal>() {
  return {"ArrayOfKeyValueOfdateTimedecimalKeyValueOfdateTimedecimal", Uri(kArrays),
          In(kArrays, {"Key", "Value"})};
}
// Base and own members share the namespace kBo here, so only their order shows where the base
// ends: two inherited members, then six own.
template <>
ContractRecord Contract<ClientContactInfoResponse>() {
  return {
      "ClientContactInfoResponse", Uri(kBo),
      BaseMembers() + In(kBo, {"ClientId", "Country", "Email", "FirstName", "LastName", "Tel"})};
}
// Data is a plain entry, so its item fields are empty. If the table declared it as an array, the
// item name would be filled in and the comparison would fail.
template <>
ContractRecord Contract<ClientDetailResponse>() {
  return {"ClientDetailResponse", Uri(kBo), BaseMembers() + In(kBo, {"Data"})};
}
template <>
ContractRecord Contract<ClientFullDetailResponse>() {
  return {"ClientFullDetailResponse", Uri(kBo), BaseMembers() + In(kBo, {"Data"})};
}
template <>
ContractRecord Contract<CountriesResponse>() {
  // The Data element is in kBo but its items are in the country export namespace, so the item
  // namespace must be given explicitly.
  return {"CountriesResponse", Uri(kBo),
          BaseMembers() +
              In(kBo, {Items("Data", "CountryExport", "WebAdmin.DB.Models.Country.Export")})};
}
template <>
ContractRecord Contract<ClientGroupsResponse>() {
  // kArrays passes through Uri unchanged inside In, so the items get the serialization namespace
  // while Data itself stays in kBo.
  return {"ClientGroupsResponse", Uri(kBo),
          BaseMembers() + In(kBo, {Items("Data", "KeyValueOfstringstring", kArrays)})};
}
template <>
ContractRecord Contract<ClientProductRevenueBaseStatsResponse>() {
  // The array stands between plain members because the own members are in character order:
  // "Last30DaysMiningHistory" falls after "DisposibleBalance" and before "Revenue1Day". With the
  // base pair this makes eight elements.
  return {"ClientProductRevenueBaseStatsResponse", Uri(kBo),
          BaseMembers() +
              In(kBo, {"DisposibleBalance",
                       Items("Last30DaysMiningHistory", "KeyValueOfdateTimedecimal", kArrays),
                       "Revenue1Day", "Revenue7Days", "RevenueMonth", "TotalRevenue"})};
}

//-----------------------------------------------------------------------------
// Client data
//-----------------------------------------------------------------------------

template <>
ContractRecord Contract<ClientsExport>() {
  return {"ClientsExport", Uri("WebAdmin.DB.Models.Clients.Export"),
          In("WebAdmin.DB.Models.Clients.Export", {"AddressCountryId",
                                                   "AddressCountryName",
                                                   "Age",
                                                   "BankConnection",
                                                   "BranchId",
                                                   "BranchName",
                                                   "ChildrenCount",
                                                   "City",
                                                   "ClientTypeDesc",
                                                   "ClientTypeId",
                                                   "Company",
                                                   "ContactName",
                                                   "CountryDesc",
                                                   "CountryId",
                                                   "DateMadeClient",
                                                   "DateOfBirth",
                                                   "DateOfCreationAppFormat",
                                                   "DateOfRegFinishedAppFormat",
                                                   "Datecreated",
                                                   "Dateupdated",
                                                   "Description",
                                                   "Dic",
                                                   "Email",
                                                   "Enabled",
                                                   "Fax",
                                                   "Firstname",
                                                   "HasAdminAccess",
                                                   "HasECard",
                                                   "HouseNumber",
                                                   "HouseRegistrationNumber",
                                                   "Ico",
                                                   "Id",
                                                   "IsCompany",
                                                   "IsVerified",
                                                   "Lastlogin",
                                                   "Lastname",
                                                   "LegalForm",
                                                   "LegalPerson",
                                                   "LevelId",
                                                   "LevelName",
                                                   "Logins",
                                                   "Mlist",
                                                   "Note",
                                                   "ParentAgent",
                                                   "Password",
                                                   "PersonalId",
                                                   "Photo",
                                                   "PhysicalPerson",
                                                   "PreferedLanguageDesc",
                                                   "PreferedLanguageId",
                                                   "PropperName",
                                                   "Psc",
                                                   "RefusedRegistrationDate",
                                                   "RegistrationFinished",
                                                   "Sex",
                                                   "SexDesc",
                                                   "State",
                                                   "Street",
                                                   "SubjectOfInterest",
                                                   "Tel",
                                                   "TitleAfter",
                                                   "TitleBefore",
                                                   "TypeId",
                                                   "TypeType",
                                                   "UserGroups",
                                                   "Username",
                                                   "VerificationDate",
                                                   "VerificationIp",
                                                   "Web"})};
}

// Upper case sorts before lower case, which decides several places here: "ContactPersonFName"
// precedes "ContactPersonFax" ('N' < 'a') and "ContactPersonPSC" precedes "ContactPersonPhoto"
// ('S' < 'h'). A new name must go in by character code, not by dictionary order. OtherText is the
// one array; its items come from the common export namespace.
template <>
ContractRecord Contract<ClientsFullDetailExport>() {
  return {"ClientsFullDetailExport", Uri("WebAdmin.DB.Models.Clients.Export"),
          In("WebAdmin.DB.Models.Clients.Export",
             {"Additional1",
              "Additional2",
              "Additional3",
              "Additional4",
              "Additional5",
              "Additional6",
              "AdditionalDescription",
              "AdditionalLatitude",
              "AdditionalLongtitude",
              "AdditionalNote",
              "AdditionalSignature",
              "Age",
              "BankConnection",
              "BecomeAgentDateRequest",
              "BecomeAgentGroup",
              "BranchId",
              "BranchName",
              "CanSignIn",
              "CanUnsign",
              "ChildrenCount",
              "City",
              "ClientType",
              "Company",
              "ContactPersonAge",
              "ContactPersonCity",
              "ContactPersonCountryId",
              "ContactPersonDateOfBirth",
              "ContactPersonEmail",
              "ContactPersonFName",
              "ContactPersonFax",
              "ContactPersonLName",
              "ContactPersonPSC",
              "ContactPersonPhoto",
              "ContactPersonPhotoExt",
              "ContactPersonPhotoUrl",
              "ContactPersonPosition",
              "ContactPersonSex",
              "ContactPersonState",
              "ContactPersonStreet",
              "ContactPersonTel",
              "ContactPersonTitleAfter",
              "ContactPersonTitleBefore",
              "CorrespondentAddress",
              "CorrespondentAddressCity",
              "CorrespondentAddressCountry",
              "CorrespondentAddressCountryId",
              "CorrespondentAddressHouseNumber",
              "CorrespondentAddressPsc",
              "CorrespondentAddressStreet",
              "CountryDesc",
              "CountryId",
              "DateDeactivated",
              "DateMadeClient",
              "DateOfBirth",
              "Datecreated",
              "Dateupdated",
              "Description",
              "DetailDateCreated",
              "Dic",
              "ECartUrl",
              "ECartView",
              "Email",
              "Enabled",
              "Fax",
              "Firstname",
              "HasECard",
              "HowDidYouLearnAboutUs",
              "Ico",
              "Id",
              "IsCompany",
              "IsSignedIn",
              "IsTrained",
              "IsUnderExternalNetwork",
              "IsVerified",
              "Lastlogin",
              "Lastname",
              "LevelId",
              "LevelName",
              "Logins",
              "MatchmakerId",
              "MatchmakerPropperName",
              "Mlist",
              "NetworkType",
              "Note",
              Items("OtherText", "TextInfoExport", "WebAdmin.DB.Models.Common.Export"),
              "PartnerHowDidYouLearnedAboutUs",
              "Password",
              "PersonalId",
              "Photo",
              "PhotoExt",
              "PhotoUrl",
              "PrimaryEmail",
              "PrimaryTel",
              "PrimaryWeb",
              "PropperAddress",
              "PropperAddressCity",
              "PropperAddressCountry",
              "PropperAddressCountryId",
              "PropperAddressHouseNumber",
              "PropperAddressPsc",
              "PropperAddressStreet",
              "PropperContact",
              "PropperName",
              "Psc",
              "REGNR",
              "RefferingCountryDesc",
              "RefferingCountryId",
              "RefferingEmail",
              "RefferingId",
              "RefferingName",
              "RefferingTel",
              "RefusedRegistrationDate",
              "RegistrationFinished",
              "SecondaryEmail",
              "SecondaryTel",
              "Sex",
              "SexDesc",
              "State",
              "Street",
              "SubjectOfInterest",
              "Substitutions",
              "SubstitutionsDescriptions",
              "TAXREGNR",
              "Tel",
              "TitleAfter",
              "TitleBefore",
              "TypeId",
              "TypeType",
              "UserGroups",
              "Username",
              "VATNR",
              "VerificationDate",
              "VerificationIp",
              "Web"})};
}

template <>
ContractRecord Contract<ClientPhysicalPersonExport>() {
  return {"ClientPhysicalPersonExport", Uri("WebAdmin.DB.Models.Clients.Export"),
          In("WebAdmin.DB.Models.Clients.Export",
             {"ClientId", "DateCreated", "DateLastUpdate", "DateOfBirth", "FamilyName",
              "HighetsEducation", "Id", "MaritalStatus", "MiddleName", "Name", "PersonalId", "Sex",
              "TitleAfterName", "TitleBeforeName"})};
}

// "ICO" precedes "IC_DPH" because 'O' has a lower code than '_', and both precede "Id" because 'C'
// is lower than 'd'. The capitals matter: ClientsExport spells its own elements "Dic" and "Ico".
template <>
ContractRecord Contract<ClientLegalPersonExport>() {
  return {"ClientLegalPersonExport", Uri("WebAdmin.DB.Models.Clients.Export"),
          In("WebAdmin.DB.Models.Clients.Export",
             {"ClientId", "DIC", "ICO", "IC_DPH", "Id", "IsPhysicalPerson", "Name"})};
}

// The item record of OtherText in ClientsFullDetailExport; name and namespace here must agree with
// the item entry there.
template <>
ContractRecord Contract<TextInfoExport>() {
  return {"TextInfoExport", Uri("WebAdmin.DB.Models.Common.Export"),
          In("WebAdmin.DB.Models.Common.Export",
             {"Active", "AdminUserId", "CodeListDataId", "CodeListDataName",
              "CreatedByAdminUserPropperName", "CreatedByClientPropperName", "DateCreated",
              "DateCreatedAppFormat", "DateUpdated", "Id", "LongText", "ObjectId", "ShortText"})};
}

// Nine named elements and then X1 to X14, 23 in all. The numbered ones sort as text, so X10 to X14
// stand between X1 and X2; numeric order would fail from the eleventh element on.
template <>
ContractRecord Contract<CountryExport>() {
  return {"CountryExport", Uri("WebAdmin.DB.Models.Country.Export"),
          In("WebAdmin.DB.Models.Country.Export", {"Active",
                                                   "CurrencyId",
                                                   "CurrencyName",
                                                   "Id",
                                                   "IsDefault",
                                                   "IsoCode",
                                                   "ItemsCount",
                                                   "WebLanguageId",
                                                   "WebLanguageLang",
                                                   "X1",
                                                   "X10",
                                                   "X11",
                                                   "X12",
                                                   "X13",
                                                   "X14",
                                                   "X2",
                                                   "X3",
                                                   "X4",
                                                   "X5",
                                                   "X6",
                                                   "X7",
                                                   "X8",
                                                   "X9"})};
}

// The CodeListData array gives no item namespace, so its items take that of the array element.
// Element and item share one name here, which is not so in CodeListExport.
template <>
ContractRecord Contract<CodeList>() {
  return {"CodeList", Uri("WebAdmin.DB.Models.CodeList"),
          In("WebAdmin.DB.Models.CodeList",
             {"Active", Items("CodeListData", "CodeListData"), "CodeListGroup", "Description",
              "DescriptionTranslated", "Id", "ImportExport", "IsRequired", "Name", "NameTranslated",
              "Rank", "ShowDescription", "ShowName", "Template", "Translate"})};
}

// CodeList and ChildCodeList are plain entries, not arrays, so no item name is expected for
// either.
template <>
ContractRecord Contract<CodeListData>() {
  return {"CodeListData", Uri("WebAdmin.DB.Models.CodeList"),
          In("WebAdmin.DB.Models.CodeList",
             {"Active", "ChildCodeList", "CodeList", "Id", "IsDefault", "IsUserTextOption", "Name",
              "Rank", "Value", "ValueOptions"})};
}

template <>
ContractRecord Contract<CodeListGroup>() {
  return {"CodeListGroup", Uri("WebAdmin.DB.Models.CodeList"),
          In("WebAdmin.DB.Models.CodeList", {"Active", "Description", "DescriptionTranslated", "Id",
                                             "Name", "NameTranslated", "Translate"})};
}

// The array element is still called CodeListData, but its items are CodeListDataExport. With no
// item namespace given they fall back to the record's own one, ending in ".Export", not to that of
// CodeList.
template <>
ContractRecord Contract<CodeListExport>() {
  return {"CodeListExport", Uri("WebAdmin.DB.Models.CodeList.Export"),
          In("WebAdmin.DB.Models.CodeList.Export",
             {"Active", Items("CodeListData", "CodeListDataExport"), "CodeListGroupId", "DataCount",
              "Description", "Id", "IsRequired", "Name", "Rank", "ShowDescription", "ShowName",
              "Template", "Translate"})};
}

// "CodeListId" and "CodelistName" differ in the case of the 'l', and that also sets their order,
// since 'L' sorts before 'l'.
template <>
ContractRecord Contract<CodeListDataExport>() {
  return {"CodeListDataExport", Uri("WebAdmin.DB.Models.CodeList.Export"),
          In("WebAdmin.DB.Models.CodeList.Export",
             {"Active", "CodeListId", "CodelistName", "Id", "IsDefault", "Name", "Rank", "Value"})};
}

template <class T>
class RecordWireNamesTest : public ::testing::Test {};

using codectest::AllRecords;
using codectest::RecordNames;

TYPED_TEST_SUITE(RecordWireNamesTest, AllRecords, RecordNames);

// Checks the record's name and namespace first, then its elements by position, so a correct set of
// names in the wrong order fails too.
TYPED_TEST(RecordWireNamesTest, TableSpellsTheContractsElementsAndNamespacesInOrder) {
  const ContractRecord expected = Contract<TypeParam>();
  EXPECT_EQ(RecordMeta<TypeParam>::kName, expected.name);
  EXPECT_EQ(RecordMeta<TypeParam>::kNamespace, expected.ns);
  const WireNames actual = TableNames<TypeParam>();
  // Not an assertion: on a different count the loop still runs and shows where the lists part.
  EXPECT_EQ(actual.size(), expected.members.size());
  // The smaller size bounds the loop, so neither list is read past its end. One element missing
  // from the table shifts the ones after it: if element 2 is left out, mismatches start at 2 and
  // go on, so the first index reported is the one to look at.
  for (std::size_t i = 0; i < std::min(actual.size(), expected.members.size()); ++i)
    EXPECT_EQ(actual[i], expected.members[i]) << "element " << i;
}

/// An enumeration as it goes on the wire: its XML type name, namespace and members by name.
struct EnumContract {
  std::string typeName;
  std::string ns;
  // A vector rather than a map, so the order of the members is compared along with their values
  // and names.
  std::vector<std::pair<std::int32_t, std::string>> members;
  bool operator==(const EnumContract&) const = default;
  // Lets GoogleTest print both sides of a mismatch in readable form, with each member as
  // name=value, such as OK=0.
  friend void PrintTo(const EnumContract& e, std::ostream* os) {
    *os << '{' << e.ns << '}' << e.typeName << ':';
    for (const auto& [value, name] : e.members) *os << ' ' << name << '=' << value;
  }
};

// Reads type name, namespace and members from EnumMeta in table order. Enumerators of different
// types are cast to one integer type, so a single EnumContract can hold any of the enumerations
// tested below.
template <class E>
EnumContract EnumTable() {
  EnumContract out{
      std::string(EnumMeta<E>::kXmlTypeName), std::string(EnumMeta<E>::kNamespace), {}};
  for (const auto& m : EnumMeta<E>::kMembers)
    out.members.emplace_back(static_cast<std::int32_t>(m.value), std::string(m.name));
  return out;
}

TEST(EnumWireNamesTest, EnumerationsSpellTheContractsTypeAndMemberNames) {
  struct Row {
    EnumContract table;
    EnumContract contract;
  };
  // In each row the first part is read from the table under test and the second is typed by hand.
  // Filling the second from EnumMeta would compare the table with itself and could never fail.
  const Row rows[] = {
      {EnumTable<EnumsServiceStatus>(),
       {"Enums.ServiceStatus",
        Uri("WebAdmin.WebService.Helpers"),
        {{0, "OK"}, {1, "ERR"}, {2, "LOGIN_FAILED"}}}},
      {EnumTable<EnumsClientsGroups>(),
       {"Enums.ClientsGroups",
        Uri("Core.Helpers"),
        {{0, "CLIENT"}, {1, "CanSeeIntoFuture"}, {2, "BlackList"}}}},
      {EnumTable<EnumsMaritalStatus>(),
       {"Enums.MaritalStatus",
        Uri("Core.Helpers"),
        {{0, "Single"},
         {1, "LivingWithAnother"},
         {2, "Married"},
         {3, "Divorced"},
         {4, "Separated"},
         {5, "Widowed"},
         {6, "Unknown"}}}},
      {EnumTable<EnumsSexType>(),
       {"Enums.SexType", Uri("Core.Helpers"), {{0, "Male"}, {1, "Female"}, {2, "Unknown"}}}},
      {EnumTable<ConstantsAndEnumsLegalForm>(),
       {"ConstantsAndEnums.LegalForm",
        Uri("WebAdmin.DB"),
        {{0, "PHYSICAL_PERSON"}, {1, "LEGAL_PERSON"}, {2, "LEGAL_PHYSICAL_PERSON"}}}},
  };
  for (const Row& row : rows) {
    // Names the enumeration in a failure message, since all rows share the one comparison below.
    SCOPED_TRACE(row.contract.typeName);
    EXPECT_EQ(row.table, row.contract);
  }
}

}  // namespace
}  // namespace BaseService::WebServices
