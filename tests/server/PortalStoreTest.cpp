// The SQLite store on its own: the sortable text of a result, the schema on reopening, accounts,
// and uploads from many threads at once.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <thread>

#include "server/SqlitePortalStore.h"
#include "tests/support/TempDir.h"

namespace {

using server::Decimal;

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
  EXPECT_EQ(server::RankKey(*Decimal::Parse("1.50")), server::RankKey(*Decimal::Parse("1.5")));
}

TEST(PortalStoreTest, ReopenedStoreKeepsEverythingAndRefusesASchemaFromANewerBuild) {
  pailtap::test::TempDir dir{"store"};
  const std::string path = (dir / "p.sqlite3").string();
  {
    server::SqlitePortalStore store(path);
    server::NewResult r;
    r.pid = "p";
    r.cid = "1";
    r.result = Decimal::FromInt64(5);
    store.AddResult(r);
    server::Account a;
    a.userName = "ann";
    a.passwordHash = "$argon2id$x";
    store.AddAccount(a);
  }
  {
    server::SqlitePortalStore store(path);
    EXPECT_EQ(store.BestPerClient("p", 1, 10).size(), 1u);
    EXPECT_TRUE(store.FindAccount("ann").has_value());
    EXPECT_GE(store.SchemaVersion(), 1);
  }
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "PRAGMA user_version = 999", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
  EXPECT_THROW(server::SqlitePortalStore{path}, server::StoreError);
}

TEST(PortalStoreTest, AccountNamesAreUniqueAndExact) {
  pailtap::test::TempDir dir{"store"};
  server::SqlitePortalStore store((dir / "p.sqlite3").string());
  server::Account a;
  a.userName = "Ann";
  a.passwordHash = "h";
  a.email = "ann@example.test";
  const std::int32_t id = store.AddAccount(a);
  EXPECT_THROW(store.AddAccount(a), server::StoreError);
  EXPECT_FALSE(store.FindAccount("ann").has_value());
  EXPECT_FALSE(store.FindAccount(" Ann").has_value());
  ASSERT_TRUE(store.FindAccountById(id).has_value());
  EXPECT_EQ(store.FindAccountById(id)->email, "ann@example.test");
  EXPECT_TRUE(store.RemoveAccount("Ann"));
  EXPECT_FALSE(store.RemoveAccount("Ann"));
  EXPECT_TRUE(store.Accounts().empty());
}

TEST(PortalStoreTest, UploadsFromManyThreadsAreAllKeptAndTheBestStaysRight) {
  pailtap::test::TempDir dir{"store"};
  server::SqlitePortalStore store((dir / "p.sqlite3").string(), 4);
  constexpr int kThreads = 8, kEach = 40;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        server::NewResult r;
        r.pid = "p";
        r.cid = "c" + std::to_string(i % 5);
        r.result = Decimal::FromInt64(t * kEach + i);
        store.AddResult(r);
        store.BestPerClient("p", 1, 3);  // readers run between the writers
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(store.AllResults("p", 100000).size(), static_cast<std::size_t>(kThreads * kEach));
  const auto best = store.BestPerClient("p", 1, 10);
  ASSERT_EQ(best.size(), 5u);
  // Client c(i%5) last saw i = kEach-5+k from the last thread: the five largest values overall.
  for (std::size_t k = 0; k < best.size(); ++k)
    EXPECT_EQ(best[k].result, Decimal::FromInt64(kThreads * kEach - 1 - static_cast<int>(k)));
  EXPECT_EQ(store.ClientCount("p"), 5);
}

}  // namespace
