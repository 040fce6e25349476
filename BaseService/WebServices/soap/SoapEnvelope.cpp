// Envelope writing and the structural checks on an answer before its result is decoded.
#include "BaseService/WebServices/soap/SoapEnvelope.h"

#include <cstring>

#include "BaseService/WebServices/soap/XmlNamespaces.h"

namespace BaseService::WebServices {
namespace {

// Builds a request envelope and checks an answer down to its result element. The request writer
// opens Envelope, Body and the operation element on construction, takes parameters in call order
// and closes everything in Finish. The response reader does its checking in the constructor:
// Locate walks from envelope to body to response, throws on a fault or an unexpected element, and
// remembers the result node. The reader's namespace scope is left inside the response element, so
// the later decoding of the result still sees the prefixes declared on its ancestors.
pugi::xml_node FirstElement(pugi::xml_node parent) {
  for (pugi::xml_node n = parent.first_child(); n; n = n.next_sibling())
    if (n.type() == pugi::node_element) return n;
  return {};
}

bool Is(const ExpandedName& name, std::string_view ns, std::string_view local) {
  return name.namespaceUri == ns && name.localName == local;
}

// Fault children are unqualified; read the first one with this local name.
std::string FaultPart(NamespaceScope& scope, RecordReader& reader, pugi::xml_node fault,
                      std::string_view local) {
  for (pugi::xml_node n = fault.first_child(); n; n = n.next_sibling()) {
    if (n.type() != pugi::node_element) continue;
    // Entered before the name is resolved, because a child may declare the prefix it uses itself.
    ScopedElement entered(scope, n);
    if (scope.NameOf(n).localName == local) {
      std::string text(detail::TrimXmlSpace(reader.Text(n)));
      if (text.size() > 512)
        text.resize(512);  // a server's text goes into error messages; keep it bounded
      return text;
    }
  }
  return {};
}

}  // namespace

// The output string has to be constructed before the writer, whose constructor already appends the
// XML declaration to it.
SoapRequestWriter::SoapRequestWriter(std::string_view operation,
                                     std::string_view operationNamespace)
    : m_writer(m_out), m_operationNamespace(operationNamespace) {
  m_out.reserve(1024);
  m_writer.StartElement(Xmlns::kSoapEnvelope, "Envelope");
  // Must come while the Envelope start tag is still open. Declared here, the prefix serves every
  // later nil attribute without another declaration.
  m_writer.DeclareNamespace(Xmlns::kXsi);
  m_writer.StartElement(Xmlns::kSoapEnvelope, "Body");
  m_writer.StartElement(m_operationNamespace, operation);
}

// Missing and empty text stay distinct: none gives an element with nil="true", while an empty
// string gives a start tag directly followed by its end tag.
SoapRequestWriter& SoapRequestWriter::Parameter(std::string_view name,
                                                const std::optional<std::string>& text) {
  m_writer.StartElement(m_operationNamespace, name);
  if (text) {
    m_writer.Text(*text);
  } else {
    m_writer.NilAttribute();
  }
  m_writer.EndElement();
  return *this;
}

std::string SoapRequestWriter::Finish() {
  while (m_writer.Depth() > 0) m_writer.EndElement();
  return std::move(m_out);
}

SoapResponseReader::SoapResponseReader(std::string_view answer, std::string_view operation,
                                       std::string_view operationNamespace) {
  detail::ParseDocument(m_doc, answer);
  Locate(operation, operationNamespace);
}

// In-place parsing modifies the buffer and leaves the document pointing into it, so m_answer must
// stay unchanged for as long as m_doc is used.
SoapResponseReader::SoapResponseReader(std::string&& answer, std::string_view operation,
                                       std::string_view operationNamespace)
    : m_answer(std::move(answer)) {
  detail::ParseDocumentInPlace(m_doc, m_answer);
  Locate(operation, operationNamespace);
}

void SoapResponseReader::Locate(std::string_view operation, std::string_view operationNamespace) {
  const pugi::xml_node envelope = detail::RootElement(m_doc);
  m_scope.Enter(envelope);
  if (!Is(m_scope.NameOf(envelope), Xmlns::kSoapEnvelope, "Envelope"))
    throw SoapError("answer is not a SOAP 1.1 envelope");

  pugi::xml_node body;
  // The scope entry lasts for one child only, so the body is entered again after the loop, this
  // time to stay.
  for (pugi::xml_node n = envelope.first_child(); n && !body; n = n.next_sibling()) {
    if (n.type() != pugi::node_element) continue;
    ScopedElement entered(m_scope, n);
    if (Is(m_scope.NameOf(n), Xmlns::kSoapEnvelope, "Body")) body = n;
  }
  if (!body) throw SoapError("answer has no SOAP body");
  m_scope.Enter(body);

  const pugi::xml_node response = FirstElement(body);
  if (!response) throw SoapError("answer body is empty");
  m_scope.Enter(response);
  const ExpandedName responseName = m_scope.NameOf(response);
  // Tested before the operation's name, since a fault takes the place of the response and would
  // otherwise be reported as a wrong answer.
  if (Is(responseName, Xmlns::kSoapEnvelope, "Fault")) {
    RecordReader reader(m_scope);
    throw SoapFaultError(FaultPart(m_scope, reader, response, "faultcode"),
                         FaultPart(m_scope, reader, response, "faultstring"));
  }
  // For an operation "Ping" the element must be "PingResponse" and its result "PingResult", both
  // in the operation namespace.
  const std::string responseLocal = std::string(operation) + "Response";
  if (!Is(responseName, operationNamespace, responseLocal))
    throw SoapError("answer is not a " + std::string(operation) + " response");

  const std::string resultLocal = std::string(operation) + "Result";
  // The first match wins. Finding none is no error: m_result stays empty and the result is read as
  // none.
  for (pugi::xml_node n = response.first_child(); n; n = n.next_sibling()) {
    if (n.type() != pugi::node_element) continue;
    ScopedElement entered(m_scope, n);
    if (Is(m_scope.NameOf(n), operationNamespace, resultLocal)) {
      m_result = n;
      break;
    }
  }
}

std::optional<std::string> SoapResponseReader::TextResult() {
  if (!m_result) return std::nullopt;
  ScopedElement entered(m_scope, m_result);
  if (m_scope.IsNil(m_result)) return std::nullopt;
  return std::string(RecordReader(m_scope).Text(m_result));
}

}  // namespace BaseService::WebServices
