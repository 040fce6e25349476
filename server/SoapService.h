// The server half of one SOAP 1.1 service: the operations by name, the reading of a request
// envelope, WCF-style answers and faults, and the service description made from the same
// operation list.
#pragma once
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "BaseService/WebServices/soap/RecordCodec.h"
#include "server/XmlSchemaSet.h"

namespace server {

/// Who is calling, as far as the service needs to know.
struct CallContext {
  std::string remoteAddress;
};

/// What goes back over HTTP.
struct SoapAnswer {
  int status = 200;  ///< 200 for an answer, 500 for a fault
  std::string body;
};

/// A request the service cannot read or serve; becomes a SOAP fault.
struct SoapFault {
  std::string code;  ///< "s:Client" (the caller's fault) or "s:Server"
  std::string text;
};

/// The parameter elements of one operation element, for decoding.
class RequestParameters;

/// One service: its operations, dispatch and description. Built once at start-up, then read by
/// every worker thread at once (Handle and Wsdl are const).
class SoapService {
 public:
  /// `serviceName` "ProductResultService", `contract` "IProductResultService", `wireName`
  /// "productresultservice" (the action and namespace spelling). The action base comes from the
  /// same setting the clients read.
  SoapService(std::string serviceName, std::string contract, const std::string& wireName);

  /// A record operation with one parameter "request"; the handler gets none for a nil or missing
  /// parameter.
  template <ws::Record Request, ws::Record Response>
  void AddOperation(
      const std::string& name,
      std::function<Response(const std::optional<Request>&, const CallContext&)> handler) {
    Operation op;
    op.params.push_back({"request", m_schemas.AddRecord<Request>(),
                         std::string(ws::RecordMeta<Request>::kNamespace)});
    op.result = {name + "Result", m_schemas.AddRecord<Response>(),
                 std::string(ws::RecordMeta<Response>::kNamespace)};
    op.invoke = [handler = std::move(handler)](RequestParameters& in, const CallContext& ctx,
                                               const std::string& opName, const std::string& ns) {
      const std::optional<Request> request = DecodeRecord<Request>(in, "request");
      return EncodeRecord(opName, ns, handler(request, ctx));
    };
    Register(name, std::move(op));
  }

  /// An operation of text parameters with a text result.
  void AddTextOperation(const std::string& name, std::vector<std::string> params,
                        std::function<std::optional<std::string>(
                            const std::vector<std::optional<std::string>>&, const CallContext&)>
                            handler);

  /// Serves one POSTed envelope. Never throws: what cannot be served is a fault.
  [[nodiscard]] SoapAnswer Handle(std::string_view body, std::string_view soapAction,
                                  const CallContext& context) const;
  /// The service description with `address` as the endpoint.
  [[nodiscard]] std::string Wsdl(const std::string& address) const;

  /// The action of an operation: action base, wire name, ".svc/", contract, "/", operation.
  [[nodiscard]] std::string Action(std::string_view operation) const;
  [[nodiscard]] const std::string& OperationNamespace() const { return m_operationNamespace; }
  [[nodiscard]] const std::string& ServiceName() const { return m_serviceName; }
  /// Operation names in the order they were added.
  [[nodiscard]] std::vector<std::string> Operations() const { return m_order; }

  /// A fault envelope.
  static std::string FaultEnvelope(const SoapFault& fault);

 private:
  struct Part {
    std::string name;
    std::string type;  // qualified
    std::string typeNamespace;
  };
  struct Operation {
    std::vector<Part> params;
    Part result;
    std::function<std::string(RequestParameters&, const CallContext&, const std::string&,
                              const std::string&)>
        invoke;
  };

  void Register(const std::string& name, Operation op);

  template <ws::Record T>
  static std::optional<T> DecodeRecord(RequestParameters& in, std::string_view name);
  template <ws::Record T>
  static std::string EncodeRecord(const std::string& op, const std::string& ns, const T& value);

  std::string m_serviceName;
  std::string m_contract;
  std::string m_actionPrefix;
  std::string m_operationNamespace;
  std::map<std::string, Operation> m_operations;
  std::vector<std::string> m_order;
  XmlSchemaSet m_schemas;
};

/// The parameter elements of the operation element of a parsed request.
class RequestParameters {
 public:
  RequestParameters(ws::NamespaceScope& scope, pugi::xml_node operation, std::string_view ns)
      : m_scope(scope), m_operation(operation), m_ns(ns) {}

  /// Decodes the parameter `name` into `out`; false when it is missing or nil.
  template <ws::Record T>
  bool Read(std::string_view name, T& out) {
    const pugi::xml_node node = Find(name);
    if (!node) return false;
    ws::ScopedElement entered(m_scope, node);
    if (m_scope.IsNil(node)) return false;
    ws::RecordReader(m_scope).ReadContent(node, out);
    return true;
  }
  /// The text of parameter `name`; none when missing or nil.
  std::optional<std::string> Text(std::string_view name);

 private:
  pugi::xml_node Find(std::string_view name);
  ws::NamespaceScope& m_scope;
  pugi::xml_node m_operation;
  std::string_view m_ns;
};

template <ws::Record T>
std::optional<T> SoapService::DecodeRecord(RequestParameters& in, std::string_view name) {
  std::optional<T> value{std::in_place};
  if (!in.Read(name, *value)) return std::nullopt;
  return value;
}

namespace detail {
/// Opens Envelope/Body/<op>Response/<op>Result on `writer`.
void StartAnswer(ws::XmlTextWriter& writer, const std::string& op, const std::string& ns);
/// Closes every open element.
void FinishAnswer(ws::XmlTextWriter& writer);
}  // namespace detail

template <ws::Record T>
std::string SoapService::EncodeRecord(const std::string& op, const std::string& ns,
                                      const T& value) {
  std::string out;
  out.reserve(2048);
  ws::XmlTextWriter writer(out);
  detail::StartAnswer(writer, op, ns);
  writer.DeclareNamespace(ws::Xmlns::kXsi);
  ws::RecordWriter(writer).WriteContent(value);
  detail::FinishAnswer(writer);
  return out;
}

}  // namespace server
