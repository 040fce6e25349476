// Every record survives encode → decode unchanged, filled or empty, and each table lists the
// elements it should.
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include "tests/BaseService/WebServices/Codec/AllRecords.h"
#include "tests/BaseService/WebServices/Codec/RecordFiller.h"

namespace BaseService::WebServices {
namespace {

// Holds no state: each typed test builds its own record, so nothing carries over from one test or
// type to the next.
template <class T>
class RecordRoundTripTest : public ::testing::Test {};

using codectest::AllRecords;
using codectest::RecordNames;

// Instantiates the typed tests below once for each type in AllRecords; RecordNames supplies the
// names under which the instances are reported.
TYPED_TEST_SUITE(RecordRoundTripTest, AllRecords, RecordNames);

// A new filler starts its counter at zero, so a record gets the same values on each run. A text
// member filled first has n = 1 and so two blanks at either end, which decoding must keep; an
// empty text (n = 2) must come back as set, not nil.
TYPED_TEST(RecordRoundTripTest, FilledRecordReadsBackEqual) {
  TypeParam original{};
  codectest::RecordFiller().Fill(original);
  const std::string xml = ToXml(original);
  const TypeParam decoded = FromXml<TypeParam>(xml);
  EXPECT_TRUE(decoded == original) << xml;
  EXPECT_EQ(ToXml(decoded), xml);
}

TYPED_TEST(RecordRoundTripTest, EmptyRecordReadsBackEmptyWithEveryReferenceNilAndNoValue) {
  const TypeParam original{};
  const std::string xml = ToXml(original);
  EXPECT_TRUE(FromXml<TypeParam>(xml) == original) << xml;

  // Each nillable member is present as nil; no flagged or always-written member is nil.
  pugi::xml_document doc;
  // Asserted, because the counts below mean nothing for a document that did not parse.
  ASSERT_TRUE(doc.load_string(xml.c_str()));
  std::size_t nils = 0, elements = 0;
  for (pugi::xml_node child : doc.document_element().children()) {
    ++elements;
    // pugixml does not resolve prefixes, so the attribute is matched by its literal name, prefix
    // included. A missing attribute reads as an empty string and is not counted.
    if (child.attribute("i:nil").as_string() == std::string("true")) ++nils;
  }
  std::size_t nillable = 0, always = 0;
  ForEachMember<TypeParam>([&](const auto& member, std::string_view) {
    if (member.kKind == MemberKind::Nillable || member.kKind == MemberKind::Array) ++nillable;
    if (member.kKind == MemberKind::Always) ++always;
  });
  EXPECT_EQ(nils, nillable);
  // Flagged members are left out of the sum: with their flags unset they must write no element at
  // all, and one written by mistake would raise the left side.
  EXPECT_EQ(elements, nillable + always);
}

TEST(RecordTableTest, TablesListTheElementCountsOfTheServiceContracts) {
  struct Row {
    std::string_view name;
    std::size_t members;
    std::size_t expected;
  };
  // The counts include inherited members: ClientContactInfoResponse has 8, its two base members
  // and six of its own.
  const Row rows[] = {
      {"ClientsExport", MemberCount<ClientsExport>(), 69},
      {"ClientsFullDetailExport", MemberCount<ClientsFullDetailExport>(), 134},
      {"ClientPhysicalPersonExport", MemberCount<ClientPhysicalPersonExport>(), 14},
      {"ClientLegalPersonExport", MemberCount<ClientLegalPersonExport>(), 7},
      {"TextInfoExport", MemberCount<TextInfoExport>(), 13},
      {"CountryExport", MemberCount<CountryExport>(), 23},
      {"CodeList", MemberCount<CodeList>(), 15},
      {"CodeListData", MemberCount<CodeListData>(), 10},
      {"CodeListGroup", MemberCount<CodeListGroup>(), 7},
      {"CodeListExport", MemberCount<CodeListExport>(), 13},
      {"CodeListDataExport", MemberCount<CodeListDataExport>(), 8},
      {"SaveResultRequest", MemberCount<SaveResultRequest>(), 12},
      {"ProductResultExport", MemberCount<ProductResultExport>(), 7},
      {"TopResultsForProductAndClientResponse",
       MemberCount<TopResultsForProductAndClientResponse>(), 3},
      {"ClientContactInfoResponse", MemberCount<ClientContactInfoResponse>(), 8},
      {"ClientProductRevenueBaseStatsResponse",
       MemberCount<ClientProductRevenueBaseStatsResponse>(), 8},
      {"ClientDetailRequest", MemberCount<ClientDetailRequest>(), 2},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(r.members, r.expected);
  }
}

TEST(RecordTableTest, ElementNamesAreOrdinallySortedWithinEachGeneratedRecord) {
  // The client data records list their elements in ordinal order ("X1", "X10" … "X14", "X2").
  const auto sorted = [](auto tag) {
    using T = typename decltype(tag)::type;
    std::vector<std::string_view> names;
    ForEachMember<T>([&](const auto& member, std::string_view) { names.push_back(member.name); });
    // Views compare by character code, so "X10" comes before "X2" ('1' < '2') and upper case
    // before lower. Equal neighbours also count as sorted.
    return std::is_sorted(names.begin(), names.end());
  };
  EXPECT_TRUE(sorted(std::type_identity<ClientsExport>{}));
  EXPECT_TRUE(sorted(std::type_identity<ClientsFullDetailExport>{}));
  EXPECT_TRUE(sorted(std::type_identity<CountryExport>{}));
  EXPECT_TRUE(sorted(std::type_identity<CodeList>{}));
  EXPECT_TRUE(sorted(std::type_identity<ClientPhysicalPersonExport>{}));
}

TEST(RecordTableTest, DerivedRecordsWriteBaseMembersFirstInTheBaseNamespace) {
  std::vector<std::pair<std::string_view, std::string_view>> members;
  ForEachMember<ClientContactInfoResponse>(
      [&](const auto& member, std::string_view ns) { members.emplace_back(member.name, ns); });
  // Asserted, since the indexing below needs all the elements to be there.
  ASSERT_EQ(members.size(), 8u);
  EXPECT_EQ(members[0], std::pair(std::string_view("Message"), Xmlns::kBusinessObject));
  EXPECT_EQ(members[1], std::pair(std::string_view("Status"), Xmlns::kBusinessObject));
  EXPECT_EQ(members[2].first, "ClientId");

  // The second walk appends to the same vector; without this its size would be 11, not 3.
  members.clear();
  ForEachMember<TopResultsForProductResponse>(
      [&](const auto& member, std::string_view ns) { members.emplace_back(member.name, ns); });
  ASSERT_EQ(members.size(), 3u);
  EXPECT_EQ(members[1], std::pair(std::string_view("Status"), Xmlns::kBusinessObject));
  EXPECT_EQ(members[2], std::pair(std::string_view("Data"), Xmlns::kBusinessObjectProductResult));
}

}  // namespace
}  // namespace BaseService::WebServices
