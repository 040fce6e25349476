// The non-template half of the schema set: prefixes, global elements and the written schemas.
#include "server/XmlSchemaSet.h"

namespace server {

// Prefixes are numbered in order of first use: the first namespace gets q1, the next q2. Entries
// are not removed, so a number is not given twice.
std::string XmlSchemaSet::QName(std::string_view ns, std::string_view local) {
  if (ns == kXs) return "xs:" + std::string(local);
  auto it = m_prefixes.find(std::string(ns));
  if (it == m_prefixes.end())
    it = m_prefixes.emplace(std::string(ns), "q" + std::to_string(m_prefixes.size() + 1)).first;
  return it->second + ":" + std::string(local);
}

// The sequence goes in as finished markup, so its type names must already carry prefixes from
// QName.
void XmlSchemaSet::AddElement(std::string_view ns, std::string_view name,
                              const std::string& sequence, const std::set<std::string>& uses) {
  Schema& schema = SchemaFor(ns);
  QName(ns, name);  // the namespace gets its prefix even when nothing else refers to it
  for (const std::string& u : uses) Use(schema, u);
  schema.body += "<xs:element name=\"" + std::string(name) + "\"><xs:complexType><xs:sequence>" +
                 sequence + "</xs:sequence></xs:complexType></xs:element>";
}

// Compares addresses, so only a reference into m_schemas is found; a copy gives an empty name.
std::string_view XmlSchemaSet::NamespaceOf(const Schema& schema) const {
  for (const auto& [ns, s] : m_schemas)
    if (&s == &schema) return ns;
  return {};
}

std::string XmlSchemaSet::PrefixDeclarations() const {
  std::string out;
  for (const auto& [ns, prefix] : m_prefixes)
    out.append(" xmlns:").append(prefix).append("=\"").append(ns).append("\"");
  return out;
}

// Each schema declares every prefix, since its body may use any of them. Call it after the last
// addition.
std::string XmlSchemaSet::Write() const {
  const std::string prefixes = PrefixDeclarations();
  std::string out;
  for (const auto& [ns, schema] : m_schemas) {
    out.append("<xs:schema elementFormDefault=\"qualified\" targetNamespace=\"")
        .append(ns)
        .append("\" xmlns:xs=\"")
        .append(kXs)
        .append("\"")
        .append(prefixes)
        .append(">");
    // A schema may not import its own target namespace, so that one is skipped.
    for (const std::string& import : schema.imports)
      if (import != ns) out.append("<xs:import namespace=\"").append(import).append("\"/>");
    out.append(schema.body).append("</xs:schema>");
  }
  return out;
}

}  // namespace server
