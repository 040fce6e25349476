// The portal's two services on loopback HTTPS for the game's tests: the score service and the
// client service, the environment that points the wrappers at them, and answers in the servers'
// own style. Header-only, shared by the game's suites.
#pragma once
#include <atomic>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/LoopbackHttpsServer.h"

namespace gametest {

inline const std::string kActionBase = "http://actions.test/";
inline const std::string kScoreNs = kActionBase + "productresultservice.svc";
inline const std::string kClientNs = kActionBase + "clientservice.svc";
inline const std::string kDc = "http://schemas.datacontract.org/2004/07/";
inline const std::string kBo = kDc + "WebAdmin.WebService.BussinessObject";
inline const std::string kBoPr = kDc + "WebAdmin.WebService.BussinessObject.ProductResult";
inline const std::string kRowNs = kDc + "WebAdmin.DB.Models.ProductResult.Export";
inline const std::string kXsi = "http://www.w3.org/2001/XMLSchema-instance";

/// One ranking row as the server sends it; an absent name is sent as nil.
struct ServerRow {
  long long rank = 0;
  std::optional<std::string> nick;
  std::string result;
  std::string cid;
};

/// `<op>Response` around `result`, in a WCF-style envelope.
inline std::string WcfAnswer(const std::string& op, const std::string& ns,
                             const std::string& result) {
  return pailtap::test::WcfEnvelope("<" + op + "Response xmlns=\"" + ns + "\">" + result + "</" +
                                    op + "Response>");
}

/// The answer of a ranking operation: a status and, unless `withData` is false, the rows.
inline std::string RowsAnswer(const std::string& op, const std::vector<ServerRow>& rows,
                              const std::string& status = "OK", bool withData = true) {
  std::string data;
  if (withData) {
    data = "<a:Data xmlns:b=\"" + kRowNs + "\">";
    for (const ServerRow& r : rows) {
      data += "<b:ProductResultExport><b:Cid>" + r.cid + "</b:Cid><b:Country i:nil=\"true\"/>";
      data += r.nick ? "<b:NickName>" + *r.nick + "</b:NickName>" : "<b:NickName i:nil=\"true\"/>";
      data += "<b:Result>" + r.result + "</b:Result><b:RowNum>" + std::to_string(r.rank) +
              "</b:RowNum></b:ProductResultExport>";
    }
    data += "</a:Data>";
  } else {
    data = "<a:Data i:nil=\"true\"/>";
  }
  return WcfAnswer(op, kScoreNs,
                   "<" + op + "Result xmlns:a=\"" + kBoPr + "\" xmlns:i=\"" + kXsi +
                       "\"><Message i:nil=\"true\" xmlns=\"" + kBo + "\"/><Status xmlns=\"" + kBo +
                       "\">" + status + "</Status>" + data + "</" + op + "Result>");
}

/// The client service's answer to GetClientContactInfo.
inline std::string ContactAnswer(const std::string& status, std::optional<int> clientId,
                                 const std::optional<std::string>& message = std::nullopt) {
  std::string own = clientId ? "<a:ClientId>" + std::to_string(*clientId) + "</a:ClientId>" : "";
  return WcfAnswer("GetClientContactInfo", kClientNs,
                   "<GetClientContactInfoResult xmlns:a=\"" + kBo + "\" xmlns:i=\"" + kXsi + "\">" +
                       (message ? "<a:Message>" + *message + "</a:Message>"
                                : std::string("<a:Message i:nil=\"true\"/>")) +
                       "<a:Status>" + status + "</a:Status>" + own +
                       "</GetClientContactInfoResult>");
}

/// The text of the element `name` (any prefix) in `xml`, or none.
inline std::optional<std::string> ElementText(const std::string& xml, const std::string& name) {
  for (size_t at = xml.find(name); at != std::string::npos; at = xml.find(name, at + 1)) {
    const char before = at > 0 ? xml[at - 1] : ' ';
    if (before != ':' && before != '<') continue;
    const size_t close = xml.find('>', at);
    if (close == std::string::npos) return std::nullopt;
    if (xml[close - 1] == '/') return std::string();
    const size_t end = xml.find("</", close);
    if (end == std::string::npos) return std::nullopt;
    return xml.substr(close + 1, end - close - 1);
  }
  return std::nullopt;
}

/// A gate a responder waits at until the test opens it.
class Gate {
 public:
  /// Lets every waiting responder go, now and later.
  void Open() { m_open = true; }
  /// Waits (on a server thread) until the gate is open.
  void Wait() const {
    while (!m_open) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }

 private:
  std::atomic<bool> m_open{false};
};

/// Both services on loopback HTTPS, with the wrappers' built-in endpoints pointed at them for the
/// object's lifetime.
class PortalServers {
 public:
  pailtap::test::LoopbackHttpsServer score;
  pailtap::test::LoopbackHttpsServer client;
  /// Opened when the servers go, before they stop, so a failed test never leaves a handler
  /// waiting at it.
  Gate gate;

  PortalServers()
      : m_bundle(WriteBundle()),
        m_trust("PAILTAP_CA_FILE", m_bundle),
        m_actions("PAILTAP_SOAP_ACTION_BASE", kActionBase),
        m_scoreUrl("PAILTAP_PRODUCT_SERVICE_URL", score.Url("/service/ProductResultService.svc")),
        m_clientUrl("PAILTAP_CLIENT_SERVICE_URL", client.Url("/service/ClientService.svc")),
        m_timeout("PAILTAP_HTTP_TIMEOUT_MS", "3000") {}
  ~PortalServers() {
    gate.Open();
    std::remove(m_bundle.c_str());
  }
  PortalServers(const PortalServers&) = delete;
  PortalServers& operator=(const PortalServers&) = delete;

  /// Requests to the score service whose SOAP action ends in `op`.
  std::vector<pailtap::test::ReceivedRequest> ScoreRequests(const std::string& op) const {
    std::vector<pailtap::test::ReceivedRequest> r;
    for (auto& q : score.Requests())
      if (q.soapAction.find("/" + op + "\"") != std::string::npos) r.push_back(q);
    return r;
  }

 private:
  std::string WriteBundle() const {
    std::string path = score.CaFile() + "-portal.pem";
    std::string text;
    for (const std::string& f : {score.CaFile(), client.CaFile()}) {
      std::FILE* in = std::fopen(f.c_str(), "rb");
      if (!in) continue;
      char buf[4096];
      size_t n;
      while ((n = std::fread(buf, 1, sizeof buf, in)) > 0) text.append(buf, n);
      std::fclose(in);
    }
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out) {
      std::fwrite(text.data(), 1, text.size(), out);
      std::fclose(out);
    }
    return path;
  }
  std::string m_bundle;
  pailtap::test::ScopedEnv m_trust, m_actions, m_scoreUrl, m_clientUrl, m_timeout;
};

}  // namespace gametest
