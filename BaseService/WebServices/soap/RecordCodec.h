// The record codec: every SOAP record lists its members once, and one encoder and one decoder walk
// those lists.
//
// Index
//   [SECTION] Glossary
//   [SECTION] Member descriptors
//   [SECTION] Record and enumeration tables
//   [SECTION] ForEachMember
//   [SECTION] Simple values
//   [SECTION] Encoder
//   [SECTION] Decoder
//   [SECTION] Whole documents
//
//-----------------------------------------------------------------------------
// [SECTION] Glossary
//-----------------------------------------------------------------------------
// record        A plain struct exchanged with a service (a request, a response, a row). Its table
// is a
//               RecordMeta<T> specialisation next to the struct: type name, namespace, base record,
//               members.
// member        One field of a record that goes on the wire as one child element named exactly as
// the field.
//               Members are written in table order; base-record members come first.
// namespace     The XML namespace URI of a record's member elements: the data-contract base
// followed by the
//               server-side dotted type namespace (Xmlns::k…). A member is in the namespace of the
//               record that declares it, so a derived record's elements mix two namespaces.
// nillable      A reference member (text, record, array) that is always written; unset is an empty
// element with
//               xsi:nil="true". Text is std::optional<std::string>, a record Box<R>, an array
//               std::optional<std::vector<R>>.
// presence flag The bool `XSpecified` next to a value member `X` (int, long, bool, Decimal,
// DateTime, enumeration):
//               the element is written only when the flag is set, and reading sets it exactly when
//               the element was there. A nullable int (std::optional<int32_t> with a flag) is also
//               written as nil when unset.
// annotation    An optional note on a table entry for the utilities' XML serialiser (leave the
//               member out, or give its element another name). The SOAP codec never reads it, so
//               what goes on the wire is exactly the table's names.
// item element  The element of one array entry, named after the item record unless the table says
// otherwise,
//               in the table's item namespace (default: the array element's namespace).
#pragma once
#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include "BaseService/Utils/DateTime.h"
#include "BaseService/Utils/Decimal.h"
#include "BaseService/WebServices/soap/Box.h"
#include "BaseService/WebServices/soap/NamespaceScope.h"
#include "BaseService/WebServices/soap/SoapError.h"
#include "BaseService/WebServices/soap/XmlNamespaces.h"
#include "BaseService/WebServices/soap/XmlTextWriter.h"

namespace BaseService::WebServices {

using Utils::DateTime;
using Utils::Decimal;

//-----------------------------------------------------------------------------
// [SECTION] Member descriptors
//-----------------------------------------------------------------------------

/// How a member goes on the wire.
enum class MemberKind {
  Nillable,  ///< text / record: always written, nil when unset
  Flagged,   ///< value with presence flag; a std::optional<int32_t> field is a nullable int
  Always,    ///< value without a flag: always written (the key/value items)
  Array,     ///< nillable array of records, one item element per entry
};

/// Notes for the utilities' XML serialiser, not for the wire: the SOAP codec reads neither.
struct XmlAnnotations {
  bool ignore = false;           ///< left out of serialised documents
  std::string_view elementName;  ///< element name in serialised documents; empty: the member's name
};

/// A nillable text or record member.
template <class Owner, class Field>
struct NillableMember {
  static constexpr MemberKind kKind = MemberKind::Nillable;
  using FieldType = Field;
  std::string_view name;
  Field Owner::*field;
  XmlAnnotations xml{};
};

/// A value member with its presence flag.
template <class Owner, class Field>
struct FlaggedMember {
  static constexpr MemberKind kKind = MemberKind::Flagged;
  using FieldType = Field;
  std::string_view name;
  Field Owner::*field;
  bool Owner::*flag;
  XmlAnnotations xml{};
};

/// A value member that is always written.
template <class Owner, class Field>
struct AlwaysMember {
  static constexpr MemberKind kKind = MemberKind::Always;
  using FieldType = Field;
  std::string_view name;
  Field Owner::*field;
  XmlAnnotations xml{};
};

/// A nillable array of records.
template <class Owner, class Item>
struct ArrayMember {
  static constexpr MemberKind kKind = MemberKind::Array;
  using FieldType = std::optional<std::vector<Item>>;
  using ItemType = Item;
  std::string_view name;
  FieldType Owner::*field;
  std::string_view itemName;
  std::string_view itemNamespace;  ///< empty: the array element's namespace
  XmlAnnotations xml{};
};

/// Table entry of a nillable text or record member.
template <class Owner, class Field>
constexpr NillableMember<Owner, Field> Nillable(std::string_view name, Field Owner::*field) {
  return {name, field, {}};
}
/// Table entry of a value member with presence flag (nullable int when the field is
/// std::optional<int32_t>).
template <class Owner, class Field>
constexpr FlaggedMember<Owner, Field> Flagged(std::string_view name, Field Owner::*field,
                                              bool Owner::*flag) {
  return {name, field, flag, {}};
}
/// Table entry of a value member without flag.
template <class Owner, class Field>
constexpr AlwaysMember<Owner, Field> Always(std::string_view name, Field Owner::*field) {
  return {name, field, {}};
}
/// Table entry of an array member; the item namespace defaults to the array element's.
template <class Owner, class Item>
constexpr ArrayMember<Owner, Item> ArrayOf(std::string_view name,
                                           std::optional<std::vector<Item>> Owner::*field,
                                           std::string_view itemName,
                                           std::string_view itemNamespace = {}) {
  return {name, field, itemName, itemNamespace, {}};
}

/// Wraps a table entry so the utilities' XML serialiser leaves the member out:
/// `XmlIgnore(Nillable("Cache", &R::Cache))`.
template <class Member>
requires requires(Member m) { m.xml.ignore; }
constexpr Member XmlIgnore(Member member) {
  member.xml.ignore = true;
  return member;
}

/// Wraps a table entry so the utilities' XML serialiser names its element `elementName`. Only the
/// first name given counts: wrapping twice keeps the inner one.
template <class Member>
requires requires(Member m) { m.xml.elementName; }
constexpr Member XmlElement(std::string_view elementName, Member member) {
  if (member.xml.elementName.empty()) member.xml.elementName = elementName;
  return member;
}

//-----------------------------------------------------------------------------
// [SECTION] Record and enumeration tables
//-----------------------------------------------------------------------------

/// Base of a record that derives from no other record.
struct NoBase {};

/// Specialise for each record: kName, kNamespace, `using Base = …` (NoBase or a record) and
/// kMembers, a tuple of Nillable / Flagged / Always / ArrayOf entries in element order, the
/// record's own members only.
template <class T>
struct RecordMeta;

/// Specialise for each enumeration: kXmlTypeName, kNamespace and kMembers, an array of {value, wire
/// name}.
template <class E>
struct EnumMeta;

/// One enumeration member and its wire name.
template <class E>
struct EnumName {
  E value;
  std::string_view name;
};

template <class T>
concept Record = requires {
  typename RecordMeta<T>::Base;
  RecordMeta<T>::kMembers;
  RecordMeta<T>::kNamespace;
  RecordMeta<T>::kName;
};

template <class E>
concept WireEnum = std::is_enum_v<E> && requires {
  EnumMeta<E>::kMembers;
};

template <class T>
struct IsBox : std::false_type {};
template <class T>
struct IsBox<Box<T>> : std::true_type {};

/// The wire name of an enumeration value, or none for a value that is no member.
template <WireEnum E>
constexpr std::optional<std::string_view> EnumToName(E value) {
  for (const auto& m : EnumMeta<E>::kMembers)
    if (m.value == value) return m.name;
  return std::nullopt;
}

/// The enumeration member with this wire name (exact, case-sensitive), or none.
template <WireEnum E>
constexpr std::optional<E> EnumFromName(std::string_view name) {
  for (const auto& m : EnumMeta<E>::kMembers)
    if (m.name == name) return m.value;
  return std::nullopt;
}

//-----------------------------------------------------------------------------
// [SECTION] ForEachMember
//-----------------------------------------------------------------------------

/// Calls fn(member, namespaceUri) for every member of T in element order, base-record members
/// first. `member` is one of the descriptors above (test member.kKind); namespaceUri is the
/// declaring record's namespace.
template <Record T, class Fn>
constexpr void ForEachMember(Fn&& fn) {
  using Meta = RecordMeta<T>;
  if constexpr (!std::is_same_v<typename Meta::Base, NoBase>)
    ForEachMember<typename Meta::Base>(fn);
  std::apply([&](const auto&... member) { (fn(member, Meta::kNamespace), ...); }, Meta::kMembers);
}

/// Number of members of T, base members included.
template <Record T>
constexpr std::size_t MemberCount() {
  std::size_t n = 0;
  ForEachMember<T>([&](const auto&, std::string_view) { ++n; });
  return n;
}

//-----------------------------------------------------------------------------
// [SECTION] Simple values
//-----------------------------------------------------------------------------

template <class T>
concept SimpleValue =
    std::is_same_v<T, std::int32_t> || std::is_same_v<T, std::int64_t> || std::is_same_v<T, bool> ||
    std::is_same_v<T, Decimal> || std::is_same_v<T, DateTime> || WireEnum<T>;

namespace detail {

/// Text with XML white space (space, tab, CR, LF) cut from both ends, as value types read it.
std::string_view TrimXmlSpace(std::string_view text);
std::optional<std::int32_t> ParseInt32(std::string_view text);
std::optional<std::int64_t> ParseInt64(std::string_view text);
std::optional<bool> ParseBoolean(std::string_view text);
[[noreturn]] void ThrowUnreadable(std::string_view member, std::string_view reason);
[[noreturn]] void ThrowUnknownEnum(std::string_view typeName, std::string_view text);
[[noreturn]] void ThrowTooDeep();

/// Appends a simple value's XML Schema text.
template <SimpleValue T>
void AppendValue(std::string& out, const T& value) {
  if constexpr (std::is_same_v<T, bool>) {
    out.append(value ? "true" : "false");
  } else if constexpr (std::is_same_v<T, std::int32_t> || std::is_same_v<T, std::int64_t>) {
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, r.ptr);
  } else if constexpr (std::is_same_v<T, Decimal>) {
    value.AppendTo(out);
  } else if constexpr (std::is_same_v<T, DateTime>) {
    value.AppendXmlString(out);
  } else {
    const auto name = EnumToName(value);
    if (!name)
      throw SoapError("enumeration value is no member of " +
                      std::string(EnumMeta<T>::kXmlTypeName));
    out.append(*name);
  }
}

/// Reads a simple value from its trimmed text; throws SoapError naming `member` when the text is no
/// such value.
template <SimpleValue T>
T ParseValue(std::string_view member, std::string_view text) {
  text = TrimXmlSpace(text);
  if constexpr (std::is_same_v<T, bool>) {
    if (auto v = ParseBoolean(text)) return *v;
    ThrowUnreadable(member, "not a boolean");
  } else if constexpr (std::is_same_v<T, std::int32_t>) {
    if (auto v = ParseInt32(text)) return *v;
    ThrowUnreadable(member, "not an int");
  } else if constexpr (std::is_same_v<T, std::int64_t>) {
    if (auto v = ParseInt64(text)) return *v;
    ThrowUnreadable(member, "not a long");
  } else if constexpr (std::is_same_v<T, Decimal>) {
    if (auto v = Decimal::Parse(text)) return *v;
    ThrowUnreadable(member, "not a decimal");
  } else if constexpr (std::is_same_v<T, DateTime>) {
    if (auto v = DateTime::ParseXml(text)) return *v;
    ThrowUnreadable(member, "not a dateTime");
  } else {
    if (auto v = EnumFromName<T>(text)) return *v;
    ThrowUnknownEnum(EnumMeta<T>::kXmlTypeName, text);
  }
}

}  // namespace detail

//-----------------------------------------------------------------------------
// [SECTION] Encoder
//-----------------------------------------------------------------------------

/// Writes records as element content through an XmlTextWriter.
class RecordWriter {
 public:
  explicit RecordWriter(XmlTextWriter& writer) : m_writer(writer) {}

  /// Writes `record`'s members as the content of the element the writer has just opened.
  template <Record T>
  void WriteContent(const T& record) {
    DeclareNamespaces<T>();
    ForEachMember<T>(
        [&](const auto& member, std::string_view ns) { WriteMember(record, member, ns); });
  }

  /// Writes one simple value as element content.
  template <SimpleValue T>
  void WriteValue(const T& value) {
    m_scratch.clear();
    detail::AppendValue(m_scratch, value);
    m_writer.PlainText(m_scratch);
  }

 private:
  // Binds the record's namespaces on its container element, so its members need no declarations of
  // their own.
  template <Record T>
  void DeclareNamespaces() {
    using Meta = RecordMeta<T>;
    if constexpr (!std::is_same_v<typename Meta::Base, NoBase>)
      DeclareNamespaces<typename Meta::Base>();
    m_writer.DeclareNamespace(Meta::kNamespace);
  }

  void WriteNil(std::string_view ns, std::string_view name) {
    m_writer.StartElement(ns, name);
    m_writer.NilAttribute();
    m_writer.EndElement();
  }

  template <class R, class M>
  void WriteMember(const R& record, const M& member, std::string_view ns) {
    using Field = typename M::FieldType;
    const Field& value = record.*(member.field);
    if constexpr (M::kKind == MemberKind::Nillable) {
      if constexpr (std::is_same_v<Field, std::optional<std::string>>) {
        if (!value) return WriteNil(ns, member.name);
        m_writer.StartElement(ns, member.name);
        m_writer.Text(*value);
        m_writer.EndElement();
      } else {
        static_assert(IsBox<Field>::value,
                      "a nillable member is std::optional<std::string> or Box<Record>");
        if (!value) return WriteNil(ns, member.name);
        m_writer.StartElement(ns, member.name);
        WriteContent(*value);
        m_writer.EndElement();
      }
    } else if constexpr (M::kKind == MemberKind::Flagged) {
      if (!(record.*(member.flag))) return;
      if constexpr (std::is_same_v<Field, std::optional<std::int32_t>>) {
        if (!value) return WriteNil(ns, member.name);
        m_writer.StartElement(ns, member.name);
        WriteValue(*value);
      } else {
        static_assert(SimpleValue<Field>,
                      "a flagged member holds a simple value or std::optional<int32_t>");
        m_writer.StartElement(ns, member.name);
        WriteValue(value);
      }
      m_writer.EndElement();
    } else if constexpr (M::kKind == MemberKind::Always) {
      static_assert(SimpleValue<Field>, "an always-written member holds a simple value");
      m_writer.StartElement(ns, member.name);
      WriteValue(value);
      m_writer.EndElement();
    } else {
      if (!value) return WriteNil(ns, member.name);
      const std::string_view itemNs = member.itemNamespace.empty() ? ns : member.itemNamespace;
      m_writer.StartElement(ns, member.name);
      m_writer.DeclareNamespace(itemNs);
      for (const auto& item : *value) {
        m_writer.StartElement(itemNs, member.itemName);
        WriteContent(item);
        m_writer.EndElement();
      }
      m_writer.EndElement();
    }
  }

  XmlTextWriter& m_writer;
  std::string m_scratch;
};

//-----------------------------------------------------------------------------
// [SECTION] Decoder
//-----------------------------------------------------------------------------

/// Reads records from element content: children matched by local name and namespace URI in any
/// order, unknown children skipped, flags set exactly for the elements present. Nesting is bounded
/// (kMaxDepth) so a hostile answer cannot exhaust the stack.
class RecordReader {
 public:
  /// Deepest nesting of records and arrays accepted in one answer.
  static constexpr int kMaxDepth = 200;

  explicit RecordReader(NamespaceScope& scope) : m_scope(scope) { m_children.reserve(64); }

  /// Fills `out` (freshly constructed) from the children of `element`, which must already be
  /// entered in the scope.
  template <Record T>
  void ReadContent(pugi::xml_node element, T& out) {
    DepthGuard guard(m_depth);
    const std::size_t begin = m_children.size();
    Collect(element);
    const std::size_t end = m_children.size();
    std::size_t cursor = begin;
    ForEachMember<T>([&](const auto& member, std::string_view ns) {
      const std::size_t i = Find(begin, end, cursor, member.name, ns);
      if (i != kNone) ReadMember(m_children[i].node, m_children[i].hasAttributes, out, member, ns);
    });
    m_children.resize(begin);
  }

  /// The character content of `element` (text and CDATA children joined); valid until the next
  /// call.
  std::string_view Text(pugi::xml_node element);

 private:
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  static constexpr std::size_t kMaxReserve = 4096;

  struct Child {
    pugi::xml_node node;
    ExpandedName name;
    bool hasAttributes;  // without attributes an element declares no namespace and cannot be nil
    bool used;
  };

  struct DepthGuard {
    explicit DepthGuard(int& depth) : m_depth(depth) {
      if (++m_depth > kMaxDepth) {
        --m_depth;
        detail::ThrowTooDeep();
      }
    }
    ~DepthGuard() { --m_depth; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;
    int& m_depth;
  };

  // Appends the element children of `element` with their expanded names.
  void Collect(pugi::xml_node element);
  // The first unused child named (ns, name), looked for from `cursor` on and then from the start,
  // so children in table order cost one comparison each.
  std::size_t Find(std::size_t begin, std::size_t end, std::size_t& cursor, std::string_view name,
                   std::string_view ns);

  template <class R, class M>
  void ReadMember(pugi::xml_node node, bool hasAttributes, R& record, const M& member,
                  std::string_view ns) {
    const ScopedElement entered(m_scope, node, hasAttributes);
    ReadMemberContent(node, hasAttributes && m_scope.IsNil(node), record, member, ns);
  }

  template <class R, class M>
  void ReadMemberContent(pugi::xml_node node, bool nil, R& record, const M& member,
                         std::string_view ns) {
    using Field = typename M::FieldType;
    Field& value = record.*(member.field);
    if constexpr (M::kKind == MemberKind::Nillable) {
      if constexpr (std::is_same_v<Field, std::optional<std::string>>) {
        if (nil) {
          value.reset();
        } else {
          value.emplace(Text(node));
        }
      } else {
        if (nil) {
          value.Reset();
        } else {
          ReadContent(node, value.Emplace());
        }
      }
    } else if constexpr (M::kKind == MemberKind::Flagged) {
      record.*(member.flag) = true;
      if constexpr (std::is_same_v<Field, std::optional<std::int32_t>>) {
        if (nil) {
          value.reset();
        } else {
          value = detail::ParseValue<std::int32_t>(member.name, Text(node));
        }
      } else {
        if (nil) detail::ThrowUnreadable(member.name, "nil for a value that cannot be nil");
        value = detail::ParseValue<Field>(member.name, Text(node));
      }
    } else if constexpr (M::kKind == MemberKind::Always) {
      if (nil) detail::ThrowUnreadable(member.name, "nil for a value that cannot be nil");
      value = detail::ParseValue<Field>(member.name, Text(node));
    } else {
      if (nil) {
        value.reset();
        return;
      }
      DepthGuard guard(m_depth);
      const std::string_view itemNs = member.itemNamespace.empty() ? ns : member.itemNamespace;
      auto& items = value.emplace();
      // Reserve for the rows sent, but never more than a page's worth on the word of an untrusted
      // answer.
      std::size_t count = 0;
      for (pugi::xml_node child = node.first_child(); child && count < kMaxReserve;
           child = child.next_sibling())
        ++count;
      items.reserve(count);
      for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element) continue;
        const bool hasAttributes = static_cast<bool>(child.first_attribute());
        const ScopedElement entered(m_scope, child, hasAttributes);
        const ExpandedName name = m_scope.NameOf(child);
        if (name.localName != member.itemName || name.namespaceUri != itemNs) continue;
        auto& item = items.emplace_back();
        // A nil item reads as an empty record, so the positions of the other rows stay as sent.
        if (!hasAttributes || !m_scope.IsNil(child)) ReadContent(child, item);
      }
    }
  }

  NamespaceScope& m_scope;
  std::vector<Child> m_children;
  std::string m_text;
  int m_depth = 0;
  std::string_view
      m_lastMatchedUri;  // a document URI found equal to the table URI at m_lastExpected
  const char* m_lastExpected = nullptr;
};

//-----------------------------------------------------------------------------
// [SECTION] Whole documents
//-----------------------------------------------------------------------------

namespace detail {
/// Parses `xml` into `doc` with the options the codec reads with; throws SoapError when it is not
/// well-formed.
void ParseDocument(pugi::xml_document& doc, std::string_view xml);
/// The same, parsing inside `xml`'s own buffer (no copy); `xml` must outlive `doc` unchanged.
void ParseDocumentInPlace(pugi::xml_document& doc, std::string& xml);
/// The document's root element; throws SoapError when there is none.
pugi::xml_node RootElement(const pugi::xml_document& doc);
}  // namespace detail

/// `record` as a document: a root element named after the record, in the record's namespace.
template <Record T>
std::string ToXml(const T& record) {
  std::string out;
  XmlTextWriter writer(out);
  writer.StartElement(RecordMeta<T>::kNamespace, RecordMeta<T>::kName);
  writer.DeclareNamespace(Xmlns::kXsi);
  RecordWriter(writer).WriteContent(record);
  writer.EndElement();
  return out;
}

/// Reads a document written by ToXml (any prefixes, any member order); throws SoapError when it
/// cannot be read.
template <Record T>
T FromXml(std::string_view xml) {
  pugi::xml_document doc;
  detail::ParseDocument(doc, xml);
  const pugi::xml_node root = detail::RootElement(doc);
  NamespaceScope scope;
  ScopedElement entered(scope, root);
  const ExpandedName name = scope.NameOf(root);
  if (name.localName != RecordMeta<T>::kName || name.namespaceUri != RecordMeta<T>::kNamespace)
    throw SoapError("document root is not " + std::string(RecordMeta<T>::kName));
  T record{};
  RecordReader(scope).ReadContent(root, record);
  return record;
}

}  // namespace BaseService::WebServices
