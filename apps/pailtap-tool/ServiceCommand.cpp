// `service NAME OPERATION [ARG=VALUE …]`: one call of a score or client service wrapper, its answer
// as JSON.
//
// The endpoints come from a configuration document exactly as in the game (an entry with a URL,
// else the built-in defaults), so this is how we try a server by hand. A portal password never
// appears on the command line, where other users could read it: it comes from
// PAILTAP_PORTAL_PASSWORD or standard input, and so does a password hash
// (PAILTAP_PORTAL_PASSWORD_HASH).
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "BaseService/Configuration/AppConfig.h"
#include "BaseService/WebServices/ClientWebService.h"
#include "BaseService/WebServices/ProductWebService.h"
#include "BuildSettings.h"
#include "apps/pailtap-tool/ToolCommands.h"

namespace {

namespace ws = BaseService::WebServices;
using Json = nlohmann::ordered_json;

// Status 0 means an answer was printed, and that includes an "ERROR" text from
// ValidateUsernamePassword.
constexpr int kExitUsage = 1;
constexpr int kExitNoResponse = 2;

/// A command-line mistake, reported on stderr with exit status 1.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// ---- Records as JSON
// ------------------------------------------------------------------------------------------

template <class T>
Json ValueJson(const T& value) {
  // The type picks the branch at compile time. Whatever the first three branches don't name lands
  // in the last one and must work with EnumToName.
  if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, std::int32_t> ||
                std::is_same_v<T, std::int64_t>) {
    return Json(value);
  } else if constexpr (std::is_same_v<T, ws::Decimal>) {
    return Json(value.ToString());  // text keeps every digit a double would lose
  } else if constexpr (std::is_same_v<T, ws::DateTime>) {
    return Json(value.ToXmlString());
  } else {
    // A value without a name is shown as its number, so an unexpected enum value still appears in
    // the output.
    if (auto name = ws::EnumToName(value)) return Json(std::string(*name));
    return Json(static_cast<std::int64_t>(value));
  }
}

// Declared ahead because AddMember and RecordJson call each other: a record's member may itself be
// a record or a list of records.
template <ws::Record T>
Json RecordJson(const T& record);

// Writes one member under its own name, with the member's kind deciding how absence looks:
// Nillable gives null, an unset Flagged member leaves the key out, and a list that is absent gives
// null.
template <class R, class M>
void AddMember(Json& out, const R& record, const M& member) {
  using Field = typename M::FieldType;
  const Field& value = record.*(member.field);
  const std::string name(member.name);
  if constexpr (M::kKind == ws::MemberKind::Nillable) {
    if constexpr (std::is_same_v<Field, std::optional<std::string>>) {
      out[name] = value ? Json(*value) : Json(nullptr);
    } else {
      out[name] = value ? RecordJson(*value) : Json(nullptr);
    }
  } else if constexpr (M::kKind == ws::MemberKind::Flagged) {
    if (!(record.*(member.flag))) return;  // not sent, so not shown
    // An optional number behind a flag has three outcomes: flag off omits the key, flag on without
    // a value prints null, flag on with a value prints the number.
    if constexpr (std::is_same_v<Field, std::optional<std::int32_t>>) {
      out[name] = value ? Json(*value) : Json(nullptr);
    } else {
      out[name] = ValueJson(value);
    }
  } else if constexpr (M::kKind == ws::MemberKind::Always) {
    out[name] = ValueJson(value);
  } else {
    // An absent list prints null while a present but empty one prints [], so the two stay
    // distinguishable.
    if (!value) {
      out[name] = nullptr;
      return;
    }
    Json items = Json::array();
    for (const auto& item : *value) items.push_back(RecordJson(item));
    out[name] = std::move(items);
  }
}

template <ws::Record T>
Json RecordJson(const T& record) {
  // Starting from an object makes a record with nothing to show print as {} rather than null. The
  // ordered JSON type keeps the members in the order ForEachMember visits them.
  Json out = Json::object();
  ws::ForEachMember<T>(
      [&](const auto& member, std::string_view) { AddMember(out, record, member); });
  return out;
}

template <ws::Record T>
std::optional<Json> AnswerJson(const std::optional<T>& response) {
  // No response stays an empty optional instead of becoming a JSON null, because RunService tells
  // failure from an answer by it.
  if (!response) return std::nullopt;
  return RecordJson(*response);
}

// ---- Arguments
// ------------------------------------------------------------------------------------------------

/// Arguments that log in (the password, and the hash the other operations log in with), so they
/// never come from the command line, where other users can read them; each with the environment
/// variable that may hold it.
const std::map<std::string, const char*>& SecretArguments() {
  static const std::map<std::string, const char*> secrets = {
      {"password", "PAILTAP_PORTAL_PASSWORD"}, {"passwordHash", "PAILTAP_PORTAL_PASSWORD_HASH"}};
  return secrets;
}

/// The named arguments of one call, read and type-checked on demand.
class Arguments {
 public:
  // RunService builds this twice: first with no secrets, to check the typed values, then with both
  // maps for the real call.
  Arguments(std::map<std::string, std::string> values, std::map<std::string, std::string> secrets)
      : m_values(std::move(values)), m_secrets(std::move(secrets)) {}

  // Secret names are looked up only among the secrets. A name absent from its map throws
  // std::out_of_range, not UsageError, so RunService makes sure every parameter is filled before
  // the call.
  std::string Text(const std::string& name) const {
    if (SecretArguments().count(name)) return m_secrets.at(name);
    return m_values.at(name);
  }
  // The whole text must be used: "12x" stops after 2 of 3 characters and is refused. "3000000000"
  // parses as a long long but exceeds the 32-bit range. Both, like the exceptions std::stoll
  // throws, end in the one UsageError below.
  std::int32_t Int(const std::string& name) const {
    const std::string& text = m_values.at(name);
    try {
      size_t used = 0;
      const long long v = std::stoll(text, &used, 10);
      if (used == text.size() && v >= INT32_MIN && v <= INT32_MAX)
        return static_cast<std::int32_t>(v);
    } catch (const std::exception&) {
    }
    throw UsageError(name + ": not a 32-bit integer: " + text);
  }
  ws::DateTime Date(const std::string& name) const {
    const std::string& text = m_values.at(name);
    if (auto v = ws::DateTime::ParseXml(text)) return *v;
    throw UsageError(name + ": not an ISO 8601 date-time (2026-12-22T23:25:10+01:00): " + text);
  }
  ws::Decimal Dec(const std::string& name) const {
    const std::string& text = m_values.at(name);
    if (auto v = ws::Decimal::Parse(text)) return *v;
    throw UsageError(name + ": not a decimal number: " + text);
  }

 private:
  std::map<std::string, std::string> m_values;
  std::map<std::string, std::string> m_secrets;
};

/// One callable operation: its argument names in order and the call itself.
struct Operation {
  // The names must match those the call asks for. Their order also decides which secret is read
  // from standard input first.
  std::vector<std::string> params;
  std::function<std::optional<Json>(const Arguments&)> call;
};

using OperationTable = std::map<std::string, Operation>;

// The lambdas capture by copy, so they stay usable after this function returns. Each call creates
// its own wrapper, which means that building the table creates none and the configuration can be
// loaded in between.
OperationTable ProductOperations() {
  auto wrapper = [] { return std::make_unique<ws::ProductWebService>(); };
  OperationTable t;
  t["GetPagedResultsForProduct"] = {{"pid", "top", "from"}, [=](const Arguments& a) {
                                      return AnswerJson(wrapper()->GetPagedResultsForProduct(
                                          a.Text("pid"), a.Int("top"), a.Int("from")));
                                    }};
  t["GetTopResultsForProduct"] = {
      {"pid", "top"}, [=](const Arguments& a) {
        return AnswerJson(wrapper()->GetTopResultsForProduct(a.Text("pid"), a.Int("top")));
      }};
  t["GetTopResultsForProductAndClient"] = {
      {"cid", "pid", "top"}, [=](const Arguments& a) {
        return AnswerJson(wrapper()->GetTopResultsForProductAndClient(a.Text("cid"), a.Text("pid"),
                                                                      a.Int("top")));
      }};
  t["GetSettingsForProductAndClient"] = {
      {"cid", "pid"}, [=](const Arguments& a) {
        return AnswerJson(wrapper()->GetSettingsForProductAndClient(a.Text("cid"), a.Text("pid")));
      }};
  // Values are matched by name, so the user may give these twelve in any order; the call below
  // puts them in the order the wrapper expects.
  t["PutResultForProductAndClient"] = {
      {"cid", "cidE", "endTime", "startTime", "deviceType", "deviceDesc", "duration", "did",
       "nickname", "result", "pid", "top"},
      [=](const Arguments& a) {
        return AnswerJson(wrapper()->PutResultForProductAndClient(
            a.Text("cid"), a.Text("cidE"), a.Date("endTime"), a.Date("startTime"),
            a.Int("deviceType"), a.Text("deviceDesc"), a.Dec("duration"), a.Text("did"),
            a.Text("nickname"), a.Dec("result"), a.Text("pid"), a.Int("top")));
      }};
  return t;
}

// Every operation here takes userName and password; only the user name may be given as ARG=VALUE.
OperationTable ClientOperations() {
  auto wrapper = [] { return std::make_unique<ws::ClientWebService>(); };
  const std::vector<std::string> login{"userName", "password"};
  OperationTable t;
  t["GetClientContactInfo"] = {
      login, [=](const Arguments& a) {
        return AnswerJson(wrapper()->GetClientContactInfo(a.Text("userName"), a.Text("password")));
      }};
  t["GetClientDetail"] = {
      login, [=](const Arguments& a) {
        return AnswerJson(wrapper()->GetClientDetail(a.Text("userName"), a.Text("password")));
      }};
  t["GetClientFullDetail"] = {
      login, [=](const Arguments& a) {
        return AnswerJson(wrapper()->GetClientFullDetail(a.Text("userName"), a.Text("password")));
      }};
  t["GetClientProductRevenueBaseStats"] = {
      login, [=](const Arguments& a) {
        return AnswerJson(
            wrapper()->GetClientProductRevenueBaseStats(a.Text("userName"), a.Text("password")));
      }};
  t["GetCountries"] = {
      login, [=](const Arguments& a) {
        return AnswerJson(wrapper()->GetCountries(a.Text("userName"), a.Text("password")));
      }};
  t["GetListOfClientGroups"] = {
      login, [=](const Arguments& a) {
        return AnswerJson(wrapper()->GetListOfClientGroups(a.Text("userName"), a.Text("password")));
      }};
  // The wrapper answers "ERROR" for every failure, which cannot be told from the server saying so.
  t["ValidateUsernamePassword"] = {
      {"userName", "password", "passwordHash"}, [=](const Arguments& a) {
        // The optional is always filled, so this operation never leads to "no response", whatever
        // text comes back.
        return std::optional<Json>(Json(wrapper()->ValidateUsernamePassword(
            a.Text("userName"), a.Text("password"), a.Text("passwordHash"))));
      }};
  return t;
}

// The map is sorted by name, so the list in the usage message is alphabetical.
std::string Names(const OperationTable& table) {
  std::string out;
  for (const auto& [name, op] : table) out += (out.empty() ? "" : ", ") + name;
  return out;
}

// From its environment variable, else the next line of standard input (the password first, then
// the hash, when an operation takes both).
std::string ReadSecret(const std::string& name) {
  const char* variable = SecretArguments().at(name);
  // A variable that is set but empty still counts: the secret is then the empty string and
  // standard input is not touched.
  if (const char* env = std::getenv(variable)) return env;
  std::string line;
  // This fails only when the input has ended; an empty line is accepted as an empty secret.
  if (!std::getline(std::cin, line))
    throw UsageError(name + ": set " + variable + " or give it as one line on standard input");
  // Input with Windows line ends leaves a carriage return that would otherwise become part of the
  // secret.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

// The reason as one readable line: a server's text may be long or hold control bytes.
std::string OneLine(const std::string& why) {
  // The limit counts bytes before escaping, so the result can be longer: a line feed becomes the
  // four characters \x0a. Reading bytes as unsigned keeps those from 0x80 up, such as UTF-8 text,
  // out of the control range.
  constexpr size_t kMax = 300;
  std::string out;
  for (unsigned char c : why.substr(0, kMax)) {
    if (c < 0x20 || c == 0x7f) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return why.size() > kMax ? out + "..." : out;
}

// The parser fills all fields but configFile, which the callback copies from the shared context.
struct ServiceRequest {
  std::string name;
  std::string operation;
  std::vector<std::string> args;
  std::string configFile;
};

// Checks everything that can be checked locally, then reads secrets, loads the configuration and
// makes the call. Returns 0 or kExitNoResponse; mistakes by the user leave as UsageError.
int RunService(const ServiceRequest& req) {
  OperationTable table;
  if (req.name == "ProductResultService")
    table = ProductOperations();
  else if (req.name == "ClientService")
    table = ClientOperations();
  else
    throw UsageError("unknown service " + req.name + " (ProductResultService, ClientService)");

  const auto op = table.find(req.operation);
  if (op == table.end())
    throw UsageError("unknown operation " + req.operation + " of " + req.name + " (" +
                     Names(table) + ")");
  // The set is for looking names up; the vector is still used below wherever order matters.
  const std::set<std::string> params(op->second.params.begin(), op->second.params.end());

  std::map<std::string, std::string> values;
  for (const std::string& arg : req.args) {
    // Only the first '=' splits, so "did=a=b" gives did the value "a=b". "pid=" is a valid empty
    // value, while "=x" has no name and is refused.
    const auto eq = arg.find('=');
    if (eq == std::string::npos || eq == 0) throw UsageError("expected ARG=VALUE, got " + arg);
    const std::string key = arg.substr(0, eq);
    // Tested before the unknown-argument check, so a password gets this message even for an
    // operation that takes none. The message names the key but doesn't echo the value.
    if (auto secret = SecretArguments().find(key); secret != SecretArguments().end())
      throw UsageError(key + " is never taken from the command line: set " + secret->second +
                       " or pipe it in");
    if (!params.count(key)) throw UsageError("unknown argument " + key + " of " + req.operation);
    if (!values.emplace(key, arg.substr(eq + 1)).second)
      throw UsageError("argument given twice: " + key);
  }
  // Secrets are skipped here because ReadSecret reports a missing one itself.
  for (const std::string& p : op->second.params)
    if (!SecretArguments().count(p) && !values.count(p))
      throw UsageError("missing argument " + p + " of " + req.operation);

  const std::string configPath =
      req.configFile.empty()
          ? pailtap::settings::Get("PAILTAP_ASSETS_DIR", pailtap::settings::kAssetsDir) +
                "/text/AppConfig.xml"
          : req.configFile;
  std::string readError;
  const auto configText = ReadConfigurationFile(configPath, readError);
  if (!configText) throw UsageError("cannot read configuration " + configPath + ": " + readError);

  // Typed values are checked before the password is asked for or anything is sent.
  Arguments args(values, {});
  // The parsed results are dropped; the calls matter only because they throw. Types go by argument
  // name, so a new typed argument has to be added here too, or its error would surface only after
  // the secrets were read.
  for (const std::string& p : op->second.params) {
    if (SecretArguments().count(p)) continue;
    if (p == "top" || p == "from" || p == "deviceType")
      args.Int(p);
    else if (p == "endTime" || p == "startTime")
      args.Date(p);
    else if (p == "duration" || p == "result")
      args.Dec(p);
  }
  // Follows the parameter order. If the password comes from its variable, the first line of
  // standard input is taken as the hash.
  std::map<std::string, std::string> secrets;
  for (const std::string& p : op->second.params)
    if (SecretArguments().count(p)) secrets[p] = ReadSecret(p);

  // Has to precede the call, which creates the wrapper that uses the endpoints.
  BaseService::Configuration::AppConfig::Initialize(std::string_view(*configText), true);
  const auto answer = op->second.call(Arguments(std::move(values), std::move(secrets)));
  // The wrappers answer nothing (or "ERROR") for every failure; the reason goes to stderr.
  const std::string failure = ws::BaseWebService::LastFailure();
  // Printed whether or not there is an answer, so an "ERROR" on standard output can come with its
  // reason here.
  if (!failure.empty()) std::cerr << "service: " << OneLine(failure) << "\n";
  if (!answer) {
    // This goes to standard output like an answer would, so a script should go by the exit status.
    std::cout << "no response\n";
    return kExitNoResponse;
  }
  std::cout << answer->dump(2) << "\n";
  return 0;
}

}  // namespace

void RegisterServiceCommands(CLI::App& app, ToolContext& ctx) {
  // Shared because the parser writes into it and the callback reads it after this function has
  // returned.
  auto req = std::make_shared<ServiceRequest>();
  CLI::App* service = app.add_subcommand("service",
                                         "call a service operation: service NAME OPERATION "
                                         "[ARG=VALUE ...]; prints the answer as JSON or \"no "
                                         "response\" (exit 2)");
  service->add_option("NAME", req->name, "ProductResultService or ClientService")->required();
  service
      ->add_option("OPERATION", req->operation,
                   "the wrapper operation, e.g. GetPagedResultsForProduct")
      ->required();
  // Not marked as required: without any, RunService names the first missing argument.
  service->add_option(
      "ARGS", req->args,
      "named arguments, e.g. pid=... top=10 from=11; date-times in ISO 8601; the password comes "
      "from PAILTAP_PORTAL_PASSWORD or standard input, a passwordHash from "
      "PAILTAP_PORTAL_PASSWORD_HASH or the next line of standard input");
  service->callback([req, &ctx] {
    // Copied here and not at registration, since --config has no value until parsing is done.
    req->configFile = ctx.configFile;
    try {
      // Only UsageError is handled here; other exceptions travel on to main, which reports them
      // and also exits with 1.
      ctx.exitCode = RunService(*req);
    } catch (const UsageError& e) {
      std::cerr << "service: " << e.what() << "\n";
      ctx.exitCode = kExitUsage;
    }
  });
}
