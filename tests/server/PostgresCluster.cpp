// initdb and pg_ctl in a private folder; postgres refuses to run as root, so as root the cluster
// belongs to "nobody".
#include "tests/server/PostgresCluster.h"

#include <libpq-fe.h>
#include <pwd.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

namespace pailtap::test {
namespace {

// Runs at most one private PostgreSQL server per test process and makes new databases on it. Get()
// calls Start() once; on failure the reason is kept in the string below for Reason(), and later
// calls return null again without another try. Start() settles the binaries, folder and user
// before it runs initdb and pg_ctl, and the destructor builds its stop command from the same three
// values.
std::string& ReasonText() {
  static std::string reason;
  return reason;
}

// The newest installed server's binaries.
std::string FindBinaries() {
  std::error_code ec;
  std::string best;
  // With an error_code, a missing folder gives an empty range instead of an exception, so the
  // result stays empty and Start() reports that no server is installed.
  for (const auto& e : std::filesystem::directory_iterator("/usr/lib/postgresql", ec)) {
    const auto bin = e.path() / "bin";
    if (std::filesystem::exists(bin / "initdb") && bin.string() > best) best = bin.string();
  }
  return best;
}

}  // namespace

PostgresCluster* PostgresCluster::Get() {
  static std::unique_ptr<PostgresCluster> cluster = [] {
    std::unique_ptr<PostgresCluster> c(new PostgresCluster);
    std::string why;
    if (!c->Start(why)) {
      ReasonText() = why;
      c.reset();
    }
    return c;
  }();
  return cluster.get();
}

const std::string& PostgresCluster::Reason() { return ReasonText(); }

bool PostgresCluster::Start(std::string& why) {
  m_bin = FindBinaries();
  if (m_bin.empty()) {
    why = "no PostgreSQL server is installed (Debian's postgresql package)";
    return false;
  }
  // mkdtemp writes the chosen name over the X's, so this must be a writable array.
  char pattern[] = "/tmp/pailtap-pg-XXXXXX";
  if (!mkdtemp(pattern)) {
    why = "no temporary folder";
    return false;
  }
  // Set as soon as the folder exists, because the destructor cleans up only when m_dir is filled
  // in.
  m_dir = pattern;
  if (geteuid() == 0) {
    const passwd* nobody = getpwnam("nobody");
    if (!nobody || access("/usr/sbin/runuser", X_OK) != 0 ||
        chown(m_dir.c_str(), nobody->pw_uid, nobody->pw_gid) != 0) {
      why = "running as root without a way to run PostgreSQL as an unprivileged user";
      return false;
    }
    // The trailing space matters: the prefix is joined directly to the command's path.
    m_runAs = "/usr/sbin/runuser -u nobody -- ";
  }
  const std::string log = " >>" + m_dir + "/log 2>&1";
  const std::string init = m_runAs + m_bin + "/initdb -D " + m_dir + "/data -U portal -A trust " +
                           "-E UTF8 --no-sync" + log;
  if (std::system(init.c_str()) != 0) {
    why = "initdb failed (see " + m_dir + "/log)";
    return false;
  }
  // A socket in our own folder and no TCP listener: nothing outside this machine can reach it.
  const std::string start = m_runAs + m_bin + "/pg_ctl -D " + m_dir + "/data -l " + m_dir +
                            "/server.log -w -t 30 -o \"-k " + m_dir +
                            " -c listen_addresses= -p 5432 -F\" start" + log;
  // Because of -w, pg_ctl returns success only once the server is ready, so NewDatabase() can
  // connect at once.
  if (std::system(start.c_str()) != 0) {
    why = "the server did not start (see " + m_dir + "/server.log)";
    return false;
  }
  return true;
}

PostgresCluster::~PostgresCluster() {
  if (m_dir.empty()) return;
  const std::string stop =
      m_runAs + m_bin + "/pg_ctl -D " + m_dir + "/data -m immediate -w stop >/dev/null 2>&1";
  (void)std::system(stop.c_str());
  std::error_code ec;
  std::filesystem::remove_all(m_dir, ec);
}

std::string PostgresCluster::NewDatabase() {
  // Process 4242 gets t4242_1, then t4242_2; such names need no quoting in SQL.
  const std::string name = "t" + std::to_string(getpid()) + "_" + std::to_string(++m_databases);
  // libpq takes a host that starts with a slash as the socket's folder. CREATE DATABASE needs a
  // database to connect to first, and initdb makes "postgres".
  PGconn* c = PQconnectdb(("host=" + m_dir + " port=5432 user=portal dbname=postgres").c_str());
  PGresult* r = PQexec(c, ("CREATE DATABASE " + name).c_str());
  // A failed connection ends up here too, since the query on it cannot give PGRES_COMMAND_OK.
  const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
  PQclear(r);
  PQfinish(c);
  return ok ? "postgresql:///" + name + "?host=" + m_dir + "&port=5432&user=portal" : std::string();
}

}  // namespace pailtap::test
