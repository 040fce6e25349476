// The storage on its own. The contract tests run against SQLite and against a throwaway
// PostgreSQL cluster (skipped, saying why, where none can start); the rest is SQLite's own.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <thread>

#include "server/PortalStore.h"
#include "server/PostgresPortalStore.h"
#include "server/SqlitePortalStore.h"
#include "tests/server/PostgresCluster.h"
#include "tests/support/TempDir.h"

namespace {

using server::Decimal;

// Each value is compared with its neighbour, and that settles the order of the whole table. It
// holds both ends of the Decimal range, the smallest step below zero, and pairs such as 2 and 10,
// which plain text comparison would put the wrong way round.
TEST(PortalStoreTest, RankKeySortsLikeTheNumbers) {
  const char* ascending[] = {"-79228162514264337593543950335",
                             "-100.5",
                             "-1",
                             "-0.25",
                             "-0.0000000000000000000000000001",
                             "0",
                             "0.001",
                             "1.5",
                             "2",
                             "10",
                             "99999999999999999999",
                             "79228162514264337593543950335"};
  for (std::size_t i = 0; i + 1 < std::size(ascending); ++i) {
    SCOPED_TRACE(std::string(ascending[i]) + " < " + ascending[i + 1]);
    EXPECT_LT(server::RankKey(*Decimal::Parse(ascending[i])),
              server::RankKey(*Decimal::Parse(ascending[i + 1])));
  }
  // Equal numbers written with different scales need the same key. Otherwise 30 and 30.0 would not
  // tie in a ranking, and the earlier upload would lose its precedence.
  EXPECT_EQ(server::RankKey(*Decimal::Parse("1.50")), server::RankKey(*Decimal::Parse("1.5")));
}

TEST(PortalStoreTest, SqliteRefusesASchemaFromANewerBuild) {
  pailtap::test::TempDir dir{"store"};
  const std::string path = (dir / "p.sqlite3").string();
  { server::SqlitePortalStore store(path); }
  // The store has created a valid database and closed it again, so the schema number is the one
  // thing changed behind its back before the reopening.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "PRAGMA user_version = 999", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
  // Braces are needed: with parentheses the statement would declare a variable named path instead
  // of opening the file.
  EXPECT_THROW(server::SqlitePortalStore{path}, server::StoreError);
}

TEST(PortalStoreTest, StoreNamesChooseTheBackend) {
  pailtap::test::TempDir dir{"store"};
  // An empty name falls back to portal.sqlite3 in the directory given as second argument, while
  // the sqlite: prefix below names the file itself and gets an empty directory.
  EXPECT_NE(server::OpenPortalStore("", dir.path().string()), nullptr);
  EXPECT_TRUE(std::filesystem::exists(dir / "portal.sqlite3"));
  EXPECT_NE(server::OpenPortalStore("sqlite:" + (dir / "other.db").string(), ""), nullptr);
  EXPECT_THROW(server::OpenPortalStore("mysql://x", ""), server::StoreError);
  // A host that starts with a slash is a socket directory to libpq, so this fails on the spot
  // without any network. The failure must surface on opening, not at the first query.
  EXPECT_THROW(server::OpenPortalStore("postgresql:///nowhere?host=/nonexistent", ""),
               server::StoreError);
}

// One backend: makes a store, and makes it again over the same data.
class PortalStoreContractTest : public ::testing::TestWithParam<std::string> {
 protected:
  // The database is made here and not in Open, so that a second Open finds the same data. A skip
  // or a failed assertion leaves the store null, and GoogleTest then does not run the test body.
  void SetUp() override {
    if (GetParam() == "postgresql") {
      auto* cluster = pailtap::test::PostgresCluster::Get();
      if (!cluster)
        GTEST_SKIP() << "PostgreSQL cannot start here: "
                     << pailtap::test::PostgresCluster::Reason();
      m_conninfo = cluster->NewDatabase();
      ASSERT_FALSE(m_conninfo.empty()) << "a fresh database";
    }
    store = Open();
  }
  std::unique_ptr<server::PortalStore> Open() {
    if (GetParam() == "postgresql")
      return std::make_unique<server::PostgresPortalStore>(m_conninfo, 4);
    return std::make_unique<server::SqlitePortalStore>((m_dir / "p.sqlite3").string(), 4);
  }
  // A result for product "p" with the nickname "n" plus the client id. The duration stays unset,
  // which lets a test check that a missing value does not come back as zero.
  static server::NewResult Result(const std::string& cid, const char* value) {
    server::NewResult r;
    r.pid = "p";
    r.cid = cid;
    r.result = *Decimal::Parse(value);
    r.nickName = "n" + cid;
    r.dateCreated = server::DateTime::UtcNow();
    return r;
  }
  // Turns rows into text such as "a=30", so one comparison covers order, client and value. The
  // scale is kept: an uploaded 30.0 is expected back as "30.0".
  static std::vector<std::string> Cids(const std::vector<server::RankedRow>& rows) {
    std::vector<std::string> out;
    for (const auto& r : rows) out.push_back(r.cid + "=" + r.result.ToString());
    return out;
  }

  // The store is declared last and so destroyed first, while the directory with its file still
  // exists.
  pailtap::test::TempDir m_dir{"store"};
  std::string m_conninfo;
  std::unique_ptr<server::PortalStore> store;
};

// Clients b, a and d tie at 30 and must appear in upload order. The later 29 of b changes nothing
// in the grouped ranking, and a's 10 is hidden behind its 30.
TEST_P(PortalStoreContractTest, RankingsOrderByResultThenUploadAndGroupByClient) {
  for (auto [cid, value] : {std::pair{"a", "10"},
                            {"b", "30"},
                            {"a", "30"},
                            {"c", "-2.5"},
                            {"d", "30.0"},
                            {"b", "29"},
                            {"e", "100"}})
    store->AddResult(Result(cid, value));
  EXPECT_EQ(Cids(store->BestPerClient("p", 1, 10)),
            (std::vector<std::string>{"e=100", "b=30", "a=30", "d=30.0", "c=-2.5"}));
  // The numbers are the first rank and the row count: from e, b, a, d, c, two rows starting at the
  // third are a and d. Five clients have no sixth rank, so the next query is empty.
  EXPECT_EQ(Cids(store->BestPerClient("p", 3, 2)), (std::vector<std::string>{"a=30", "d=30.0"}));
  EXPECT_TRUE(store->BestPerClient("p", 6, 10).empty());
  EXPECT_EQ(Cids(store->AllResults("p", 4)),
            (std::vector<std::string>{"e=100", "b=30", "a=30", "d=30.0"}));
  EXPECT_EQ(Cids(store->ClientResults("p", "a", 10)), (std::vector<std::string>{"a=30", "a=10"}));
  EXPECT_EQ(store->ClientCount("p"), 5);
  EXPECT_TRUE(store->BestPerClient("other", 1, 10).empty());
  const auto row = store->BestPerClient("p", 1, 1).at(0);
  EXPECT_EQ(row.nickName, "ne");
  EXPECT_FALSE(row.duration.has_value());
}

TEST_P(PortalStoreContractTest, EverythingIsThereAfterReopening) {
  store->AddResult(Result("a", "5"));
  server::Account a;
  a.userName = "ann";
  a.passwordHash = "$argon2id$x";
  a.country = "SK";
  const std::int32_t id = store->AddAccount(a);
  store->SetParam("p", "", "Speed", "3");
  // The old store is closed first. Assigning the result of Open directly would open the second one
  // while the first still held the data.
  store.reset();
  store = Open();
  EXPECT_EQ(store->BestPerClient("p", 1, 10).size(), 1u);
  ASSERT_TRUE(store->FindAccount("ann").has_value());
  EXPECT_EQ(store->FindAccount("ann")->clientId, id);
  EXPECT_EQ(store->Params("p", "").size(), 1u);
  // A result of an account's client shows the account's country.
  store->AddResult(Result(std::to_string(id), "9"));
  // The client id of this upload is the account's id as text, which is what links the two. Its 9
  // beats the earlier 5, so it is the row at the top.
  EXPECT_EQ(store->BestPerClient("p", 1, 1).at(0).country, "SK");
}

TEST_P(PortalStoreContractTest, AccountNamesAreUniqueAndExact) {
  server::Account a;
  a.userName = "Ann";
  a.passwordHash = "h";
  a.email = "ann@example.test";
  const std::int32_t id = store->AddAccount(a);
  // The second attempt must throw and leave nothing behind; the count of one account further down
  // confirms it.
  EXPECT_THROW(store->AddAccount(a), server::StoreError);
  // Names match to the byte: neither another case nor a leading space finds "Ann".
  EXPECT_FALSE(store->FindAccount("ann").has_value());
  EXPECT_FALSE(store->FindAccount(" Ann").has_value());
  ASSERT_TRUE(store->FindAccountById(id).has_value());
  EXPECT_EQ(store->FindAccountById(id)->email, "ann@example.test");
  EXPECT_FALSE(store->FindAccountById(id)->tel.has_value());
  EXPECT_EQ(store->Accounts().size(), 1u);
  // The return value tells whether there was anything to remove, so the second call gives false
  // instead of throwing.
  EXPECT_TRUE(store->RemoveAccount("Ann"));
  EXPECT_FALSE(store->RemoveAccount("Ann"));
  EXPECT_TRUE(store->Accounts().empty());
}

// Product-wide parameters use an empty client id, and the store keeps them apart from a client's
// own: after Sound is removed, client 7 has none, although Speed is still set for the product.
TEST_P(PortalStoreContractTest, ParametersAreSetReplacedAndRemoved) {
  store->SetParam("p", "", "Speed", "3");
  store->SetParam("p", "", "Speed", "4");
  store->SetParam("p", "7", "Sound", "off");
  ASSERT_EQ(store->Params("p", "").size(), 1u);
  EXPECT_EQ(store->Params("p", "")[0].value, "4");
  EXPECT_EQ(store->Params("p", "7")[0].name, "Sound");
  store->SetParam("p", "7", "Sound", std::nullopt);
  EXPECT_TRUE(store->Params("p", "7").empty());
}

TEST_P(PortalStoreContractTest, UploadsFromManyThreadsAreAllKeptAndTheBestStaysRight) {
  // The values t * 40 + i run from 0 to 319 without repeats, so no ties depend on how the threads
  // interleave.
  constexpr int kThreads = 8, kEach = 40;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        store->AddResult(
            Result("c" + std::to_string(i % 5), std::to_string(t * kEach + i).c_str()));
        store->BestPerClient("p", 1, 3);  // readers run between the writers
      }
    });
  for (auto& t : threads) t.join();
  // The limit is far above the 320 uploads, so a lost or doubled row would show in the count.
  EXPECT_EQ(store->AllResults("p", 100000).size(), static_cast<std::size_t>(kThreads * kEach));
  // The last thread has t = 7; its uploads 35 to 39 go to c0 to c4 with 315 to 319. The ranking
  // must therefore read 319 down to 315, whichever thread finished last.
  const auto best = store->BestPerClient("p", 1, 10);
  ASSERT_EQ(best.size(), 5u);
  // The last thread's last five uploads are the five largest values, one per client.
  for (std::size_t k = 0; k < best.size(); ++k)
    EXPECT_EQ(best[k].result, Decimal::FromInt64(kThreads * kEach - 1 - static_cast<int>(k)));
}

// The strings serve as parameter and as test name suffix, so they must be made of characters
// GoogleTest allows in names. Anything but "postgresql" opens SQLite in the fixture.
INSTANTIATE_TEST_SUITE_P(Backends, PortalStoreContractTest,
                         ::testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return info.param; });

}  // namespace
