// Property copy over member tables: same names copied, a copy between unlike types skipped,
// presence flags carried as their own properties, null objects left alone.
#include <gtest/gtest.h>

#include "BaseService/Utils/Mapping.h"
#include "BaseService/WebServices/ProductService/ProductResultRecords.h"

namespace BaseService::WebServices {
namespace {

struct PersonWithAge {
  std::optional<std::string> Name;
  std::int32_t Age = 0;
  bool AgeSpecified = false;
  std::int32_t Visits = 0;
  bool VisitsSpecified = false;
};

struct PersonWithAgeText {
  std::optional<std::string> Age;  // listed first: order of the destination does not matter
  std::optional<std::string> Name;
  std::int64_t Visits = 0;  // an int widens into a long
  bool VisitsSpecified = false;
};

struct FlagAsPlainMember {
  bool AgeSpecified = false;  // a plain member named as the source's flag
  std::int64_t Age = 0;       // a long does not narrow back into an int
};

}  // namespace

template <>
struct RecordMeta<PersonWithAge> {
  using R = PersonWithAge;
  using Base = NoBase;
  static constexpr std::string_view kName = "PersonWithAge";
  static constexpr std::string_view kNamespace = Xmlns::kBusinessObject;
  static constexpr auto kMembers = std::tuple{
      Nillable("Name", &R::Name),
      Flagged("Age", &R::Age, &R::AgeSpecified),
      Flagged("Visits", &R::Visits, &R::VisitsSpecified),
  };
};

template <>
struct RecordMeta<PersonWithAgeText> {
  using R = PersonWithAgeText;
  using Base = NoBase;
  static constexpr std::string_view kName = "PersonWithAgeText";
  static constexpr std::string_view kNamespace = Xmlns::kBusinessObject;
  static constexpr auto kMembers = std::tuple{
      Nillable("Age", &R::Age),
      Nillable("Name", &R::Name),
      Flagged("Visits", &R::Visits, &R::VisitsSpecified),
  };
};

template <>
struct RecordMeta<FlagAsPlainMember> {
  using R = FlagAsPlainMember;
  using Base = NoBase;
  static constexpr std::string_view kName = "FlagAsPlainMember";
  static constexpr std::string_view kNamespace = Xmlns::kBusinessObject;
  static constexpr auto kMembers = std::tuple{
      Always("AgeSpecified", &R::AgeSpecified),
      Always("Age", &R::Age),
  };
};

namespace {

using Utils::Mapping;

PersonWithAge Ann() {
  PersonWithAge p;
  p.Name = "Ann";
  p.Age = 41;
  p.AgeSpecified = true;
  p.Visits = 12;
  p.VisitsSpecified = true;
  return p;
}

TEST(MappingTest, MatchAndMapCopiesSameNamedMembersAndSkipsATypeMismatch) {
  const PersonWithAge source = Ann();
  PersonWithAgeText destination;
  destination.Age = "unchanged";
  Mapping::MatchAndMap(&source, &destination);
  EXPECT_EQ(destination.Name, "Ann");
  EXPECT_EQ(destination.Age, "unchanged");  // int into text: skipped, and the walk went on
  EXPECT_EQ(destination.Visits, 12);
  EXPECT_TRUE(destination.VisitsSpecified);
}

TEST(MappingTest, PresenceFlagsAreTheirOwnPropertiesAndNarrowingIsSkipped) {
  const PersonWithAge source = Ann();
  FlagAsPlainMember destination;
  destination.Age = 99;
  Mapping::MatchAndMap(&source, &destination);
  EXPECT_TRUE(destination.AgeSpecified);
  EXPECT_EQ(destination.Age, 41);  // int widened into long

  PersonWithAge back;
  back.Age = 5;
  Mapping::MatchAndMap(&destination, &back);
  EXPECT_EQ(back.Age, 5);  // long into int: skipped
  EXPECT_TRUE(back.AgeSpecified);
}

TEST(MappingTest, NullSourceOrDestinationChangesNothing) {
  const PersonWithAge source = Ann();
  PersonWithAgeText destination;
  destination.Name = "kept";
  Mapping::MatchAndMap(static_cast<const PersonWithAge*>(nullptr), &destination);
  EXPECT_EQ(destination.Name, "kept");
  Mapping::MatchAndMap(&source, static_cast<PersonWithAgeText*>(nullptr));
  const auto fresh =
      Mapping::MapProperties<PersonWithAgeText>(static_cast<const PersonWithAge*>(nullptr));
  EXPECT_FALSE(fresh.Name);
}

TEST(MappingTest, MapPropertiesFillsANewRecordFromAnotherServiceRecord) {
  ProductResultExport row;
  row.Cid = "c-1";
  row.NickName = "Ann";
  row.Country = "CZ";
  row.Result = Utils::Decimal::FromScaled(9505, 1);
  row.ResultSpecified = true;
  row.Duration = Utils::Decimal::FromInt64(50);
  row.DurationSpecified = true;
  row.RowNum = 3;
  row.RowNumSpecified = true;

  const SaveResultRequest request = Mapping::MapProperties<SaveResultRequest>(&row);
  EXPECT_EQ(request.Cid, "c-1");
  EXPECT_EQ(request.NickName, "Ann");
  EXPECT_EQ(request.Result, row.Result);
  EXPECT_TRUE(request.ResultSpecified);
  EXPECT_EQ(request.Duration, row.Duration);
  EXPECT_TRUE(request.DurationSpecified);
  EXPECT_FALSE(request.Pid);  // no such member in the row
  EXPECT_FALSE(request.TopSpecified);

  // Base members count: a response copies its status into a bare response record.
  TopResultsForProductResponse response;
  response.Message = "m";
  response.Status = EnumsServiceStatus::LOGIN_FAILED;
  response.StatusSpecified = true;
  response.Data.emplace().push_back(row);
  const auto base = Mapping::MapProperties<BaseResponse>(&response);
  EXPECT_EQ(base.Message, "m");
  EXPECT_EQ(base.Status, EnumsServiceStatus::LOGIN_FAILED);
  EXPECT_TRUE(base.StatusSpecified);
  const auto sameShape = Mapping::MapProperties<TopResultsForProductAndClientResponse>(&response);
  ASSERT_TRUE(sameShape.Data);
  EXPECT_EQ(sameShape.Data->size(), 1u);
  EXPECT_EQ(sameShape.Data->front().Cid, "c-1");
}

}  // namespace
}  // namespace BaseService::WebServices
