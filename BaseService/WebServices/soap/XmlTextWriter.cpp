// Escaping and prefix bookkeeping of the request writer.
#include "BaseService/WebServices/soap/XmlTextWriter.h"

#include "BaseService/WebServices/soap/SoapError.h"
#include "BaseService/WebServices/soap/XmlNamespaces.h"

namespace BaseService::WebServices {

// Appends XML to a string owned by the caller, keeping one stack of open elements and one of
// namespace bindings. A start tag stays open after StartElement so that declarations and the nil
// attribute can still be added; the next child, text or end tag closes it. Each open element
// records how many bindings existed before it, and EndElement cuts the stack back to that number,
// so a prefix is used only where its declaration is in force.
XmlTextWriter::XmlTextWriter(std::string& out) : m_out(out) {
  m_out.append(R"(<?xml version="1.0" encoding="utf-8"?>)");
  m_bindings.reserve(16);
  m_open.reserve(16);
}

// The pointer leads into m_bindings and holds only until a binding is added or removed.
const std::string* XmlTextWriter::PrefixFor(std::string_view uri) const {
  for (std::size_t i = m_bindings.size(); i-- > 0;) {
    if (m_bindings[i].uri == uri) return &m_bindings[i].prefix;
  }
  return nullptr;
}

const std::string& XmlTextWriter::AddBinding(std::string_view uri) {
  std::string prefix;
  if (uri == Xmlns::kSoapEnvelope) {
    prefix = "s";
  } else if (uri == Xmlns::kXsi) {
    prefix = "i";
  } else {
    // a, b, …, then a1, b1, …: never reused in one document, so no binding shadows another; "i" and
    // "s" stay reserved for their fixed namespaces.
    static constexpr std::string_view kLetters = "abcdefghjklmnopqrtuvwxyz";
    // There are 24 letters, so n = 8 gives "j", 23 gives "z", 24 gives "a1" and 48 gives "a2". The
    // counter is not wound back when bindings are dropped.
    const unsigned n = m_nextPrefix++;
    prefix.push_back(kLetters[n % kLetters.size()]);
    if (n >= kLetters.size()) prefix += std::to_string(n / kLetters.size());
  }
  m_bindings.push_back({std::move(prefix), std::string(uri)});
  return m_bindings.back().prefix;
}

void XmlTextWriter::WriteDeclaration(const Binding& b) {
  m_out.append(" xmlns:").append(b.prefix).append("=\"").append(b.uri).append("\"");
}

// Writes at the end of the output, so the start tag must still be open; both callers check that
// first.
const std::string& XmlTextWriter::Bind(std::string_view uri) {
  const std::string& prefix = AddBinding(uri);
  WriteDeclaration(m_bindings.back());
  return prefix;
}

void XmlTextWriter::StartElement(std::string_view namespaceUri, std::string_view localName) {
  CloseStartTag();
  // Taken before a binding is added, so that a namespace declared on this element is dropped
  // together with it.
  const std::size_t mark = m_bindings.size();
  const std::string* prefix = PrefixFor(namespaceUri);
  const bool declare = prefix == nullptr;
  if (declare) prefix = &AddBinding(namespaceUri);  // declared on this very element, after its name
  m_out.push_back('<');
  const std::size_t qnameStart = m_out.size();
  m_out.append(*prefix).push_back(':');
  m_out.append(localName);
  // The name is kept as offset and length because the output may reallocate as it grows. If '<'
  // lands at offset 50, "a:x" is stored as 51 and 3.
  m_open.push_back({qnameStart, m_out.size() - qnameStart, mark});
  if (declare) WriteDeclaration(m_bindings.back());
  m_startTagOpen = true;
}

void XmlTextWriter::DeclareNamespace(std::string_view namespaceUri) {
  if (!m_startTagOpen || PrefixFor(namespaceUri) != nullptr) return;
  Bind(namespaceUri);
}

void XmlTextWriter::NilAttribute() {
  if (!m_startTagOpen) return;
  const std::string* prefix = PrefixFor(Xmlns::kXsi);
  if (prefix == nullptr) prefix = &Bind(Xmlns::kXsi);
  m_out.append(" ").append(*prefix).append(":nil=\"true\"");
}

void XmlTextWriter::CloseStartTag() {
  if (m_startTagOpen) {
    m_out.push_back('>');
    m_startTagOpen = false;
  }
}

void XmlTextWriter::Text(std::string_view text) {
  CloseStartTag();
  for (const char c : text) {
    // Plain char may be signed; without the cast, UTF-8 bytes from 0x80 up would be negative and
    // rejected as control characters.
    const auto u = static_cast<unsigned char>(c);
    switch (c) {
      case '&':
        m_out.append("&amp;");
        break;
      case '<':
        m_out.append("&lt;");
        break;
      case '>':
        m_out.append("&gt;");
        break;
      case '\r':
        m_out.append("&#xD;");  // a bare CR would be folded into LF by the reader
        break;
      default:
        if (u < 0x20 && c != '\t' && c != '\n')
          throw SoapError("text contains a control character XML cannot carry");
        m_out.push_back(c);
    }
  }
}

// Nothing is escaped or checked here, so the text must not contain markup characters such as '&'
// or '<'.
void XmlTextWriter::PlainText(std::string_view text) {
  CloseStartTag();
  m_out.append(text);
}

// An element with no content ends as "/>"; otherwise its name is copied from the start tag already
// written. With nothing open the call does nothing.
void XmlTextWriter::EndElement() {
  if (m_open.empty()) return;
  const OpenElement e = m_open.back();
  m_open.pop_back();
  if (m_startTagOpen) {
    m_out.append("/>");
    m_startTagOpen = false;
  } else {
    m_out.reserve(m_out.size() + e.qnameLength +
                  3);  // so appending from our own buffer cannot reallocate under it
    m_out.append("</");
    m_out.append(m_out, e.qnameStart, e.qnameLength);
    m_out.push_back('>');
  }
  // A later sibling in the same namespace finds no binding and declares a new prefix.
  m_bindings.resize(e.bindingMark);
}

}  // namespace BaseService::WebServices
