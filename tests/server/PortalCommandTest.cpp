// `pailtap-portal account …` and `param …` run as a program: the password read from standard
// input and kept only as a slow hash, names that clash or are missing, and a database that cannot
// be opened.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "BaseService/WebServices/MD5Hash.h"
#include "server/SqlitePortalStore.h"
#include "tests/support/TempDir.h"

namespace {

const std::string kBinary = std::string(PAILTAP_TEST_BINARY_DIR) + "/apps/pailtap-portal";

struct ToolRun {
  int status = -1;
  std::string out;
};

class PortalCommandTest : public ::testing::Test {
 protected:
  pailtap::test::TempDir dir{"portal-cli"};

  // Runs the tool with `args` (already quoted for the shell) and `input` on standard input.
  ToolRun Tool(const std::string& args, const std::string& input = "") {
    const std::string in = (dir / "stdin").string();
    std::ofstream(in) << input;
    const std::string cmd = "PAILTAP_PORTAL_HASH_PASSES=1 PAILTAP_PORTAL_HASH_MEMORY_KIB=64 " +
                            kBinary + " --data-dir " + dir.path().string() + " " + args + " <" +
                            in + " 2>/dev/null";
    ToolRun r;
    FILE* p = popen(cmd.c_str(), "r");
    char buf[512];
    while (p && std::fgets(buf, sizeof buf, p)) r.out += buf;
    const int s = p ? pclose(p) : -1;
    r.status = WIFEXITED(s) ? WEXITSTATUS(s) : -1;
    return r;
  }

  // The database file and its write-ahead log, where the newest pages are until a checkpoint.
  std::string DatabaseBytes() {
    std::stringstream ss;
    for (const char* name : {"portal.sqlite3", "portal.sqlite3-wal"}) {
      std::ifstream in(dir / name, std::ios::binary);
      ss << in.rdbuf();
    }
    return ss.str();
  }
};

TEST_F(PortalCommandTest, AccountsAreAddedListedAndRemovedWithThePasswordFromStandardInput) {
  const ToolRun added =
      Tool("account add ann --email ann@example.test --country SK", "pass word!\n");
  ASSERT_EQ(added.status, 0);
  EXPECT_EQ(added.out, "1\n");
  const ToolRun list = Tool("account list");
  EXPECT_EQ(list.status, 0);
  EXPECT_EQ(list.out, "1\tann\tann@example.test\tSK\n");

  // Neither the password nor the MD5 text the client proves it with is kept, only the slow hash.
  Tool("param set pail Speed 3");
  const std::string bytes = DatabaseBytes();
  EXPECT_NE(bytes.find("ann@example.test"), std::string::npos) << "the account is in these bytes";
  EXPECT_EQ(bytes.find("pass word!"), std::string::npos);
  EXPECT_EQ(bytes.find(BaseService::WebServices::MD5Hash::GetMD5hashFromString("pass word!")),
            std::string::npos);
  server::SqlitePortalStore store((dir / "portal.sqlite3").string(), 1);
  EXPECT_EQ(store.FindAccount("ann")->passwordHash.rfind("$argon2id$", 0), 0u);
  EXPECT_EQ(store.Params("pail", "").at(0).value, "3");

  EXPECT_EQ(Tool("account add ann", "other\n").status, 1) << "the name is taken";
  EXPECT_EQ(Tool("account add bob", "").status, 1) << "no password on standard input";
  EXPECT_EQ(Tool("account remove bob").status, 1);
  EXPECT_EQ(Tool("account remove ann").status, 0);
  EXPECT_EQ(Tool("account list").out, "");
}

TEST_F(PortalCommandTest, AnUnknownDatabaseOrAMissingCertificateEndsWithAnError) {
  EXPECT_EQ(Tool("--database mysql://x account list").status, 1);
  EXPECT_EQ(Tool("serve --cert /nonexistent.pem --key /nonexistent.pem --port 0").status, 1);
}

}  // namespace
