// A stand-in for the HTTP layer: records what a proxy posts and answers from a script, on any
// thread.
#pragma once
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "BaseService/WebServices/soap/SoapClient.h"
#include "BuildSettings.h"

namespace BaseService::WebServices::codectest {

/// The action base the proxies use in this process.
inline std::string ActionBase() {
  return pailtap::settings::Get("PAILTAP_SOAP_ACTION_BASE", pailtap::settings::kSoapActionBase);
}
inline std::string ScoreNamespace() { return ActionBase() + "productresultservice.svc"; }
inline std::string ClientNamespace() { return ActionBase() + "clientservice.svc"; }

/// A SOAP 1.1 envelope around `body`, written the way WCF servers write it.
inline std::string Envelope(std::string_view body) {
  return std::string(
             R"(<s:Envelope xmlns:s="http://schemas.xmlsoap.org/soap/envelope/"><s:Body>)") +
         std::string(body) + "</s:Body></s:Envelope>";
}

/// Records posts and answers each with `answer` (default: HTTP 200 with an empty response of the
/// posted operation).
class FakeTransport {
 public:
  struct Exchange {
    SoapPost post;
    std::string envelope;
  };
  using Answer = std::function<SoapReply(const SoapPost&, std::string_view envelope)>;

  FakeTransport() : m_state(std::make_shared<State>()) {}

  /// The seam to hand to SoapClient::SetTransport; shares state with this object.
  [[nodiscard]] SoapTransport Transport() const {
    return [state = m_state](const SoapPost& post, std::string_view envelope) {
      Answer answer;
      {
        std::lock_guard lock(state->mutex);
        state->exchanges.push_back({post, std::string(envelope)});
        answer = state->answer;
      }
      if (answer) return answer(post, envelope);
      const std::string op = post.soapAction.substr(post.soapAction.rfind('/') + 1);
      const std::string ns = post.soapAction.substr(0, post.soapAction.find(".svc/") + 4);
      return SoapReply{200, Envelope("<" + op + "Response xmlns=\"" + ns + "\"/>")};
    };
  }
  /// Answers every later post with this status and body.
  void Reply(long status, std::string body) {
    SetAnswer([status, body = std::move(body)](const SoapPost&, std::string_view) {
      return SoapReply{status, body};
    });
  }
  void SetAnswer(Answer answer) {
    std::lock_guard lock(m_state->mutex);
    m_state->answer = std::move(answer);
  }
  [[nodiscard]] std::vector<Exchange> Exchanges() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->exchanges;
  }

 private:
  struct State {
    std::mutex mutex;
    std::vector<Exchange> exchanges;
    Answer answer;
  };
  std::shared_ptr<State> m_state;
};

}  // namespace BaseService::WebServices::codectest
