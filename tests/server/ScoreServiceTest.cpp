// The score operations over a real SQLite store: grouped and ungrouped rankings, ties, pages,
// uploads that are refused, and the parameter tables.
#include <gtest/gtest.h>

#include "server/ScoreService.h"
#include "server/SqlitePortalStore.h"
#include "tests/support/TempDir.h"

namespace {

namespace ws = BaseService::WebServices;
using server::Decimal;

// Checks rankings, uploads and settings by calling the service directly, with a new database file
// for each test. Tests fill the store through Put() or SetParam(), query the service, and compare
// rows in the short "client=result" form that Cids() makes. The order of the members matters: the
// store needs the folder and the service needs the store, and destruction in reverse order lets go
// of the store before the folder.
class ScoreServiceTest : public ::testing::Test {
 protected:
  pailtap::test::TempDir dir{"score"};
  server::SqlitePortalStore store{(dir / "p.sqlite3").string(), 2};
  server::ScoreService service{store};

  // Uploads one complete result and returns the service's answer. The text must be a valid
  // decimal, as the parsed value is used unchecked. The nickname is made from the client id, so a
  // test can tell that a row carries its own client's data.
  ws::TopResultsForProductAndClientResponse Put(const std::string& cid, const std::string& result,
                                                std::int32_t top = 0,
                                                const std::string& pid = "pail") {
    ws::SaveResultRequest r;
    r.Pid = pid;
    r.Cid = cid;
    r.NickName = "nick-" + cid;
    r.Result = *Decimal::Parse(result);
    r.ResultSpecified = true;
    r.Duration = Decimal::FromInt64(1234);
    r.DurationSpecified = true;
    r.Top = top;
    r.TopSpecified = true;
    return service.PutResultForProductAndClient(r);
  }

  // Uses value(), so an answer without a table throws and fails the test instead of passing as an
  // empty one. The decimal's text keeps its trailing zeros: "30.00" stays "30.00" although it
  // ranks equal to "30".
  static std::vector<std::string> Cids(
      const std::optional<std::vector<ws::ProductResultExport>>& d) {
    std::vector<std::string> out;
    for (const auto& row : d.value())
      out.push_back(row.Cid.value_or("?") + "=" + row.Result.ToString());
    return out;
  }

  ws::TopResultsForProductAndClientResponse Top(std::int32_t top) {
    ws::TopResultsForProductRequest r;
    r.Pid = "pail";
    r.Top = top;
    r.TopSpecified = true;
    return service.GetTopResultsForProduct(r);
  }
};

TEST_F(ScoreServiceTest, GroupedRankingGivesEachClientsBestOnceWithTiesToTheEarlierUpload) {
  Put("a", "10");
  Put("b", "30");
  // Replaces a's 10 as its best. It equals b's 30 but was uploaded later, so b stays first.
  Put("a", "30");
  Put("c", "20.5");
  Put("d", "30.00");  // equal to b's and a's 30: uploaded last, so ranked after them
  Put("b", "29");     // worse than b's best: changes nothing
  const auto top = Top(10);
  ASSERT_EQ(top.Status, ws::EnumsServiceStatus::OK);
  EXPECT_TRUE(top.StatusSpecified);
  EXPECT_EQ(Cids(top.Data), (std::vector<std::string>{"b=30", "a=30", "d=30.00", "c=20.5"}));
  for (std::size_t i = 0; i < top.Data->size(); ++i) {
    const auto& row = (*top.Data)[i];
    EXPECT_TRUE(row.RowNumSpecified);
    // Ranks count from 1 while the index counts from 0.
    EXPECT_EQ(row.RowNum, static_cast<std::int64_t>(i + 1));
    EXPECT_TRUE(row.DateCreatedSpecified);
    EXPECT_EQ(row.NickName, "nick-" + *row.Cid);
    EXPECT_EQ(row.Duration, Decimal::FromInt64(1234));
  }
  // The cut comes after the ties are ordered: d also has 30 but is third, so it drops out.
  EXPECT_EQ(Cids(Top(2).Data), (std::vector<std::string>{"b=30", "a=30"}));
}

TEST_F(ScoreServiceTest, UngroupedRankingListsEveryResult) {
  Put("a", "10");
  Put("b", "30");
  Put("a", "30");
  // A negative result is stored like the others and sorts below 10.
  Put("a", "-5.25");
  ws::TopResultsForProductRequest r;
  r.Pid = "pail";
  r.Top = 10;
  r.TopSpecified = true;
  EXPECT_EQ(Cids(service.GetTopResultsForProductNotGroupped(r).Data),
            (std::vector<std::string>{"b=30", "a=30", "a=10", "a=-5.25"}));
}

TEST_F(ScoreServiceTest, ClientQueryGivesThatClientsOwnResultsBestFirst) {
  Put("a", "10");
  Put("b", "30");
  Put("a", "12");
  // If products were mixed up, this 11 would show between a's 12 and 10.
  Put("a", "11", 0, "other-product");
  ws::TopResultsForProductAndClientRequest r;
  r.Pid = "pail";
  r.Cid = "a";
  r.Top = 5;
  r.TopSpecified = true;
  const auto answer = service.GetTopResultsForProductAndClient(r);
  EXPECT_EQ(Cids(answer.Data), (std::vector<std::string>{"a=12", "a=10"}));
  // The rank counts within this client's own rows. Among all results for the product, a's 10 would
  // be third, behind b's 30 and a's 12.
  EXPECT_EQ((*answer.Data)[1].RowNum, 2);
}

TEST_F(ScoreServiceTest, PagesCoverRanksFromThroughTopInclusive) {
  // Client c1 gets 10 and c25 gets 250, so rank n belongs to client 26 - n: rank 11 is c15 and
  // rank 20 is c6.
  for (int i = 1; i <= 25; ++i) Put("c" + std::to_string(i), std::to_string(i * 10));
  ws::PagedResultsForProductRequest r;
  r.Pid = "pail";
  r.From = 11;
  r.FromSpecified = true;
  // In a paged request Top is the last rank wanted, not a number of rows: 11 through 20 gives ten
  // rows.
  r.Top = 20;
  r.TopSpecified = true;
  const auto page = service.GetPagedResultsForProduct(r);
  ASSERT_EQ(page.Status, ws::EnumsServiceStatus::OK);
  ASSERT_EQ(page.Data->size(), 10u);
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ((*page.Data)[i].RowNum, 11 + i);
    EXPECT_EQ((*page.Data)[i].Cid, "c" + std::to_string(15 - i));  // rank 11 is the 15th best
  }
  // Only 25 clients exist, so ranks 21 through 40 yield the five rows 21 to 25.
  r.From = 21;
  r.Top = 40;
  EXPECT_EQ(service.GetPagedResultsForProduct(r).Data->size(), 5u) << "the last page is short";
  r.From = 30;
  const auto beyond = service.GetPagedResultsForProduct(r);
  EXPECT_EQ(beyond.Status, ws::EnumsServiceStatus::OK);
  // A page past the end is a success with an empty table, which differs from an absent one.
  EXPECT_TRUE(beyond.Data && beyond.Data->empty());
  // Ranks start at 1, so a page from rank 0 is refused.
  r.From = 0;
  EXPECT_EQ(service.GetPagedResultsForProduct(r).Status, ws::EnumsServiceStatus::ERR);
}

TEST_F(ScoreServiceTest, UploadAnswersWithTheCallersTable) {
  Put("a", "5");
  Put("b", "7");
  // The answer is built after the new result is stored: c's own 6 is in the table of two, and a's
  // 5 falls off the end.
  const auto answer = Put("c", "6", 2);
  ASSERT_EQ(answer.Status, ws::EnumsServiceStatus::OK);
  EXPECT_EQ(Cids(answer.Data), (std::vector<std::string>{"b=7", "c=6"}));
}

TEST_F(ScoreServiceTest, IncompleteOrOversizedUploadsAreRefusedWithAMessageAndNotStored) {
  // Each case starts from this request and spoils one field, so a refusal can be put down to that
  // field.
  const auto complete = [] {
    ws::SaveResultRequest r;
    r.Pid = "pail";
    r.Cid = "a";
    r.Result = Decimal::FromInt64(1);
    r.ResultSpecified = true;
    return r;
  };
  struct Case {
    const char* what;
    std::function<void(ws::SaveResultRequest&)> spoil;
  };
  const Case cases[] = {
      {"no product", [](auto& r) { r.Pid.reset(); }},
      {"empty product", [](auto& r) { r.Pid = ""; }},
      {"no client", [](auto& r) { r.Cid.reset(); }},
      {"no result", [](auto& r) { r.ResultSpecified = false; }},
      {"nickname too long", [](auto& r) { r.NickName = std::string(1000, 'n'); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ws::SaveResultRequest r = complete();
    c.spoil(r);
    const auto answer = service.PutResultForProductAndClient(r);
    EXPECT_EQ(answer.Status, ws::EnumsServiceStatus::ERR);
    EXPECT_TRUE(answer.Message && !answer.Message->empty());
  }
  // A call that carries no request at all is refused in the same way.
  EXPECT_EQ(service.PutResultForProductAndClient(std::nullopt).Status, ws::EnumsServiceStatus::ERR);
  EXPECT_TRUE(Top(10).Data->empty()) << "nothing refused was stored";
}

TEST_F(ScoreServiceTest, RowCountsAreCappedAndMissingTopGivesNoRows) {
  for (int i = 0; i < 3; ++i) Put("c" + std::to_string(i), "1");
  ws::TopResultsForProductRequest r;
  r.Pid = "pail";
  // TopSpecified is still false here, so no row count was asked for; the table is present but
  // empty.
  EXPECT_TRUE(service.GetTopResultsForProduct(r).Data->empty());
  // Close to the int32_t maximum of 2,147,483,647; the answer still holds just the three stored
  // rows.
  r.Top = 2'000'000'000;
  r.TopSpecified = true;
  EXPECT_EQ(service.GetTopResultsForProduct(r).Data->size(), 3u);
}

TEST_F(ScoreServiceTest, SettingsComeFromTheProductAndClientTables) {
  // An empty client id marks a setting of the whole product, which comes back in GameParams; those
  // with a client id come back in ClientParams.
  store.SetParam("pail", "", "Speed", "3");
  store.SetParam("pail", "", "Theme", "Farm");
  store.SetParam("pail", "7", "Sound", "off");
  store.SetParam("pail", "8", "Sound", "on");
  store.SetParam("other", "", "Speed", "9");
  ws::SettingsForProductAndClientRequest r;
  r.Pid = "pail";
  r.Cid = "7";
  const auto answer = service.GetSettingsForProductAndClient(r);
  ASSERT_TRUE(answer.GameParams && answer.ClientParams);
  // The Speed of product "other" must not add a third entry.
  ASSERT_EQ(answer.GameParams->size(), 2u);
  EXPECT_EQ((*answer.GameParams)[0].ParamName, "Speed");
  EXPECT_EQ((*answer.GameParams)[0].ParamValue, "3");
  ASSERT_EQ(answer.ClientParams->size(), 1u);
  EXPECT_EQ((*answer.ClientParams)[0].ParamValue, "off");
  // Passing no value removes the setting. The list is then empty but still present, as the next
  // line reads it.
  store.SetParam("pail", "7", "Sound", std::nullopt);
  EXPECT_TRUE(service.GetSettingsForProductAndClient(r).ClientParams->empty());
}

}  // namespace
