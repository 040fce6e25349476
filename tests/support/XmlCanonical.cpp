// Canonical text of XML for namespace-aware comparisons, with its own small resolver (independent
// of the codec).
#include "XmlCanonical.h"

#include <algorithm>
#include <cstring>
#include <pugixml.hpp>
#include <utility>
#include <vector>

namespace pailtap::test {
namespace {

using Bindings = std::vector<std::pair<std::string, std::string>>;  // innermost last

// Searches from the innermost declaration outwards, so a redeclared prefix hides the outer one.
// None means the prefix is undeclared, while an empty string means "in no namespace".
std::optional<std::string> Resolve(const Bindings& bindings, const std::string& prefix) {
  if (prefix == "xml") return std::string("http://www.w3.org/XML/1998/namespace");
  for (auto it = bindings.rbegin(); it != bindings.rend(); ++it)
    if (it->first == prefix) return it->second;
  if (prefix.empty()) return std::string();
  return std::nullopt;
}

// Turns a qualified name into "{uri}local": with s bound to urn:a, "s:Body" becomes "{urn:a}Body".
// When it returns false, out is unchanged.
bool Expand(const Bindings& bindings, const char* qname, bool isAttribute, std::string& out) {
  const char* colon = std::strchr(qname, ':');
  const std::string prefix = colon ? std::string(qname, colon) : std::string();
  const std::string local = colon ? std::string(colon + 1) : std::string(qname);
  // Unprefixed attributes are in no namespace; unprefixed elements in the default one.
  std::optional<std::string> uri =
      (isAttribute && prefix.empty()) ? std::string() : Resolve(bindings, prefix);
  // An empty URI is fine for the default namespace (xmlns="" switches it off), but a prefix may
  // not be bound to one.
  if (!uri || (!prefix.empty() && uri->empty())) return false;
  out = "{" + *uri + "}" + local;
  return true;
}

// Appends one element and its subtree to out. The recursion shares bindings as a stack; after a
// false return both are left half done, so the caller must drop them.
bool Write(pugi::xml_node element, Bindings& bindings, int depth, std::string& out) {
  const std::size_t mark = bindings.size();
  // Declarations are gathered in a pass of their own, since they apply to the element's own name
  // and to attributes written before them.
  for (pugi::xml_attribute a = element.first_attribute(); a; a = a.next_attribute()) {
    const std::string name = a.name();
    if (name == "xmlns") bindings.emplace_back("", a.value());
    if (name.rfind("xmlns:", 0) == 0) bindings.emplace_back(name.substr(6), a.value());
  }
  std::string elementName;
  if (!Expand(bindings, element.name(), false, elementName)) return false;
  std::vector<std::string> attributes;
  for (pugi::xml_attribute a = element.first_attribute(); a; a = a.next_attribute()) {
    const std::string name = a.name();
    if (name == "xmlns" || name.rfind("xmlns:", 0) == 0) continue;
    std::string expanded;
    if (!Expand(bindings, a.name(), true, expanded)) return false;
    attributes.push_back(expanded + "=\"" + a.value() + "\"");
  }
  // Source order of attributes stops mattering here; the order of child nodes still counts.
  std::sort(attributes.begin(), attributes.end());
  out.append(static_cast<std::size_t>(depth) * 2, ' ').append(elementName);
  for (const auto& a : attributes) out.append(" ").append(a);
  out.push_back('\n');
  for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
    // Text and CDATA print alike, so <![CDATA[a]]> compares equal to a plain a.
    if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
      out.append(static_cast<std::size_t>(depth) * 2 + 2, ' ')
          .append("\"")
          .append(child.value())
          .append("\"\n");
    } else if (child.type() == pugi::node_element) {
      if (!Write(child, bindings, depth + 1, out)) return false;
    }
  }
  // Drops this element's declarations so that its next sibling does not see them.
  bindings.resize(mark);
  return true;
}

}  // namespace

std::optional<std::string> CanonicalXml(std::string_view xml) {
  pugi::xml_document doc;
  // The extra flag keeps white space only where it is an element's sole content: <a> </a> keeps
  // its space, while indentation between elements disappears.
  if (!doc.load_buffer(xml.data(), xml.size(), pugi::parse_default | pugi::parse_ws_pcdata_single))
    return std::nullopt;
  const pugi::xml_node root = doc.document_element();
  if (!root) return std::nullopt;
  Bindings bindings;
  std::string out;
  if (!Write(root, bindings, 0, out)) return std::nullopt;
  return out;
}

::testing::AssertionResult XmlEquivalent(std::string_view expected, std::string_view actual) {
  const auto e = CanonicalXml(expected);
  const auto a = CanonicalXml(actual);
  if (!e) return ::testing::AssertionFailure() << "expected XML is not well-formed:\n" << expected;
  if (!a) return ::testing::AssertionFailure() << "actual XML is not well-formed:\n" << actual;
  if (*e == *a) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "XML differs.\nexpected:\n" << *e << "actual:\n" << *a;
}

}  // namespace pailtap::test
