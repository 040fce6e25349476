// Namespace resolution over pugixml nodes: pugixml keeps "a:Cid" as a plain name, so we track xmlns
// bindings ourselves.
#pragma once
#include <cstddef>
#include <pugixml.hpp>
#include <string_view>
#include <vector>

namespace BaseService::WebServices {

/// An element's name split into its namespace URI and local name.
struct ExpandedName {
  std::string_view namespaceUri;
  std::string_view localName;
};

/// The xmlns bindings in scope while walking down a document: a flat stack, one frame per entered
/// element. Views point into the pugixml document, which must outlive the scope.
class NamespaceScope {
 public:
  NamespaceScope();

  /// Enters `element`: binds its xmlns declarations; returns the mark to give back to Leave.
  std::size_t Enter(pugi::xml_node element);
  /// The current mark (number of bindings).
  [[nodiscard]] std::size_t Size() const { return m_bindings.size(); }
  /// Drops every binding made since `mark`.
  void Leave(std::size_t mark) { m_bindings.resize(mark); }

  /// The URI bound to `prefix` ("" is the default namespace), or none when unbound.
  [[nodiscard]] const std::string_view* Lookup(std::string_view prefix) const;
  /// The entered element's expanded name; throws SoapError for an undeclared prefix.
  [[nodiscard]] ExpandedName NameOf(pugi::xml_node element) const;
  /// True when the entered element carries xsi:nil="true" (or "1").
  [[nodiscard]] bool IsNil(pugi::xml_node element) const;

 private:
  struct Binding {
    std::string_view prefix;
    std::string_view uri;
  };
  std::vector<Binding> m_bindings;
};

/// Enters an element for the lifetime of the guard; `enter` false skips an element known to carry
/// no attributes.
class ScopedElement {
 public:
  ScopedElement(NamespaceScope& scope, pugi::xml_node element, bool enter = true)
      : m_scope(scope), m_mark(enter ? scope.Enter(element) : scope.Size()) {}
  ~ScopedElement() { m_scope.Leave(m_mark); }
  ScopedElement(const ScopedElement&) = delete;
  ScopedElement& operator=(const ScopedElement&) = delete;

 private:
  NamespaceScope& m_scope;
  std::size_t m_mark;
};

}  // namespace BaseService::WebServices
