// The non-template half of the record codec: value text, child matching and document parsing.
#include "BaseService/WebServices/soap/RecordCodec.h"

#include <cstring>

namespace BaseService::WebServices {
namespace detail {
namespace {

bool IsXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

template <class Int>
std::optional<Int> ParseInteger(std::string_view text) {
  // XML Schema allows a leading "+", which from_chars does not.
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    if (!text.empty() && text.front() == '-') return std::nullopt;
  }
  Int value{};
  const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || r.ec != std::errc{} || r.ptr != text.data() + text.size())
    return std::nullopt;
  return value;
}

// Server text in an error message: bounded, so a hostile answer cannot blow up a log line.
std::string Quote(std::string_view text) {
  constexpr std::size_t kMax = 64;
  std::string q = "\"";
  q.append(text.substr(0, kMax));
  if (text.size() > kMax) q.append("…");
  q.push_back('"');
  return q;
}

// parse_ws_pcdata_single keeps a text made only of blanks when it is an element's whole content
// ("<Cid> </Cid>"). parse_embed_pcdata keeps an element's leading text in the element itself
// rather than in a child node of its own: a page answer is mostly one-text elements, and a node
// fewer each is a good part of both the parse and the walk.
constexpr unsigned kParseOptions =
    pugi::parse_default | pugi::parse_ws_pcdata_single | pugi::parse_embed_pcdata;

bool IsXmlSpaceOnly(const char* s) {
  for (; *s != '\0'; ++s)
    if (!IsXmlSpace(*s)) return false;
  return true;
}

}  // namespace

std::string_view TrimXmlSpace(std::string_view text) {
  while (!text.empty() && IsXmlSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsXmlSpace(text.back())) text.remove_suffix(1);
  return text;
}

std::optional<std::int32_t> ParseInt32(std::string_view text) {
  return ParseInteger<std::int32_t>(text);
}
std::optional<std::int64_t> ParseInt64(std::string_view text) {
  return ParseInteger<std::int64_t>(text);
}

std::optional<bool> ParseBoolean(std::string_view text) {
  if (text == "true" || text == "1") return true;
  if (text == "false" || text == "0") return false;
  return std::nullopt;
}

void ThrowUnreadable(std::string_view member, std::string_view reason) {
  throw SoapError("unreadable answer: element " + Quote(member) + ": " + std::string(reason));
}

void ThrowUnknownEnum(std::string_view typeName, std::string_view text) {
  throw SoapError("unreadable answer: " + Quote(text) + " is no member of " +
                  std::string(typeName));
}

void ThrowTooDeep() { throw SoapError("unreadable answer: records nested too deeply"); }

void ParseDocument(pugi::xml_document& doc, std::string_view xml) {
  const pugi::xml_parse_result result =
      doc.load_buffer(xml.data(), xml.size(), kParseOptions, pugi::encoding_auto);
  if (!result) throw SoapError(std::string("malformed XML: ") + result.description());
}

void ParseDocumentInPlace(pugi::xml_document& doc, std::string& xml) {
  const pugi::xml_parse_result result =
      doc.load_buffer_inplace(xml.data(), xml.size(), kParseOptions, pugi::encoding_auto);
  if (!result) throw SoapError(std::string("malformed XML: ") + result.description());
}

pugi::xml_node RootElement(const pugi::xml_document& doc) {
  const pugi::xml_node root = doc.document_element();
  if (!root) throw SoapError("malformed XML: no root element");
  return root;
}

}  // namespace detail

std::string_view RecordReader::Text(pugi::xml_node element) {
  // The leading text sits in the element (see kParseOptions); further pieces follow as children.
  const char* embedded = element.value();
  const pugi::xml_node first = element.first_child();
  if (!first) return {embedded, std::strlen(embedded)};
  const auto isText = [](pugi::xml_node n) {
    return n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata;
  };
  m_text.assign(embedded);
  for (pugi::xml_node n = first; n; n = n.next_sibling()) {
    if (!isText(n)) continue;
    // Blanks are kept only as an element's whole content; after embedded text ("a<!--c--> ")
    // the parser sees no child yet and keeps them, so drop them here as for any later blanks.
    if (n == first && *embedded != '\0' && n.type() == pugi::node_pcdata &&
        detail::IsXmlSpaceOnly(n.value()))
      continue;
    m_text.append(n.value());
  }
  return m_text;
}

void RecordReader::Collect(pugi::xml_node element) {
  // Fields are stored one by one straight into the vector: a Child built on the stack and copied
  // in reads its two flag bytes back as part of a wide load, which stalls on every child.
  for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
    if (child.type() != pugi::node_element) continue;
    const bool hasAttributes = static_cast<bool>(child.first_attribute());
    const ScopedElement entered(m_scope, child, hasAttributes);
    const ExpandedName name = m_scope.NameOf(child);
    Child& c = m_children.emplace_back();
    c.node = child;
    c.name = name;
    c.hasAttributes = hasAttributes;
    c.used = false;
  }
}

std::size_t RecordReader::Find(std::size_t begin, std::size_t end, std::size_t& cursor,
                               std::string_view name, std::string_view ns) {
  const auto matches = [&](std::size_t i) {
    const Child& c = m_children[i];
    if (c.used || c.name.localName.size() != name.size() ||
        c.name.localName.front() != name.front() || c.name.localName != name)
      return false;
    // Sibling elements resolve to the same binding, so one long URI comparison serves a whole row.
    const std::string_view uri = c.name.namespaceUri;
    if (uri.data() == m_lastMatchedUri.data() && uri.size() == m_lastMatchedUri.size() &&
        ns.data() == m_lastExpected)
      return true;
    if (uri != ns) return false;
    m_lastMatchedUri = uri;
    m_lastExpected = ns.data();
    return true;
  };
  for (std::size_t pass = 0; pass < 2; ++pass) {
    const std::size_t from = pass == 0 ? cursor : begin;
    const std::size_t to = pass == 0 ? end : cursor;
    for (std::size_t i = from; i < to; ++i) {
      if (matches(i)) {
        m_children[i].used = true;
        cursor = i + 1;
        return i;
      }
    }
  }
  return kNone;
}

}  // namespace BaseService::WebServices
