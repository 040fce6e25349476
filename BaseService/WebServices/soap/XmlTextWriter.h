// A small streaming XML writer for request envelopes: escaping, and prefixes bound on first use.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace BaseService::WebServices {

/// Writes namespace-qualified elements into a string. A namespace gets a prefix the first time an
/// element needs it (or when DeclareNamespace asks for it on an open start tag); the binding lasts
/// until that element ends. The SOAP envelope and xsi namespaces always use "s" and "i"; others get
/// "a", "b", … unique per document.
class XmlTextWriter {
 public:
  /// Appends to `out`, starting with the XML declaration.
  explicit XmlTextWriter(std::string& out);

  /// Opens `<prefix:localName`; the start tag stays open for declarations and attributes until
  /// content follows.
  void StartElement(std::string_view namespaceUri, std::string_view localName);
  /// Binds a prefix for `namespaceUri` on the open start tag unless one is already in scope.
  void DeclareNamespace(std::string_view namespaceUri);
  /// Adds xsi:nil="true" to the open start tag.
  void NilAttribute();
  /// Character content, escaped; throws SoapError for characters XML 1.0 cannot carry.
  void Text(std::string_view text);
  /// Character content known to need no escaping (numbers, dates, enumeration names).
  void PlainText(std::string_view text);
  /// Closes the innermost element ("/>" when it had no content).
  void EndElement();
  /// Nesting depth of open elements.
  [[nodiscard]] std::size_t Depth() const { return m_open.size(); }

 private:
  struct Binding {
    std::string prefix;
    std::string uri;
  };
  struct OpenElement {
    std::size_t
        qnameStart;  // offset of the qualified name in m_out, copied out when the element closes
    std::size_t qnameLength;
    std::size_t bindingMark;
  };

  const std::string* PrefixFor(std::string_view uri) const;
  const std::string& AddBinding(std::string_view uri);  // picks a prefix; writes nothing
  void WriteDeclaration(const Binding& binding);
  const std::string& Bind(std::string_view uri);  // AddBinding + WriteDeclaration
  void CloseStartTag();

  std::string& m_out;
  std::vector<Binding> m_bindings;
  std::vector<OpenElement> m_open;
  bool m_startTagOpen = false;
  unsigned m_nextPrefix = 0;
};

}  // namespace BaseService::WebServices
