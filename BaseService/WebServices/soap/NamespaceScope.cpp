// xmlns bookkeeping for the SOAP reader: bindings pushed per element, resolved innermost first.
#include "BaseService/WebServices/soap/NamespaceScope.h"

#include <cstring>
#include <string>

#include "BaseService/WebServices/soap/SoapError.h"
#include "BaseService/WebServices/soap/XmlNamespaces.h"

namespace BaseService::WebServices {
namespace {

std::string_view View(const char* s) { return {s, std::strlen(s)}; }

// Splits "p:local" at the first colon in one pass over the C string; no colon leaves the prefix
// empty.
void Split(const char* qname, std::string_view& prefix, std::string_view& local) {
  const char* p = qname;
  while (*p != '\0' && *p != ':') ++p;
  if (*p == '\0') {
    prefix = {};
    local = {qname, static_cast<std::size_t>(p - qname)};
    return;
  }
  prefix = {qname, static_cast<std::size_t>(p - qname)};
  local = View(p + 1);
}

}  // namespace

NamespaceScope::NamespaceScope() {
  m_bindings.reserve(32);
  m_bindings.push_back({"xml", Xmlns::kXml});
}

std::size_t NamespaceScope::Enter(pugi::xml_node element) {
  const std::size_t mark = m_bindings.size();
  for (pugi::xml_attribute a = element.first_attribute(); a; a = a.next_attribute()) {
    const char* name = a.name();
    if (std::strncmp(name, "xmlns", 5) != 0) continue;
    if (name[5] == '\0') {
      m_bindings.push_back({{}, View(a.value())});
    } else if (name[5] == ':') {
      m_bindings.push_back({View(name + 6), View(a.value())});
    }
  }
  return mark;
}

const std::string_view* NamespaceScope::Lookup(std::string_view prefix) const {
  // Prefixes are a letter or two: settle most bindings on length and first letter before any
  // memcmp call.
  for (std::size_t i = m_bindings.size(); i-- > 0;) {
    const std::string_view bound = m_bindings[i].prefix;
    if (bound.size() != prefix.size()) continue;
    if (prefix.empty() ||
        (bound.front() == prefix.front() &&
         std::memcmp(bound.data() + 1, prefix.data() + 1, prefix.size() - 1) == 0))
      return &m_bindings[i].uri;
  }
  return nullptr;
}

ExpandedName NamespaceScope::NameOf(pugi::xml_node element) const {
  std::string_view prefix, local;
  Split(element.name(), prefix, local);
  const std::string_view* uri = Lookup(prefix);
  if (uri == nullptr) {
    if (prefix.empty()) return {{}, local};
    throw SoapError("answer uses an undeclared namespace prefix: " +
                    std::string(prefix.substr(0, 64)));
  }
  // An empty binding on a prefix is no binding (only the default namespace may be undeclared).
  if (uri->empty() && !prefix.empty())
    throw SoapError("answer uses an undeclared namespace prefix: " +
                    std::string(prefix.substr(0, 64)));
  return {*uri, local};
}

bool NamespaceScope::IsNil(pugi::xml_node element) const {
  for (pugi::xml_attribute a = element.first_attribute(); a; a = a.next_attribute()) {
    std::string_view prefix, local;
    Split(a.name(), prefix, local);
    if (local != "nil" || prefix.empty()) continue;
    const std::string_view* uri = Lookup(prefix);
    if (uri == nullptr || *uri != Xmlns::kXsi) continue;
    const std::string_view value = View(a.value());
    return value == "true" || value == "1";
  }
  return false;
}

}  // namespace BaseService::WebServices
