// `pailtap-tool service …` run as a program against the loopback server: arguments to the call, the
// answer to JSON, "no response" with status 2, and the password kept off the command line.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "tests/support/LoopbackHttpsServer.h"
#include "tests/support/ShellText.h"
#include "tests/support/TempDir.h"
#include "tests/support/XmlCanonical.h"

namespace {

using pailtap::test::ReadWholeFile;
using pailtap::test::ShellQuote;

using pailtap::test::LoopbackHttpsServer;
using pailtap::test::ReceivedRequest;
using pailtap::test::ScopedEnv;

// Runs the built pailtap-tool binary once per call and judges it from outside: by exit status, by
// standard output and error text, and by the requests that reached the fixture's HTTPS server. The
// fixture writes a configuration that points both services at that server and sets environment
// variables that the child process inherits. Run completes a service call and hands it to RunLine,
// which goes through a shell with all three standard streams redirected to files. Since RunLine
// returns only when the tool has ended, a canned answer must be loaded before the call, and
// recorded requests are read after it.
const std::string kScoreNs = "http://actions.test/productresultservice.svc";
const std::string kClientNs = "http://actions.test/clientservice.svc";
const std::string kDc = "http://schemas.datacontract.org/2004/07/";
// Namespace names are compared as exact strings, so their spelling is part of the contract. kDc
// must stay above the constants built from it, because objects in one file are initialised in
// order of definition.
const std::string kBo = kDc + "WebAdmin.WebService.BussinessObject";
const std::string kBoPr = kDc + "WebAdmin.WebService.BussinessObject.ProductResult";
const std::string kRowNs = kDc + "WebAdmin.DB.Models.ProductResult.Export";
const std::string kXsi = "http://www.w3.org/2001/XMLSchema-instance";

struct RunResult {
  // Stays -1 when the binary is missing; a normal exit gives 0 to 255, so the two cannot be
  // confused.
  int status = -1;
  std::string out;
  std::string err;
};

// Member order matters: dir and server come first because later initialisers take the
// configuration path and the CA file from them. The environment is changed in this process, as the
// tool started by std::system inherits it.
class ServiceCommandTest : public ::testing::Test {
 protected:
  pailtap::test::TempDir dir{"service-command"};
  LoopbackHttpsServer server;
  ScopedEnv trust{"PAILTAP_CA_FILE", server.CaFile()};
  ScopedEnv actions{"PAILTAP_SOAP_ACTION_BASE", "http://actions.test/"};
  // A password set in the developer's shell would otherwise reach the tool and let the case
  // without a password go through.
  ScopedEnv noPassword{"PAILTAP_PORTAL_PASSWORD", std::nullopt};
  std::string config = (dir / "AppConfig.xml").string();

  void SetUp() override {
    // The temporary stream closes at the end of the statement, so the file is complete before a
    // run reads it.
    std::ofstream(config) << "<AppConfig><Services><S name=\"ProductResultService\" url=\""
                          << server.Url("/service/ProductResultService.svc")
                          << "\"/><S name=\"ClientService\" url=\""
                          << server.Url("/service/ClientService.svc")
                          << "\"/></Services></AppConfig>";
  }

  // Puts the word service in front and --config with its path behind, so ClientService
  // GetCountries becomes service ClientService GetCountries --config PATH. Without an input the
  // tool meets the end of standard input at once instead of waiting at a terminal.
  RunResult Run(const std::vector<std::string>& args, const std::string& input = "") const {
    std::vector<std::string> line = {"service"};
    line.insert(line.end(), args.begin(), args.end());
    line.insert(line.end(), {"--config", config});
    return RunLine(line, input);
  }

  // The whole command line after the program's name.
  RunResult RunLine(const std::vector<std::string>& args, const std::string& input = "") const {
    const std::string tool = std::string(PAILTAP_TEST_BINARY_DIR) + "/apps/pailtap-tool";
    if (!std::filesystem::exists(tool)) {
      // ASSERT macros need a void function, so the failure is recorded and an empty result
      // returned, whose status -1 fails the caller's own check.
      ADD_FAILURE() << "build the pailtap-tool target first: " << tool;
      return {};
    }
    // Written even when empty, as the redirection needs a file; a later run in the same test
    // replaces it.
    std::ofstream(dir / "in") << input;
    std::string cmd = ShellQuote(tool);
    // Quoted one by one, so that deviceDesc=Pixel 9 arrives as a single argument despite its
    // space.
    for (const auto& a : args) cmd += " " + ShellQuote(a);
    cmd += " < " + ShellQuote((dir / "in").string()) + " > " + ShellQuote((dir / "out").string()) +
           " 2> " + ShellQuote((dir / "err").string());
    // std::system returns a wait status, not the exit code: on Linux, exit 2 comes back as 512,
    // which WEXITSTATUS turns into 2 again.
    const int raw = std::system(cmd.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadWholeFile(dir / "out"),
            ReadWholeFile(dir / "err")};
  }
};

TEST_F(ServiceCommandTest, CallsTheOperationWithNamedArgumentsAndPrintsTheAnswerAsJson) {
  // The answer mixes namespaces on purpose of the format: the wrapper is in kScoreNs, Message and
  // Status in kBo, Data in kBoPr and the row's fields in kRowNs.
  server.Answer(
      {200,
       pailtap::test::WcfEnvelope(
           "<GetPagedResultsForProductResponse xmlns=\"" + kScoreNs +
           "\"><GetPagedResultsForProductResult xmlns:a=\"" + kBoPr + "\" xmlns:i=\"" + kXsi +
           "\"><Message i:nil=\"true\" xmlns=\"" + kBo + "\"/><Status xmlns=\"" + kBo +
           "\">OK</Status><a:Data xmlns:b=\"" + kRowNs +
           "\"><b:ProductResultExport><b:Cid>c-11</b:Cid><b:Country i:nil=\"true\"/>"
           "<b:DateCreated>2026-12-20T10:00:00Z</b:DateCreated><b:NickName>Eleven</b:NickName>"
           "<b:Result>938.7655</b:Result><b:RowNum>11</b:RowNum></b:ProductResultExport></a:Data>"
           "</GetPagedResultsForProductResult></GetPagedResultsForProductResponse>")});

  // The arguments are named, so their order is free: they are given as pid, top, from, while the
  // expected body holds From, Pid, Top.
  const RunResult r =
      Run({"ProductResultService", "GetPagedResultsForProduct", "pid=p-1", "top=10", "from=11"});
  ASSERT_EQ(r.status, 0) << r.err;

  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  // Compared as XML rather than as text, so the test does not pin down how the tool writes the
  // same document.
  EXPECT_TRUE(
      pailtap::test::XmlEquivalent("<s:Envelope "
                                   "xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/"
                                   "\"><s:Body><GetPagedResultsForProduct xmlns=\"" +
                                       kScoreNs + "\"><request xmlns:a=\"" + kBoPr +
                                       "\"><a:From>11</a:From><a:Pid>p-1</a:Pid><a:Top>10</a:Top></"
                                       "request></GetPagedResultsForProduct></s:Body>"
                                       "</s:Envelope>",
                                   requests[0].body));

  const auto json = nlohmann::ordered_json::parse(r.out);
  // Nil elements become null, RowNum becomes the number 11, and Result stays the string 938.7655.
  // The additional pair of braces makes Data an array with one row. ordered_json keeps the members
  // in sequence, so their order is compared too.
  const nlohmann::ordered_json expected = {
      {"Message", nullptr},
      {"Status", "OK"},
      {"Data",
       {{{"Cid", "c-11"},
         {"Country", nullptr},
         {"DateCreated", "2026-12-20T10:00:00Z"},
         // Duration was not sent, so its flag is unset and it is left out.
         {"NickName", "Eleven"},
         {"Result", "938.7655"},
         {"RowNum", 11}}}},
  };
  EXPECT_EQ(json, expected) << r.out;
}

TEST_F(ServiceCommandTest, ReadsDateTimesInIso8601AndSendsAllTwelveUploadValues) {
  // The request is recorded although the answer is a fault, so one run checks both what was sent
  // and that a fault ends as no response with status 2.
  server.Answer({500, pailtap::test::SoapFaultEnvelope("stored nothing")});
  const RunResult r =
      Run({"ProductResultService", "PutResultForProductAndClient", "cid=c", "cidE=e",
           "endTime=2026-12-22T23:25:10.5+01:00", "startTime=2026-12-22T22:24:00Z", "deviceType=2",
           "deviceDesc=Pixel 9", "duration=70500", "did=d", "nickname=Mia", "result=929.5", "pid=p",
           "top=10"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "no response\n");
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  const auto canonical = pailtap::test::CanonicalXml(requests[0].body);
  ASSERT_TRUE(canonical);
  // The quotes belong to the searched text, so 70500 is not found inside a longer number. The end
  // time must keep its fraction and its +01:00 offset instead of being converted to UTC.
  for (const char* text : {"\"2026-12-22T23:25:10.5+01:00\"", "\"2026-12-22T22:24:00Z\"",
                           "\"Pixel 9\"", "\"70500\"", "\"929.5\"", "\"Mia\""})
    EXPECT_NE(canonical->find(text), std::string::npos) << text << "\n" << *canonical;
}

TEST_F(ServiceCommandTest, ThePasswordComesFromTheEnvironmentOrStandardInputOnly) {
  const std::string answer = pailtap::test::WcfEnvelope(
      "<GetClientContactInfoResponse xmlns=\"" + kClientNs +
      "\"><GetClientContactInfoResult xmlns:a=\"" + kBo +
      "\"><a:Status>OK</a:Status><a:ClientId>4711</a:ClientId></GetClientContactInfoResult>"
      "</GetClientContactInfoResponse>");
  // Loaded once for both successful calls below; clearing the requests leaves the answer in place.
  server.Answer({200, answer});
  const std::string hashOfSecret = "5eb65d433a752f20d1da4eb86c784c8a";  // MD5 of "secret"
  // Looks at the latest request only. The check for an empty list comes first because back() on an
  // empty vector is undefined.
  auto sentHash = [&] {
    const auto requests = server.Requests();
    return !requests.empty() && requests.back().body.find(hashOfSecret) != std::string::npos;
  };

  // The expected hash covers the six letters alone, so the tool has to drop the line end before
  // hashing.
  RunResult fromStdin = Run({"ClientService", "GetClientContactInfo", "userName=mia"}, "secret\n");
  ASSERT_EQ(fromStdin.status, 0) << fromStdin.err;
  EXPECT_EQ(nlohmann::json::parse(fromStdin.out)["ClientId"], 4711);
  EXPECT_TRUE(sentHash());

  // Without this, the request of the first call could satisfy the check for the second.
  server.ClearRequests();
  {
    // The environment wins over standard input: had the line below been used, the hash would
    // differ. The block ends the setting before the command line case.
    ScopedEnv env("PAILTAP_PORTAL_PASSWORD", "secret");
    RunResult fromEnv =
        Run({"ClientService", "GetClientContactInfo", "userName=mia"}, "not this\n");
    ASSERT_EQ(fromEnv.status, 0) << fromEnv.err;
    EXPECT_TRUE(sentHash());
  }

  server.ClearRequests();
  RunResult onCommandLine =
      Run({"ClientService", "GetClientContactInfo", "userName=mia", "password=secret"});
  EXPECT_EQ(onCommandLine.status, 1);
  EXPECT_NE(onCommandLine.err.find("never taken from the command line"), std::string::npos)
      << onCommandLine.err;
  // This also means that the tool's own wording may not contain the word used as the password
  // here.
  EXPECT_EQ(onCommandLine.err.find("secret"), std::string::npos) << "the password is not echoed";
  EXPECT_TRUE(server.Requests().empty());
}

TEST_F(ServiceCommandTest, MistakesAreReportedBeforeAnythingIsSent) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
  };
  // Each list departs from a valid call in one respect. GetTopResultsForProduct takes pid and top,
  // so leaving out top, adding from, or giving top=five is each a mistake of its own. The upload
  // has its twelve arguments and only endTime is unreadable.
  const Case cases[] = {
      {"unknown service", {"ScoreService", "GetTopResultsForProduct", "pid=p", "top=5"}},
      {"unknown operation",
       {"ProductResultService", "GetTopResultsForProductNotGroupped", "pid=p", "top=5"}},
      {"missing argument", {"ProductResultService", "GetTopResultsForProduct", "pid=p"}},
      {"unknown argument",
       {"ProductResultService", "GetTopResultsForProduct", "pid=p", "top=5", "from=1"}},
      {"not an int", {"ProductResultService", "GetTopResultsForProduct", "pid=p", "top=five"}},
      {"not a date-time",
       {"ProductResultService", "PutResultForProductAndClient", "cid=c", "cidE=e", "endTime=today",
        "startTime=2026-12-22T22:24:00Z", "deviceType=2", "deviceDesc=x", "duration=1", "did=d",
        "nickname=n", "result=1", "pid=p", "top=1"}},
      {"no password anywhere", {"ClientService", "GetClientContactInfo", "userName=mia"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // No input is passed, so the last case finds a password neither in the environment nor on
    // standard input.
    const RunResult r = Run(c.args);
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_FALSE(r.err.empty());
  }
  // The requests are not cleared between cases, so this one check covers the whole loop.
  EXPECT_TRUE(server.Requests().empty());
}

TEST_F(ServiceCommandTest, AnUnreachableServiceIsNoResponseAndValidatePrintsError) {
  // Replaces the file from SetUp with one whose only service sits on a port where nothing listens;
  // Run picks it up through the same path.
  std::ofstream(config) << "<AppConfig><Services><S name=\"ClientService\" url=\"https://127.0.0.1:"
                        << pailtap::test::ClosedLoopbackPort() << "/c\"/></Services></AppConfig>";
  const RunResult contact = Run({"ClientService", "GetCountries", "userName=mia"}, "pw\n");
  EXPECT_EQ(contact.status, 2);
  EXPECT_EQ(contact.out, "no response\n");
  EXPECT_NE(contact.err.find("service: connection refused"), std::string::npos) << contact.err;
  // This operation reads two lines, password and then hash. A failed connection becomes its
  // answer, the JSON string ERROR with status 0, while the reason still goes to standard error.
  const RunResult validate =
      Run({"ClientService", "ValidateUsernamePassword", "userName=mia"}, "pw\nh\n");
  EXPECT_EQ(validate.status, 0);
  EXPECT_EQ(validate.out, "\"ERROR\"\n");
  EXPECT_NE(validate.err.find("service: connection refused"), std::string::npos) << validate.err;
}

TEST_F(ServiceCommandTest, EachFailureKeepsNoResponseAndSaysWhyOnOneLine) {
  const std::string top[] = {"ProductResultService", "GetTopResultsForProduct", "pid=p", "top=5"};
  const std::vector<std::string> call(std::begin(top), std::end(top));
  struct Case {
    const char* name;
    pailtap::test::CannedAnswer answer;
    std::string reason;
  };
  // Each reason is the start of the expected line. For the unreadable answer only the prefix is
  // fixed, since the detail is left open. In its body the space after \x01 ends the hex escape.
  const std::vector<Case> cases = {
      {"HTTP status", {503, "busy"}, "service: unexpected HTTP status (HTTP 503)"},
      {"unreadable answer", {200, "not \x01 xml"}, "service: "},
      {"time-out", {200, "", "text/xml", true}, "service: time-out"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server.Answer(c.answer);
    // Keeps the time-out case short; the variable has to be set before the run because the tool
    // reads its own inherited copy.
    ScopedEnv quick("PAILTAP_HTTP_TIMEOUT_MS", "300");
    const RunResult r = Run(call);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "no response\n");
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(r.err.rfind(c.reason, 0), 0u) << r.err;
    EXPECT_EQ(r.err.find('\x01'), std::string::npos) << "control bytes are escaped";
  }
  // The time-out answer is still loaded, yet the exact message below names the certificate: the
  // run ends there, before any answer is awaited. The file object must outlive the run that reads
  // its path.
  pailtap::test::UnrelatedCaFile stranger;
  ScopedEnv distrust("PAILTAP_CA_FILE", stranger.Path());
  const RunResult untrusted = Run(call);
  EXPECT_EQ(untrusted.status, 2);
  EXPECT_EQ(untrusted.err, "service: the server's certificate is not trusted\n");
}

TEST_F(ServiceCommandTest, APasswordHashIsASecretLikeThePassword) {
  server.Answer({200, pailtap::test::WcfEnvelope(
                          "<ValidateUsernamePasswordResponse xmlns=\"" + kClientNs +
                          "\"><ValidateUsernamePasswordResult>OK</ValidateUsernamePasswordResult>"
                          "</ValidateUsernamePasswordResponse>")});
  // The password is supplied properly on standard input, which leaves the hash argument as the
  // only reason for refusal.
  const RunResult onCommandLine =
      Run({"ClientService", "ValidateUsernamePassword", "userName=mia", "passwordHash=hash-of-pw"},
          "pw\n");
  EXPECT_EQ(onCommandLine.status, 1);
  EXPECT_NE(onCommandLine.err.find("passwordHash is never taken from the command line: set "
                                   "PAILTAP_PORTAL_PASSWORD_HASH"),
            std::string::npos)
      << onCommandLine.err;
  EXPECT_EQ(onCommandLine.err.find("hash-of-pw"), std::string::npos);
  EXPECT_TRUE(server.Requests().empty());

  // The order of the lines counts: the first is the password, the second its hash.
  const RunResult fromStdin =
      Run({"ClientService", "ValidateUsernamePassword", "userName=mia"}, "pw\nhash-of-pw\n");
  EXPECT_EQ(fromStdin.status, 0) << fromStdin.err;
  EXPECT_EQ(fromStdin.out, "\"OK\"\n");
  // One request in total also confirms that the refused call above sent nothing.
  ASSERT_EQ(server.Requests().size(), 1u);
  EXPECT_NE(server.Requests()[0].body.find("hash-of-pw"), std::string::npos);

  server.ClearRequests();
  // Both values are set and the input is empty, so neither can have come from standard input.
  ScopedEnv password("PAILTAP_PORTAL_PASSWORD", "pw");
  ScopedEnv hash("PAILTAP_PORTAL_PASSWORD_HASH", "hash-from-env");
  const RunResult fromEnv = Run({"ClientService", "ValidateUsernamePassword", "userName=mia"});
  EXPECT_EQ(fromEnv.status, 0) << fromEnv.err;
  ASSERT_EQ(server.Requests().size(), 1u);
  EXPECT_NE(server.Requests()[0].body.find("hash-from-env"), std::string::npos);
}

TEST_F(ServiceCommandTest, OptionsGoBeforeOrAfterTheCommand) {
  const std::string envelope = pailtap::test::WcfEnvelope(
      "<GetTopResultsForProductResponse xmlns=\"" + kScoreNs +
      "\"><GetTopResultsForProductResult xmlns:a=\"" + kBoPr + "\" xmlns:i=\"" + kXsi +
      "\"><Message i:nil=\"true\" xmlns=\"" + kBo + "\"/><Status xmlns=\"" + kBo +
      "\">OK</Status></GetTopResultsForProductResult></GetTopResultsForProductResponse>");
  server.Answer({200, envelope});
  // Uses RunLine because Run fixes the place of --config. The lines put it before the command,
  // directly after it, at the end, and at the end with --data-dir in front.
  const std::vector<std::vector<std::string>> lines = {
      {"--config", config, "service", "ProductResultService", "GetTopResultsForProduct", "pid=p",
       "top=5"},
      {"service", "--config", config, "ProductResultService", "GetTopResultsForProduct", "pid=p",
       "top=5"},
      {"service", "ProductResultService", "GetTopResultsForProduct", "pid=p", "top=5", "--config",
       config},
      {"--data-dir", (dir / "data").string(), "service", "ProductResultService",
       "GetTopResultsForProduct", "pid=p", "top=5", "--config", config},
  };
  for (const auto& line : lines) {
    SCOPED_TRACE(line[0] + " " + line[1] + " " + line[2]);
    // Cleared for each line, so a count of one belongs to this run and not to an earlier one.
    server.ClearRequests();
    const RunResult r = RunLine(line);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(server.Requests().size(), 1u) << "the endpoint came from --config";
  }
}

}  // namespace
