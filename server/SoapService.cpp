// Reading a request envelope strictly (well-formed, no document type, SOAP 1.1, the operation in
// our namespace), dispatching it, and writing answers, faults and the service description.
#include "server/SoapService.h"

#include <cstdio>
#include <cstring>

#include "BaseService/Configuration/XmlWellFormed.h"
#include "BaseService/WebServices/soap/SoapError.h"
#include "BaseService/WebServices/soap/XmlNamespaces.h"
#include "BuildSettings.h"

namespace server {
namespace {

using ws::Xmlns::kSoapEnvelope;
// Known only so that Handle can answer a SOAP 1.2 envelope with a version fault instead of the
// general refusal.
constexpr std::string_view kSoap12Envelope = "http://www.w3.org/2003/05/soap-envelope";

// Serves both element text and attribute values in double quotes, which is why the quote is
// escaped and the apostrophe is not. For example, a<b&c becomes a&lt;b&amp;c. Bytes of multi-byte
// UTF-8 characters pass through unchanged.
std::string Escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        // Control characters cannot be carried by XML 1.0 at all.
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r') {
          // The cast in the test matters where char is signed: without it, UTF-8 bytes from 0x80
          // up would be negative and be replaced here as well.
          out += '?';
        } else {
          out += c;
        }
    }
  }
  return out;
}

// Skips text and other non-element nodes; gives a null node, which tests false, when there is no
// element.
pugi::xml_node FirstElement(pugi::xml_node parent) {
  for (pugi::xml_node n = parent.first_child(); n; n = n.next_sibling())
    if (n.type() == pugi::node_element) return n;
  return {};
}

// Does not return, so the checks in Handle can go on without an else. The exception is meant for
// Handle's catch, which makes the envelope from it.
[[noreturn]] void ClientFault(std::string text) { throw SoapFault{"s:Client", std::move(text)}; }

// The codec words its messages for answers it reads; here the text it read was a request.
std::string RequestErrorText(const std::string& what) {
  std::string_view w = what;
  constexpr std::string_view kAnswer = "unreadable answer: ";
  // Only a leading prefix is cut: "unreadable answer: bad date" becomes "The request cannot be
  // read: bad date".
  if (w.rfind(kAnswer, 0) == 0) w.remove_prefix(kAnswer.size());
  return "The request cannot be read: " + std::string(w);
}

// HTTP clients send the SOAPAction value in quotes. One pair is removed; the length test keeps a
// lone quote from counting as both ends. The result is a view into the argument.
std::string_view Unquoted(std::string_view action) {
  if (action.size() >= 2 && action.front() == '"' && action.back() == '"')
    return action.substr(1, action.size() - 2);
  return action;
}

}  // namespace

namespace detail {

// Leaves four elements open with the writer inside the innermost, where the caller writes the
// value. FinishAnswer must follow to complete the envelope.
void StartAnswer(ws::XmlTextWriter& writer, const std::string& op, const std::string& ns) {
  writer.StartElement(kSoapEnvelope, "Envelope");
  writer.StartElement(kSoapEnvelope, "Body");
  writer.StartElement(ns, op + "Response");
  writer.StartElement(ns, op + "Result");
}

// Closes by depth rather than by a fixed count, so it also closes elements the content left open.
// The writer must therefore hold nothing but this envelope.
void FinishAnswer(ws::XmlTextWriter& writer) {
  while (writer.Depth() > 0) writer.EndElement();
}

}  // namespace detail

// Looks at direct children only, and the first match wins when a parameter is repeated. Both the
// local name and the operation's namespace must match.
pugi::xml_node RequestParameters::Find(std::string_view name) {
  for (pugi::xml_node n = m_operation.first_child(); n; n = n.next_sibling()) {
    if (n.type() != pugi::node_element) continue;
    // The element is entered before its name is resolved, because it may declare the very prefix
    // it uses. Text and Read enter the found node again for their own work.
    ws::ScopedElement entered(m_scope, n);
    const ws::ExpandedName en = m_scope.NameOf(n);
    if (en.localName == name && en.namespaceUri == m_ns) return n;
  }
  return {};
}

std::optional<std::string> RequestParameters::Text(std::string_view name) {
  const pugi::xml_node node = Find(name);
  if (!node) return std::nullopt;
  ws::ScopedElement entered(m_scope, node);
  // Nil is tested with the node entered, since the prefix of the nil attribute may be declared on
  // the node itself.
  if (m_scope.IsNil(node)) return std::nullopt;
  for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling())
    if (c.type() == pugi::node_element)
      ClientFault("The parameter " + std::string(name) + " must be text.");
  return std::string(ws::RecordReader(m_scope).Text(node));
}

// The two name parameters are moved into members, so the body must use m_contract, not the emptied
// `contract`.
SoapService::SoapService(std::string serviceName, std::string contract, const std::string& wireName)
    : m_serviceName(std::move(serviceName)), m_contract(std::move(contract)) {
  const std::string base =
      pailtap::settings::Get("PAILTAP_SOAP_ACTION_BASE", pailtap::settings::kSoapActionBase);
  // Nothing is put between base and wire name, so the base must bring its own separator. An action
  // then ends like "productresultservice.svc/IProductResultService/GetTopResultsForProduct".
  m_operationNamespace = base + wireName + ".svc";
  m_actionPrefix = m_operationNamespace + "/" + m_contract + "/";
}

// Handle checks requests against this text and Wsdl publishes it, so the two cannot drift apart.
std::string SoapService::Action(std::string_view operation) const {
  return m_actionPrefix + std::string(operation);
}

// The text counterpart of AddOperation: it describes the parameters for the schema, wraps the
// handler in an envelope writer and passes both to Register.
void SoapService::AddTextOperation(
    const std::string& name, std::vector<std::string> params,
    std::function<std::optional<std::string>(const std::vector<std::optional<std::string>>&,
                                             const CallContext&)>
        handler) {
  Operation op;
  // This loop must run before `params` is moved into the lambda below.
  for (const std::string& p : params)
    op.params.push_back({p, "xs:string", std::string(XmlSchemaSet::kXs)});
  op.result = {name + "Result", "xs:string", std::string(XmlSchemaSet::kXs)};
  // The lambda owns the handler and the parameter names, because it is called long after this
  // method has returned.
  op.invoke = [handler = std::move(handler), params = std::move(params)](
                  RequestParameters& in, const CallContext& ctx, const std::string& opName,
                  const std::string& ns) {
    std::vector<std::optional<std::string>> values;
    values.reserve(params.size());
    // Values keep the order and number of the declared parameters, with none for a missing or nil
    // one, so a handler can index them by position.
    for (const std::string& p : params) values.push_back(in.Text(p));
    const std::optional<std::string> result = handler(values, ctx);
    std::string out;
    ws::XmlTextWriter writer(out);
    detail::StartAnswer(writer, opName, ns);
    if (result) {
      writer.Text(*result);
    } else {
      // No result is written as a nil element, which needs the xsi namespace declared first. An
      // empty string takes the other branch and is not marked nil.
      writer.DeclareNamespace(ws::Xmlns::kXsi);
      writer.NilAttribute();
    }
    detail::FinishAnswer(writer);
    return out;
  };
  Register(name, std::move(op));
}

// Adds the operation to the schemas, the dispatch map and the ordered list. It changes state that
// Handle and Wsdl read without a lock, so registration must be finished before requests are
// served. Names go into the schema text unescaped and must be valid XML names.
void SoapService::Register(const std::string& name, Operation op) {
  std::string request, response;
  // A set, so a namespace shared by several parts is passed on once. The request and response
  // elements both get the whole set.
  std::set<std::string> uses;
  for (const Part& p : op.params) {
    request += "<xs:element minOccurs=\"0\" name=\"" + p.name + "\" nillable=\"true\" type=\"" +
               p.type + "\"/>";
    uses.insert(p.typeNamespace);
  }
  response = "<xs:element minOccurs=\"0\" name=\"" + op.result.name +
             "\" nillable=\"true\" type=\"" + op.result.type + "\"/>";
  uses.insert(op.result.typeNamespace);
  m_schemas.AddElement(m_operationNamespace, name, request, uses);
  m_schemas.AddElement(m_operationNamespace, name + "Response", response, uses);
  // The map sorts by name, so this list keeps the order of registration for the description. Each
  // name should be registered once: a repeat would replace the map entry but be listed twice.
  m_order.push_back(name);
  m_operations[name] = std::move(op);
}

// The code is written as it stands and uses the prefix "s" bound on the envelope, so it must look
// like "s:Client". The text is escaped because it can quote parts of the request.
std::string SoapService::FaultEnvelope(const SoapFault& fault) {
  return "<s:Envelope xmlns:s=\"" + std::string(kSoapEnvelope) + "\"><s:Body><s:Fault><faultcode>" +
         fault.code + "</faultcode><faultstring xml:lang=\"en-US\">" + Escape(fault.text) +
         "</faultstring></s:Fault></s:Body></s:Envelope>";
}

// Checks run from the outside in: document, envelope, body, operation, action. Only then is the
// handler called. Every refusal is thrown and turned into a fault below. Parsing state is local,
// so threads can run this at once on the same service.
SoapAnswer SoapService::Handle(std::string_view body, std::string_view soapAction,
                               const CallContext& context) const {
  try {
    // pugixml alone accepts several roots, undeclared entities and broken UTF-8; the strict check
    // goes first so none of that reaches the decoder.
    body = BaseService::Configuration::StripUtf8Bom(body);
    if (!BaseService::Configuration::IsWellFormedXml(body))
      ClientFault("The request is not well-formed XML.");
    pugi::xml_document doc;
    // Two flags go beyond the defaults: one keeps whitespace that is an element's only content, so
    // a parameter of blanks is not lost; the other keeps the document type as a node, without
    // which the loop below could not find it.
    const pugi::xml_parse_result parsed =
        doc.load_buffer(body.data(), body.size(),
                        pugi::parse_default | pugi::parse_ws_pcdata_single | pugi::parse_doctype,
                        pugi::encoding_utf8);
    if (!parsed) ClientFault("The request is not well-formed XML.");
    for (pugi::xml_node n = doc.first_child(); n; n = n.next_sibling())
      if (n.type() == pugi::node_doctype)
        ClientFault("A SOAP message must not carry a document type declaration.");

    // Envelope, body and operation are entered in that order and stay entered during the call, so
    // prefixes declared on any of them resolve inside the parameters.
    ws::NamespaceScope scope;
    const pugi::xml_node envelope = doc.document_element();
    scope.Enter(envelope);
    const ws::ExpandedName envName = scope.NameOf(envelope);
    // Tested before the general envelope check, which would otherwise refuse SOAP 1.2 with a less
    // exact fault.
    if (envName.localName == "Envelope" && envName.namespaceUri == kSoap12Envelope)
      throw SoapFault{"s:VersionMismatch", "This service speaks SOAP 1.1 only."};
    if (envName.localName != "Envelope" || envName.namespaceUri != kSoapEnvelope)
      ClientFault("The request is no SOAP 1.1 envelope.");

    pugi::xml_node bodyNode;
    // Passes over a Header and stops at the first Body. Each child is entered here just to resolve
    // its name, so the body is entered again after the loop.
    for (pugi::xml_node n = envelope.first_child(); n && !bodyNode; n = n.next_sibling()) {
      if (n.type() != pugi::node_element) continue;
      ws::ScopedElement entered(scope, n);
      const ws::ExpandedName en = scope.NameOf(n);
      if (en.localName == "Body" && en.namespaceUri == kSoapEnvelope) bodyNode = n;
    }
    if (!bodyNode) ClientFault("The envelope has no body.");
    scope.Enter(bodyNode);
    // The first element of the body is the operation; later siblings are not looked at.
    const pugi::xml_node opNode = FirstElement(bodyNode);
    if (!opNode) ClientFault("The body is empty.");
    scope.Enter(opNode);
    const ws::ExpandedName opName = scope.NameOf(opNode);
    const std::string name(opName.localName);
    const auto it = m_operations.find(name);
    // The lookup used the local name alone, so the namespace is checked here too. The name comes
    // from the caller and may have any length; the message quotes at most 64 bytes of it.
    if (opName.namespaceUri != m_operationNamespace || it == m_operations.end())
      ClientFault("The operation " + name.substr(0, 64) + " is not one " + m_serviceName +
                  " offers.");
    const std::string_view action = Unquoted(soapAction);
    // A missing or empty action is accepted, as the body already names the operation. One that is
    // given must match exactly.
    if (!action.empty() && action != Action(name))
      ClientFault("The SOAPAction does not match the operation " + name + ".");

    // Refers to the scope and the parsed document rather than copying them, so it is usable only
    // while both exist.
    RequestParameters params(scope, opNode, m_operationNamespace);
    // The status is 200 whenever the handler returns, even if its record reports an error of its
    // own.
    return {200, it->second.invoke(params, context, name, m_operationNamespace)};
  } catch (const SoapFault& fault) {
    // SOAP 1.1 over HTTP sends faults with status 500, including those caused by the client.
    // SoapFault has no base class, so the std::exception handler would not catch it.
    return {500, FaultEnvelope(fault)};
  } catch (const ws::SoapError& e) {
    return {500, FaultEnvelope({"s:Client", RequestErrorText(e.what())})};
  } catch (const std::exception& e) {
    // The caller learns only that it failed; the reason is ours to read.
    std::fprintf(stderr, "warning: %s: a request failed: %s\n", m_serviceName.c_str(), e.what());
    return {500, FaultEnvelope({"s:Server", "The server could not complete the request."})};
  }
}

// Builds the whole description as text. Its parts refer to each other by name, so a name changed
// in one place must change in the others.
std::string SoapService::Wsdl(const std::string& address) const {
  constexpr const char* kTempuri = "http://tempuri.org/";
  // Used for the binding, the port and the port's reference to the binding, which have to agree.
  const std::string binding = "BasicHttpsBinding_" + m_contract;
  std::string out = "<?xml version=\"1.0\" encoding=\"utf-8\"?>";
  // Messages, port type and binding are named in the target namespace, reached as "tns". The
  // request and response elements live in the operation namespace, reached as "op".
  out += "<wsdl:definitions name=\"" + m_serviceName + "\" targetNamespace=\"" + kTempuri +
         "\" xmlns:wsdl=\"http://schemas.xmlsoap.org/wsdl/\" "
         "xmlns:soap=\"http://schemas.xmlsoap.org/wsdl/soap/\" xmlns:xs=\"" +
         std::string(XmlSchemaSet::kXs) + "\" xmlns:tns=\"" + kTempuri + "\" xmlns:op=\"" +
         Escape(m_operationNamespace) + "\">";
  out += "<wsdl:types>" + m_schemas.Write() + "</wsdl:types>";
  for (const std::string& name : m_order) {
    // Gives names such as IProductResultService_GetTopResultsForProduct_InputMessage, which the
    // port type below repeats. The element is the one Register added under the operation's own
    // name.
    out.append("<wsdl:message name=\"")
        .append(m_contract)
        .append("_")
        .append(name)
        .append("_InputMessage\"><wsdl:part name=\"parameters\" element=\"op:")
        .append(name)
        .append("\"/></wsdl:message>");
    // Points to the element Register added with the "Response" suffix, the same name StartAnswer
    // writes.
    out.append("<wsdl:message name=\"")
        .append(m_contract)
        .append("_")
        .append(name)
        .append("_OutputMessage\"><wsdl:part name=\"parameters\" element=\"op:")
        .append(name)
        .append("Response\"/></wsdl:message>");
  }
  out += "<wsdl:portType name=\"" + m_contract + "\">";
  for (const std::string& name : m_order)
    out.append("<wsdl:operation name=\"")
        .append(name)
        .append("\"><wsdl:input message=\"tns:")
        .append(m_contract)
        .append("_")
        .append(name)
        .append("_InputMessage\"/><wsdl:output message=\"tns:")
        .append(m_contract)
        .append("_")
        .append(name)
        .append("_OutputMessage\"/></wsdl:operation>");
  out += "</wsdl:portType>";
  out += "<wsdl:binding name=\"" + binding + "\" type=\"tns:" + m_contract +
         "\"><soap:binding transport=\"http://schemas.xmlsoap.org/soap/http\"/>";
  // Document style with literal bodies matches what Handle reads and StartAnswer writes: one
  // operation element directly in the body.
  for (const std::string& name : m_order)
    out += "<wsdl:operation name=\"" + name + "\"><soap:operation soapAction=\"" +
           Escape(Action(name)) +
           "\" style=\"document\"/><wsdl:input><soap:body use=\"literal\"/></wsdl:input>"
           "<wsdl:output><soap:body use=\"literal\"/></wsdl:output></wsdl:operation>";
  out += "</wsdl:binding>";
  // The address is escaped because a URL can hold an ampersand: ?a=1&b=2 is written as
  // ?a=1&amp;b=2.
  out += "<wsdl:service name=\"" + m_serviceName + "\"><wsdl:port name=\"" + binding +
         "\" binding=\"tns:" + binding + "\"><soap:address location=\"" + Escape(address) +
         "\"/></wsdl:port></wsdl:service></wsdl:definitions>";
  return out;
}

}  // namespace server
