// The non-template half of the record serialiser: nil marks, text content, document set-up and
// the file access.
#include "BaseService/Utils/SerializationUtils.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <system_error>

#include "BaseService/Utils/FileText.h"

namespace BaseService::Utils::serialization_detail {
namespace {

// Supports the record templates on both sides of the XML form. For writing, StartDocument declares
// the prefixes on the root that SetNil later relies on, and WriteFile stores the finished text.
// For reading, Parse fills the document, Children hands out each child element at most once, and
// IsNil and TextOf interpret the one taken.
constexpr std::string_view kXsi = "http://www.w3.org/2001/XMLSchema-instance";
constexpr std::string_view kXsd = "http://www.w3.org/2001/XMLSchema";

// The namespace URI bound to `prefix` at `element`, looked up through its ancestors.
std::string_view UriOf(pugi::xml_node element, std::string_view prefix) {
  const std::string attribute = "xmlns:" + std::string(prefix);
  // Walks outwards, so the nearest declaration of the prefix wins. The returned view points into
  // the document and lasts only as long as that attribute.
  for (pugi::xml_node n = element; n && n.type() == pugi::node_element; n = n.parent()) {
    if (const pugi::xml_attribute a = n.attribute(attribute.c_str())) return a.value();
  }
  return {};
}

}  // namespace

bool IsNil(pugi::xml_node element) {
  for (pugi::xml_attribute a = element.first_attribute(); a; a = a.next_attribute()) {
    const std::string_view name = a.name();
    const std::size_t colon = name.find(':');
    // An attribute without a prefix is in no namespace, so a plain "nil" never counts.
    if (colon == std::string_view::npos || name.substr(colon + 1) != "nil") continue;
    const std::string_view value = a.value();
    // XML Schema allows both "true" and "1" for a true boolean. The prefix is resolved rather than
    // compared with "xsi", because a document may bind any prefix to that namespace.
    if ((value == "true" || value == "1") && UriOf(element, name.substr(0, colon)) == kXsi)
      return true;
  }
  return false;
}

std::string TextOf(pugi::xml_node element) {
  std::string text;
  for (pugi::xml_node n = element.first_child(); n; n = n.next_sibling()) {
    // Only direct children count. CDATA forms a node of its own, so a<![CDATA[<]]>b arrives as
    // three pieces and is joined to "a<b".
    if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata) text += n.value();
  }
  return text;
}

void SetNil(pugi::xml_node element) { element.append_attribute("xsi:nil").set_value("true"); }

pugi::xml_node StartDocument(pugi::xml_document& doc, std::string_view name,
                             std::string_view declarationEncoding) {
  if (!declarationEncoding.empty()) {
    // The declaration must be appended before the root, since nodes are saved in document order.
    pugi::xml_node declaration = doc.append_child(pugi::node_declaration);
    declaration.append_attribute("version").set_value("1.0");
    declaration.append_attribute("encoding").set_value(std::string(declarationEncoding).c_str());
  }
  pugi::xml_node root = doc.append_child(std::string(name).c_str());
  root.append_attribute("xmlns:xsi").set_value(std::string(kXsi).c_str());
  root.append_attribute("xmlns:xsd").set_value(std::string(kXsd).c_str());
  return root;
}

bool Parse(pugi::xml_document& doc, const void* bytes, std::size_t size, pugi::xml_encoding enc) {
  // parse_ws_pcdata_single keeps a text made only of blanks when it is an element's whole content.
  const pugi::xml_parse_result result =
      doc.load_buffer(bytes, size, pugi::parse_default | pugi::parse_ws_pcdata_single, enc);
  return static_cast<bool>(result);
}

void WriteFile(const std::string& filePath, const std::string& bytes) {
  std::ofstream out(filePath, std::ios::binary | std::ios::trunc);
  if (!out) throw std::system_error(errno, std::generic_category(), "cannot create " + filePath);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the buffered bytes, so the check after it also catches a write that fails only
  // at that point, such as on a full disk.
  out.close();
  if (!out) throw std::system_error(errno, std::generic_category(), "cannot write " + filePath);
}

std::optional<std::string> ReadFile(const std::string& filePath) { return ReadFileText(filePath); }

Children::Children(pugi::xml_node element) {
  for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling())
    if (child.type() == pugi::node_element) m_nodes.push_back(child);
  // Runs parallel to m_nodes: a set entry marks a child already handed out.
  m_used.assign(m_nodes.size(), false);
}

pugi::xml_node Children::Take(std::string_view name) {
  const std::size_t n = m_nodes.size();
  for (std::size_t step = 0; step < n; ++step) {
    // The search starts after the last match and wraps round, so members out of order are still
    // found. With children a, b, c and c taken last, the cursor is 3 and the next search begins at
    // index 0. Without children the loop body never runs, so there is no division by zero.
    const std::size_t i = (m_cursor + step) % n;
    // Skipping used entries lets repeated names be taken one after another; a failed search leaves
    // the cursor where it was.
    if (m_used[i] || name != m_nodes[i].name()) continue;
    m_used[i] = true;
    m_cursor = i + 1;
    return m_nodes[i];
  }
  return {};
}

}  // namespace BaseService::Utils::serialization_detail
