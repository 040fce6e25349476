// The score operations: checks on the request, the store's rankings as rows, and ERR answers that
// say what was wrong.
#include "server/ScoreService.h"

#include <algorithm>
#include <cstdio>

namespace server {
namespace {

using ws::EnumsServiceStatus;

// Gives a refusal as an ordinary answer: Status is ERR, Message holds the reason, and Data is not
// touched. Because nothing is thrown, SoapService::Handle sends it with HTTP status 200, not as a
// fault.
template <class Response>
Response Error(const std::string& message) {
  Response r;
  r.Status = EnumsServiceStatus::ERR;
  // A value and its Specified flag are set together, the same pairing the handlers below check
  // before they use Top, Result or Duration.
  r.StatusSpecified = true;
  r.Message = message;
  return r;
}

// Numbers the rows by their position in `rows`, so the store's order is the ranking. The caller
// must pass the first rank it asked the store for: three rows with firstRank 11 get RowNum 11, 12
// and 13.
template <class Response>
Response Ok(const std::vector<RankedRow>& rows, std::int64_t firstRank) {
  Response r;
  r.Status = EnumsServiceStatus::OK;
  r.StatusSpecified = true;
  // The list is created even when there are no rows, so an OK answer without results carries an
  // empty list.
  auto& data = r.Data.emplace();
  data.reserve(rows.size());
  std::int64_t rank = firstRank;
  for (const RankedRow& row : rows) {
    ws::ProductResultExport e;
    e.Cid = row.cid;
    e.Country = row.country;
    e.DateCreated = row.dateCreated;
    e.DateCreatedSpecified = true;
    // A result stored without a duration leaves the flag alone, so it cannot pass for a duration
    // of zero.
    if (row.duration) {
      e.Duration = *row.duration;
      e.DurationSpecified = true;
    }
    e.NickName = row.nickName;
    e.Result = row.result;
    e.ResultSpecified = true;
    // Equal results still get different, consecutive numbers.
    e.RowNum = rank++;
    e.RowNumSpecified = true;
    data.push_back(std::move(e));
  }
  return r;
}

// Absent and empty count as the same. The handlers rely on this check before they dereference Pid
// or Cid.
bool Empty(const std::optional<std::string>& s) { return !s || s->empty(); }

// Counts bytes, not characters: 256 bytes pass and 257 do not. An absent text is never too long.
bool TooLong(const std::optional<std::string>& s) {
  return s && s->size() > ScoreService::kMaxTextBytes;
}

// A row count from the request: absent or below one is none; above the limit is the limit.
std::int32_t Rows(bool specified, std::int32_t top) {
  // With Top at 5000 the answer is 1000; with 0 or -3 it is 0, which is still passed to the store
  // and is not treated as an error.
  if (!specified || top < 1) return 0;
  return std::min(top, ScoreService::kMaxRows);
}

// The caller sees this fixed text for every StoreError; the exception's own message goes to
// stderr.
const char* kStoreTrouble = "The results cannot be read or stored right now.";

}  // namespace

// The handlers registered here capture `this`, so the service must stay at its address for as long
// as m_soap can be called.
ScoreService::ScoreService(PortalStore& store)
    : m_store(store),
      m_soap("ProductResultService", "IProductResultService", "productresultservice") {
  using namespace ws;
  m_soap.AddOperation<TopResultsForProductAndClientRequest, TopResultsForProductAndClientResponse>(
      "GetTopResultsForProductAndClient",
      [this](const auto& r, const CallContext&) { return GetTopResultsForProductAndClient(r); });
  m_soap.AddOperation<TopResultsForProductRequest, TopResultsForProductAndClientResponse>(
      "GetTopResultsForProduct",
      [this](const auto& r, const CallContext&) { return GetTopResultsForProduct(r); });
  // The name is compared letter by letter with the element in the request and is part of the
  // SOAPAction, so its spelling is fixed by what clients send.
  m_soap.AddOperation<TopResultsForProductRequest, TopResultsForProductAndClientResponse>(
      "GetTopResultsForProductNotGroupped",
      [this](const auto& r, const CallContext&) { return GetTopResultsForProductNotGroupped(r); });
  m_soap.AddOperation<PagedResultsForProductRequest, TopResultsForProductResponse>(
      "GetPagedResultsForProduct",
      [this](const auto& r, const CallContext&) { return GetPagedResultsForProduct(r); });
  m_soap.AddOperation<SaveResultRequest, TopResultsForProductAndClientResponse>(
      "PutResultForProductAndClient",
      [this](const auto& r, const CallContext&) { return PutResultForProductAndClient(r); });
  m_soap.AddOperation<SettingsForProductAndClientRequest, SettingsForProductAndClientResponse>(
      "GetSettingsForProductAndClient",
      [this](const auto& r, const CallContext&) { return GetSettingsForProductAndClient(r); });
}

ws::TopResultsForProductAndClientResponse ScoreService::GetTopResultsForProductAndClient(
    const std::optional<ws::TopResultsForProductAndClientRequest>& request) {
  using R = ws::TopResultsForProductAndClientResponse;
  if (!request) return Error<R>("The request is missing.");
  if (Empty(request->Pid)) return Error<R>("Pid is missing.");
  if (Empty(request->Cid)) return Error<R>("Cid is missing.");
  try {
    // RowNum starts at 1 within this client's own results and is not the client's place in the
    // product's ranking.
    return Ok<R>(m_store.ClientResults(*request->Pid, *request->Cid,
                                       Rows(request->TopSpecified, request->Top)),
                 1);
  } catch (const StoreError& e) {
    // Only StoreError becomes an ERR answer. Any other exception leaves the method, and
    // SoapService::Handle turns it into a fault.
    std::fprintf(stderr, "warning: score service: %s\n", e.what());
    return Error<R>(kStoreTrouble);
  }
}

ws::TopResultsForProductAndClientResponse ScoreService::GetTopResultsForProduct(
    const std::optional<ws::TopResultsForProductRequest>& request) {
  using R = ws::TopResultsForProductAndClientResponse;
  if (!request) return Error<R>("The request is missing.");
  if (Empty(request->Pid)) return Error<R>("Pid is missing.");
  try {
    // The first rank given to the store and the one given to Ok must agree, or RowNum would not
    // match the rows.
    return Ok<R>(m_store.BestPerClient(*request->Pid, 1, Rows(request->TopSpecified, request->Top)),
                 1);
  } catch (const StoreError& e) {
    std::fprintf(stderr, "warning: score service: %s\n", e.what());
    return Error<R>(kStoreTrouble);
  }
}

ws::TopResultsForProductAndClientResponse ScoreService::GetTopResultsForProductNotGroupped(
    const std::optional<ws::TopResultsForProductRequest>& request) {
  using R = ws::TopResultsForProductAndClientResponse;
  if (!request) return Error<R>("The request is missing.");
  if (Empty(request->Pid)) return Error<R>("Pid is missing.");
  try {
    return Ok<R>(m_store.AllResults(*request->Pid, Rows(request->TopSpecified, request->Top)), 1);
  } catch (const StoreError& e) {
    std::fprintf(stderr, "warning: score service: %s\n", e.what());
    return Error<R>(kStoreTrouble);
  }
}

ws::TopResultsForProductResponse ScoreService::GetPagedResultsForProduct(
    const std::optional<ws::PagedResultsForProductRequest>& request) {
  using R = ws::TopResultsForProductResponse;
  if (!request) return Error<R>("The request is missing.");
  if (Empty(request->Pid)) return Error<R>("Pid is missing.");
  // Neither bound has a default here, unlike the other rankings, where an absent Top means no
  // rows.
  if (!request->FromSpecified || !request->TopSpecified)
    return Error<R>("From and Top are both needed.");
  if (request->From < 1) return Error<R>("From counts from 1.");
  // A range that ends before it starts, such as From 11 and Top 10, is a valid empty page and does
  // not reach the store.
  if (request->Top < request->From) return Ok<R>({}, request->From);
  // Both ends are included: From 11 and Top 20 want 10 rows.
  const std::int64_t wanted = static_cast<std::int64_t>(request->Top) - request->From + 1;
  // The limit is applied before narrowing, so the count fits 32 bits. From 501 and Top 2500 want
  // 2000 rows and get 1000, ranks 501 to 1500.
  const auto count = static_cast<std::int32_t>(std::min<std::int64_t>(wanted, kMaxRows));
  try {
    return Ok<R>(m_store.BestPerClient(*request->Pid, request->From, count), request->From);
  } catch (const StoreError& e) {
    std::fprintf(stderr, "warning: score service: %s\n", e.what());
    return Error<R>(kStoreTrouble);
  }
}

ws::TopResultsForProductAndClientResponse ScoreService::PutResultForProductAndClient(
    const std::optional<ws::SaveResultRequest>& request) {
  using R = ws::TopResultsForProductAndClientResponse;
  if (!request) return Error<R>("The request is missing.");
  const ws::SaveResultRequest& q = *request;
  if (Empty(q.Pid)) return Error<R>("Pid is missing.");
  if (Empty(q.Cid)) return Error<R>("Cid is missing.");
  // Without this check an upload that left Result out would be ranked by the member's default
  // value.
  if (!q.ResultSpecified) return Error<R>("Result is missing.");
  // All checks come before the store is touched, so a refused upload stores nothing. The list
  // holds pointers to avoid copying the texts.
  for (const auto* text : {&q.Pid, &q.Cid, &q.CidE, &q.NickName, &q.Did, &q.DeviceDescription})
    if (TooLong(*text)) return Error<R>("A text of the request is too long.");
  NewResult r;
  r.pid = *q.Pid;
  r.cid = *q.Cid;
  r.result = q.Result;
  // Optional values are copied only when their flag is set; otherwise the NewResult member keeps
  // its initial state.
  if (q.DurationSpecified) r.duration = q.Duration;
  r.cidE = q.CidE;
  r.nickName = q.NickName;
  r.did = q.Did;
  r.deviceDescription = q.DeviceDescription;
  if (q.DeviceTypeSpecified) r.deviceType = q.DeviceType;
  if (q.DateStartSpecified) r.dateStart = q.DateStart;
  if (q.DateEndSpecified) r.dateEnd = q.DateEnd;
  // The creation time comes from the server's clock, while the start and end dates are stored as
  // the client sent them.
  r.dateCreated = DateTime::UtcNow();
  try {
    // The result is added before the ranking is read, so the answer can already include it.
    m_store.AddResult(r);
    return Ok<R>(m_store.BestPerClient(r.pid, 1, Rows(q.TopSpecified, q.Top)), 1);
  } catch (const StoreError& e) {
    std::fprintf(stderr, "warning: score service: %s\n", e.what());
    return Error<R>(kStoreTrouble);
  }
}

// StoreError is not caught here because the answer has no status to carry it; through
// SoapService::Handle it becomes an "s:Server" fault.
ws::SettingsForProductAndClientResponse ScoreService::GetSettingsForProductAndClient(
    const std::optional<ws::SettingsForProductAndClientRequest>& request) {
  // This answer has no status, so a request without a product gets no lists at all.
  ws::SettingsForProductAndClientResponse r;
  if (!request || Empty(request->Pid)) return r;
  const auto convert = [](const std::vector<StoredParam>& params) {
    std::vector<ws::BaseParamMinimalExport> out;
    out.reserve(params.size());
    for (const StoredParam& p : params) out.push_back({p.name, p.value});
    return out;
  };
  r.GameParams = convert(m_store.Params(*request->Pid, ""));
  // Without a Cid, ClientParams stays unset, while GameParams is set even when its list is empty.
  if (!Empty(request->Cid)) r.ClientParams = convert(m_store.Params(*request->Pid, *request->Cid));
  return r;
}

}  // namespace server
