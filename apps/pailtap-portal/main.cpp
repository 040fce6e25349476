// pailtap-portal: our own server for the score and client services, and the commands that keep
// its accounts and parameters.
//
//   pailtap-portal serve --cert cert.pem --key key.pem [--port 8443] [--workers 8]
//   pailtap-portal account add NAME [--email …]   (password on standard input)
//   pailtap-portal account remove NAME | account list
//   pailtap-portal param set PID NAME VALUE [--client CID] | param remove PID NAME [--client CID]
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <thread>

#include "BaseService/WebServices/MD5Hash.h"
#include "BuildSettings.h"
#include "server/ClientAccountService.h"
#include "server/LoginThrottle.h"
#include "server/PasswordHasher.h"
#include "server/PortalServer.h"
#include "server/PortalStore.h"
#include "server/ScoreService.h"

namespace {

// The password comes from standard input, never the command line where others can read it; at a
// terminal it is asked for without echo.
std::optional<std::string> ReadPassword() {
  // Only a terminal gets a prompt and has its echo changed; piped input is read as it comes.
  const bool tty = isatty(STDIN_FILENO);
  termios saved{};
  if (tty) {
    // The prompt goes to standard error, so standard output carries nothing but the command's
    // result.
    std::fprintf(stderr, "Password: ");
    tcgetattr(STDIN_FILENO, &saved);
    termios quiet = saved;
    quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
    tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
  }
  std::string line;
  const bool got = static_cast<bool>(std::getline(std::cin, line));
  if (tty) {
    // Restored before the result is looked at, so the terminal gets its echo back at end of input
    // too. The line break stands in for the Enter that was not echoed.
    tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    std::fprintf(stderr, "\n");
  }
  // Fails only when the input ends before any character. A last line without a line break still
  // counts.
  if (!got) return std::nullopt;
  // Input with Windows line endings leaves a carriage return, which would otherwise become part of
  // the password.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

// An option left out leaves its string empty, so the account stores no value for it. An option
// given as empty text counts the same.
std::optional<std::string> Opt(const std::string& s) {
  return s.empty() ? std::nullopt : std::optional<std::string>(s);
}

// Runs the server until a signal or a failure ends it, and returns the exit code. The hasher,
// throttle and services are declared before the server, so they are destroyed after it.
int Serve(server::PortalStore& store, server::PortalServerOptions options,
          const std::string& portFile) {
  const server::PasswordHasher hasher(server::PasswordHasher::CostFromSettings());
  server::LoginThrottle::Limits limits;
  // The limits' own initial values are the fallbacks, so a setting that is absent changes nothing.
  limits.maxFailures = static_cast<int>(
      pailtap::settings::GetInt("PAILTAP_PORTAL_LOGIN_FAILURES", limits.maxFailures));
  limits.window = std::chrono::seconds(pailtap::settings::GetInt(
      "PAILTAP_PORTAL_LOGIN_WINDOW_S", static_cast<long long>(limits.window.count())));
  server::LoginThrottle throttle(limits);
  server::ScoreService score(store);
  server::ClientAccountService client(store, hasher, throttle);

  // Signals are taken by one thread that stops the server, so the main thread ends normally and
  // the store closes cleanly.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  // A new thread inherits the mask of the one that creates it. Blocking before the server and the
  // stopper exist keeps SIGINT and SIGTERM from ending the process through either, and leaves them
  // pending for sigwait.
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  // Writing to a connection the other side has closed then returns an error instead of ending the
  // whole process.
  signal(SIGPIPE, SIG_IGN);

  // The options are moved away here; afterwards the port is asked of the server, which knows the
  // real one even when 0 was requested.
  server::PortalServer http(std::move(options), score.Soap(), client.Soap());
  if (!portFile.empty()) {
    // Written under another name and then renamed, so a reader waiting for the file never finds it
    // half written. The stream is a temporary: it is flushed and closed at the end of its
    // statement, before the rename.
    const std::string tmp = portFile + ".tmp";
    std::ofstream(tmp) << http.Port() << "\n";
    std::rename(tmp.c_str(), portFile.c_str());
  }
  std::fprintf(stderr, "pailtap-portal: serving on port %d\n", http.Port());
  std::thread stopper([&] {
    int sig = 0;
    sigwait(&stopSignals, &sig);
    http.Stop();
  });
  // Blocks until the stopper calls Stop or the server ends by itself.
  const bool ok = http.Run();
  if (stopper.joinable()) {
    // Run can also end by itself (a failed listen); wake the signal thread so it can go.
    pthread_kill(stopper.native_handle(), SIGTERM);
    // The thread uses the server and the signal set by reference, so it must have ended before
    // they go out of scope.
    stopper.join();
  }
  return ok ? 0 : 1;
}

}  // namespace

// Settings supply the defaults, the command line overrides them, and exactly one command then runs
// against the store. The exit code is 0 on success and 1 on a failed command.
int main(int argc, char** argv) {
  CLI::App app{"pailtap-portal: the score and client services for Pailtap"};
  app.require_subcommand(1);
  // Read before the options are bound: an option that is not given leaves its variable as it is,
  // so the setting stays in force.
  std::string dataDir = pailtap::settings::Get("PAILTAP_PORTAL_DATA_DIR", "portal-data");
  std::string database = pailtap::settings::Get("PAILTAP_PORTAL_DATABASE", "");
  app.add_option("--data-dir", dataDir, "folder of the SQLite database (default portal-data)");
  app.add_option("--database", database,
                 "sqlite (default), sqlite:PATH or postgresql://user@host/db");

  // Must come before the options below, since capture_default_str copies the current values into
  // the help text.
  server::PortalServerOptions options = server::PortalServerOptions::FromSettings();
  std::string portFile;
  auto* serve = app.add_subcommand("serve", "serve both services over HTTPS");
  serve->add_option("--host", options.host, "address to listen on")->capture_default_str();
  serve->add_option("--port", options.port, "port; 0 picks a free one")->capture_default_str();
  serve->add_option("--cert", options.certFile, "PEM certificate")->required();
  serve->add_option("--key", options.keyFile, "PEM private key")->required();
  serve->add_option("--workers", options.workers, "connections served at once")
      ->check(CLI::PositiveNumber)
      ->capture_default_str();
  serve->add_option("--max-request-bytes", options.maxRequestBytes, "largest request body")
      ->capture_default_str();
  serve->add_option("--read-timeout", options.readTimeoutSeconds, "seconds")->capture_default_str();
  serve
      ->add_option("--request-deadline", options.requestDeadlineSeconds,
                   "seconds a connection has for each request")
      ->capture_default_str();
  serve->add_option("--port-file", portFile, "write the port bound to this file");

  auto* account = app.add_subcommand("account", "portal accounts");
  account->require_subcommand(1);
  // Shared by the add and remove commands, as pid, paramName and cid are by the two param
  // commands. Only one of them is parsed in a run, so they never mix.
  std::string name, firstName, lastName, email, tel, country;
  auto* add = account->add_subcommand("add", "add an account; the password is read from stdin");
  add->add_option("NAME", name, "user name")->required();
  add->add_option("--first-name", firstName);
  add->add_option("--last-name", lastName);
  add->add_option("--email", email);
  add->add_option("--tel", tel);
  add->add_option("--country", country, "country code");
  auto* remove = account->add_subcommand("remove", "remove an account");
  remove->add_option("NAME", name, "user name")->required();
  auto* list = account->add_subcommand("list", "list the accounts");

  auto* param = app.add_subcommand("param", "game and client parameters of a product");
  param->require_subcommand(1);
  std::string pid, paramName, value, cid;
  auto* set = param->add_subcommand("set", "set a parameter");
  set->add_option("PID", pid)->required();
  set->add_option("NAME", paramName)->required();
  set->add_option("VALUE", value)->required();
  set->add_option("--client", cid, "client number; without it, a game parameter");
  auto* unset = param->add_subcommand("remove", "remove a parameter");
  unset->add_option("PID", pid)->required();
  unset->add_option("NAME", paramName)->required();
  unset->add_option("--client", cid, "client number; without it, a game parameter");

  // Returns from main on a wrong command line or a request for help, before the database is
  // touched.
  CLI11_PARSE(app, argc, argv);

  try {
    // Serving gets one connection per worker but at least two: 1 worker gives 2, 8 give 8. The
    // other commands do one thing and need one.
    const int connections = serve->parsed() ? std::max(2, options.workers) : 1;
    // Opened inside the try, so a database that cannot be opened is reported like any other error.
    // It also comes before the password prompt, so nobody types one in vain.
    auto store = server::OpenPortalStore(database, dataDir, connections);
    if (serve->parsed()) return Serve(*store, options, portFile);
    if (add->parsed()) {
      const std::optional<std::string> password = ReadPassword();
      if (!password) {
        std::fprintf(stderr, "error: no password on standard input\n");
        return 1;
      }
      // Takes its cost from the same setting as the server does.
      const server::PasswordHasher hasher(server::PasswordHasher::CostFromSettings());
      server::Account a;
      a.userName = name;
      // The client proves its password with the MD5 text; that is what the slow hash covers.
      a.passwordHash =
          hasher.Hash(BaseService::WebServices::MD5Hash::GetMD5hashFromString(*password));
      a.firstName = Opt(firstName);
      a.lastName = Opt(lastName);
      a.email = Opt(email);
      a.tel = Opt(tel);
      a.country = Opt(country);
      a.dateCreated = server::DateTime::UtcNow();
      // The number AddAccount returns is all this command writes to standard output, so a script
      // can read it directly.
      std::printf("%d\n", store->AddAccount(a));
      return 0;
    }
    if (remove->parsed()) {
      if (!store->RemoveAccount(name)) {
        std::fprintf(stderr, "error: no account named %s\n", name.c_str());
        return 1;
      }
      return 0;
    }
    if (list->parsed()) {
      // One account per line, always four columns separated by tabs: a missing email or country
      // leaves its column empty.
      for (const server::Account& a : store->Accounts())
        std::printf("%d\t%s\t%s\t%s\n", a.clientId, a.userName.c_str(),
                    a.email.value_or("").c_str(), a.country.value_or("").c_str());
      return 0;
    }
    if (set->parsed()) {
      // An empty cid, the case without --client, means a game parameter.
      store->SetParam(pid, cid, paramName, value);
      return 0;
    }
    if (unset->parsed()) {
      // Removing is setting to no value; an empty text would be a value.
      store->SetParam(pid, cid, paramName, std::nullopt);
      return 0;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "error: %s\n", e.what());
    return 1;
  }
  // Reached only if no command was parsed, which require_subcommand already rules out.
  return 1;
}
