// The HTTPS POST behind every SOAP operation, over libcurl.
//
// Every proxy is created for one call and dropped, yet a call must not pay for a new TLS
// connection and a fresh parse of the CA bundle each time. So finished easy handles go back
// to a process-wide pool: a handle keeps its live connections and its parsed CA store across
// curl_easy_reset, and a share object spreads DNS answers between handles.
// We do not put the connection cache itself into the share object: libcurl 7.x walks that
// cache while another thread's transfer is using the connections in it, which is a data race.
// TLS sessions are shared only from libcurl 8.10 on: before, its OpenSSL backend hands one
// session object to handshakes on several threads at once, and OpenSSL changes that object
// during a handshake. Until then each pooled handle resumes its own sessions.
// A pooled handle is only ever used by one thread at a time, so its own caches are safe.
#include "BaseService/WebServices/HttpTransport.h"

#include <curl/curl.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <memory>
#include <mutex>
#include <pugixml.hpp>
#include <vector>

#include "BuildSettings.h"

namespace BaseService::WebServices {
namespace {

// The parsed CA store lives this long in a handle; the bundle does not change while we run.
constexpr long kCaCacheSeconds = 24L * 60 * 60;
// Idle handles kept for reuse; more only happen when that many calls run at once.
constexpr std::size_t kMaxIdleHandles = 8;
// The first libcurl that stores shared TLS sessions serialised instead of as live objects.
constexpr unsigned kSessionsSafeToShare = 0x080a00;

/// The process-wide share object with one mutex per kind of shared data.
class CurlShare {
 public:
  CurlShare() {
    m_share = curl_share_init();
    if (!m_share) return;
    curl_share_setopt(m_share, CURLSHOPT_LOCKFUNC, &CurlShare::Lock);
    curl_share_setopt(m_share, CURLSHOPT_UNLOCKFUNC, &CurlShare::Unlock);
    curl_share_setopt(m_share, CURLSHOPT_USERDATA, this);
    if (curl_version_info(CURLVERSION_NOW)->version_num >= kSessionsSafeToShare)
      curl_share_setopt(m_share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    curl_share_setopt(m_share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
  }
  CURLSH* Handle() const { return m_share; }

 private:
  static void Lock(CURL*, curl_lock_data data, curl_lock_access, void* self) {
    static_cast<CurlShare*>(self)->MutexFor(data).lock();
  }
  static void Unlock(CURL*, curl_lock_data data, void* self) {
    static_cast<CurlShare*>(self)->MutexFor(data).unlock();
  }
  std::mutex& MutexFor(curl_lock_data data) {
    auto index = static_cast<std::size_t>(data);
    return m_locks[index < m_locks.size() ? index : 0];
  }

  CURLSH* m_share = nullptr;
  std::array<std::mutex, CURL_LOCK_DATA_LAST + 1> m_locks;
};

struct EasyDeleter {
  void operator()(CURL* h) const { curl_easy_cleanup(h); }
};
using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;

/// Idle easy handles with their live connections, handed to one caller at a time.
class HandlePool {
 public:
  EasyHandle Take() {
    {
      std::lock_guard lock(m_mutex);
      if (!m_idle.empty()) {
        EasyHandle h = std::move(m_idle.back());
        m_idle.pop_back();
        curl_easy_reset(h.get());
        return h;
      }
    }
    return EasyHandle(curl_easy_init());
  }
  void Give(EasyHandle h) {
    std::lock_guard lock(m_mutex);
    if (m_idle.size() < kMaxIdleHandles) m_idle.push_back(std::move(h));
  }

 private:
  std::mutex m_mutex;
  std::vector<EasyHandle> m_idle;
};

struct Globals {
  CurlShare share;
  HandlePool pool;
};

// Never destroyed: a result upload runs on a thread nobody joins and may still be inside
// a transfer while the process exits.
Globals& GetGlobals() {
  static Globals* globals = [] {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    return new Globals();
  }();
  return *globals;
}

/// What one response delivers to the callbacks.
struct Exchange {
  std::string body;
  std::size_t maxBytes = 0;
  bool tooLarge = false;
  bool basicChallenge = false;
};

size_t OnBody(char* data, size_t size, size_t count, void* user) {
  auto* ex = static_cast<Exchange*>(user);
  const size_t n = size * count;
  if (ex->body.size() + n > ex->maxBytes) {
    ex->tooLarge = true;
    return 0;  // aborts the transfer
  }
  ex->body.append(data, n);
  return n;
}

bool IEqualsPrefix(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) !=
        std::tolower(static_cast<unsigned char>(prefix[i])))
      return false;
  return true;
}

// True when a WWW-Authenticate value offers the Basic scheme; a header may list several
// challenges separated by commas.
bool OffersBasic(std::string_view value) {
  size_t pos = 0;
  while (pos <= value.size()) {
    while (pos < value.size() && (value[pos] == ' ' || value[pos] == '\t' || value[pos] == ','))
      ++pos;
    std::string_view rest = value.substr(pos);
    if (IEqualsPrefix(rest, "basic") &&
        (rest.size() == 5 || rest[5] == ' ' || rest[5] == '\t' || rest[5] == ','))
      return true;
    size_t comma = value.find(',', pos);
    if (comma == std::string_view::npos) break;
    pos = comma + 1;
  }
  return false;
}

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
  auto* ex = static_cast<Exchange*>(user);
  const size_t n = size * count;
  std::string_view line(data, n);
  if (IEqualsPrefix(line, "HTTP/")) {
    ex->basicChallenge = false;  // a new response (after 100 Continue) starts afresh
  } else if (IEqualsPrefix(line, "www-authenticate:")) {
    if (OffersBasic(line.substr(17))) ex->basicChallenge = true;
  }
  return n;
}

// A 500 is an answer to read only when it is a SOAP envelope with a fault in its body.
bool IsSoapFault(const std::string& body) {
  pugi::xml_document doc;
  if (!doc.load_buffer(body.data(), body.size(), pugi::parse_default, pugi::encoding_utf8))
    return false;
  auto localName = [](const pugi::xml_node& n) {
    std::string_view name = n.name();
    auto colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
  };
  pugi::xml_node env = doc.document_element();
  if (localName(env) != "Envelope") return false;
  for (pugi::xml_node b : env.children())
    if (b.type() == pugi::node_element && localName(b) == "Body")
      for (pugi::xml_node f : b.children())
        if (f.type() == pugi::node_element) return localName(f) == "Fault";
  return false;
}

struct CurlSlist {
  curl_slist* list = nullptr;
  ~CurlSlist() { curl_slist_free_all(list); }
  void Add(const std::string& line) {
    if (curl_slist* next = curl_slist_append(list, line.c_str()))
      list = next;
    else
      throw TransportError("out of memory building the request headers");
  }
};

using Clock = std::chrono::steady_clock;

/// Runs one request on `h`; returns the HTTP status.
long Perform(CURL* h, const SoapPost& post, std::string_view envelope, const curl_slist* headers,
             bool withCredential, Exchange& ex, Clock::time_point deadline) {
  const long connectMs = static_cast<long>(
      std::max<long long>(1, pailtap::settings::GetInt("PAILTAP_HTTP_CONNECT_TIMEOUT_MS",
                                                       pailtap::settings::kHttpConnectTimeoutMs)));
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  if (left <= 0) throw TransportError("time-out before the request could be sent");
  const std::string caFile = pailtap::settings::Get("PAILTAP_CA_FILE", pailtap::settings::kCaFile);

  curl_easy_setopt(h, CURLOPT_SHARE, GetGlobals().share.Handle());
  curl_easy_setopt(h, CURLOPT_URL, post.url.c_str());
  // The services speak HTTPS only; a configured URL must not lead anywhere else.
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_POST, 1L);
  curl_easy_setopt(h, CURLOPT_POSTFIELDS, envelope.data());
  curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(envelope.size()));
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!caFile.empty()) curl_easy_setopt(h, CURLOPT_CAINFO, caFile.c_str());
  curl_easy_setopt(h, CURLOPT_CA_CACHE_TIMEOUT, kCaCacheSeconds);
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, connectMs);
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(left));
  curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(ex.maxBytes));
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &OnBody);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &ex);
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &OnHeader);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &ex);
  if (withCredential) {
    curl_easy_setopt(h, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));
    curl_easy_setopt(h, CURLOPT_USERNAME, post.credential->userName.c_str());
    curl_easy_setopt(h, CURLOPT_PASSWORD, post.credential->password.c_str());
  }

  ex.body.clear();
  ex.tooLarge = false;
  ex.basicChallenge = false;
  const CURLcode rc = curl_easy_perform(h);
  if (withCredential) {
    // The handle goes back to the pool: leave no credential in it.
    curl_easy_setopt(h, CURLOPT_USERNAME, nullptr);
    curl_easy_setopt(h, CURLOPT_PASSWORD, nullptr);
  }
  if (rc != CURLE_OK) {
    if (ex.tooLarge || rc == CURLE_FILESIZE_EXCEEDED)
      throw TransportError("the answer exceeds the size limit");
    if (rc == CURLE_OPERATION_TIMEDOUT) throw TransportError("time-out waiting for the server");
    if (rc == CURLE_PEER_FAILED_VERIFICATION)
      throw TransportError("the server's certificate is not trusted");
    if (rc == CURLE_COULDNT_CONNECT)
      throw TransportError("connection refused or the server cannot be reached");
    if (rc == CURLE_COULDNT_RESOLVE_HOST) throw TransportError("the server's name is not known");
    throw TransportError(std::string("transfer failed: ") + curl_easy_strerror(rc));
  }
  long status = 0;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  return status;
}

TransportError StatusError(long status, const char* what) {
  TransportError e(std::string(what) + " (HTTP " + std::to_string(status) + ")");
  e.httpStatus = status;
  return e;
}

}  // namespace

SoapReply PostSoap(const SoapPost& post, std::string_view envelope) {
  Globals& g = GetGlobals();
  EasyHandle h = g.pool.Take();
  if (!h) throw TransportError("could not create an HTTP handle");

  CurlSlist headers;
  headers.Add("Content-Type: text/xml; charset=utf-8");
  headers.Add("SOAPAction: \"" + post.soapAction + "\"");
  headers.Add("Expect:");  // no 100-continue round trip before the envelope

  Exchange ex;
  ex.maxBytes = static_cast<std::size_t>(
      std::max<long long>(0, pailtap::settings::GetInt("PAILTAP_HTTP_MAX_RESPONSE_BYTES",
                                                       pailtap::settings::kHttpMaxResponseBytes)));
  const long long totalMs = std::max<long long>(
      1, pailtap::settings::GetInt("PAILTAP_HTTP_TIMEOUT_MS", pailtap::settings::kHttpTimeoutMs));
  const auto deadline = Clock::now() + std::chrono::milliseconds(totalMs);

  const bool haveCredential = post.credential.has_value();
  long status = Perform(h.get(), post, envelope, headers.list,
                        haveCredential && post.preAuthenticate, ex, deadline);
  if (status == 401 && haveCredential && !post.preAuthenticate) {
    if (!ex.basicChallenge)
      throw StatusError(status, "the server asked for an authentication we do not speak");
    status = Perform(h.get(), post, envelope, headers.list, true, ex, deadline);
  }

  if (status == 200) {
    g.pool.Give(std::move(h));
    return SoapReply{status, std::move(ex.body)};
  }
  if (status == 500 && IsSoapFault(ex.body)) {
    g.pool.Give(std::move(h));
    return SoapReply{status, std::move(ex.body)};
  }
  g.pool.Give(std::move(h));
  if (status == 401) throw StatusError(status, "the server refused the credential");
  throw StatusError(status, "unexpected HTTP status");
}

}  // namespace BaseService::WebServices
