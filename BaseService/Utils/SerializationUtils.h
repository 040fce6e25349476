// XML serialisation of records to and from files, streams and strings, over the member tables the
// SOAP records already declare.
//
// The document form (the library's own data binding, not the SOAP wire form): a root element named
// after the record, declaring the xsi prefix; one child element per member in table order, base
// members first, named by its XmlElement annotation or else by the member, in no namespace;
// members with XmlIgnore are neither written nor read. A null text, record or array is an element
// with xsi:nil="true"; a value member with a presence flag is written only while the flag is set
// (a nullable int that is unset as nil); an array holds one element per item, named as the table
// names items. Values are in XML Schema text.
//
// These templates reach up into the SOAP layer for its tables and value text, so a program that
// uses them links BaseService_WebServices (any user of records does).
#pragma once
#include <cstddef>
#include <optional>
#include <pugixml.hpp>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "BaseService/WebServices/soap/RecordCodec.h"

namespace BaseService::Utils {

namespace serialization_detail {

/// Deepest nesting of records and arrays read from one document.
inline constexpr int kMaxDepth = 100;

/// Thrown inside the readers; the public readers turn every failure into "no object".
struct Unreadable {};

/// True when `element` carries xsi:nil="true" (the prefix resolved through its ancestors).
bool IsNil(pugi::xml_node element);
/// The character content of `element` (text and CDATA children joined).
std::string TextOf(pugi::xml_node element);
/// Marks `element` as nil.
void SetNil(pugi::xml_node element);
/// A fresh document holding an optional declaration and the root element `name` with the xsi and
/// xsd prefixes declared.
pugi::xml_node StartDocument(pugi::xml_document& doc, std::string_view name,
                             std::string_view declarationEncoding);
/// Parses `bytes` (any encoding pugixml can detect); false when it is not well-formed.
bool Parse(pugi::xml_document& doc, const void* bytes, std::size_t size, pugi::xml_encoding enc);
/// Writes `bytes` to `filePath`, creating or truncating it; throws std::system_error on failure.
void WriteFile(const std::string& filePath, const std::string& bytes);
/// The file's bytes, or none.
std::optional<std::string> ReadFile(const std::string& filePath);

/// Element children of one element, each matched at most once, looked for from the last match on
/// so members in document order cost one comparison each.
class Children {
 public:
  explicit Children(pugi::xml_node element);
  /// The first unused child named `name`, or an empty node.
  pugi::xml_node Take(std::string_view name);

 private:
  std::vector<pugi::xml_node> m_nodes;
  std::vector<bool> m_used;
  std::size_t m_cursor = 0;
};

/// The element name of a member: its XmlElement annotation, else its own name.
template <class Member>
constexpr std::string_view ElementName(const Member& member) {
  return member.xml.elementName.empty() ? member.name : member.xml.elementName;
}

/// Appends a simple value's XML Schema text as the content of `element`.
template <class T>
void AppendValueText(pugi::xml_node element, const T& value) {
  std::string text;
  WebServices::detail::AppendValue(text, value);
  element.append_child(pugi::node_pcdata).set_value(text.c_str());
}

/// Appends one element per serialisable member of `record` to `parent`.
template <WebServices::Record T>
void WriteMembers(pugi::xml_node parent, const T& record);

/// Appends the element of one member, unless it is ignored or an unset flagged value.
template <class R, class M>
void WriteMember(pugi::xml_node parent, const R& record, const M& member) {
  using WebServices::MemberKind;
  using Field = typename M::FieldType;
  if (member.xml.ignore) return;
  const Field& value = record.*(member.field);
  const std::string name(ElementName(member));
  if constexpr (M::kKind == MemberKind::Nillable) {
    pugi::xml_node element = parent.append_child(name.c_str());
    if (!value) return SetNil(element);
    if constexpr (std::is_same_v<Field, std::optional<std::string>>) {
      element.append_child(pugi::node_pcdata).set_value(value->c_str());
    } else {
      WriteMembers(element, *value);
    }
  } else if constexpr (M::kKind == MemberKind::Flagged) {
    if (!(record.*(member.flag))) return;
    pugi::xml_node element = parent.append_child(name.c_str());
    if constexpr (std::is_same_v<Field, std::optional<std::int32_t>>) {
      if (!value) return SetNil(element);
      AppendValueText(element, *value);
    } else {
      AppendValueText(element, value);
    }
  } else if constexpr (M::kKind == MemberKind::Always) {
    AppendValueText(parent.append_child(name.c_str()), value);
  } else {
    pugi::xml_node element = parent.append_child(name.c_str());
    if (!value) return SetNil(element);
    const std::string itemName(member.itemName);
    for (const auto& item : *value) WriteMembers(element.append_child(itemName.c_str()), item);
  }
}

/// Definition of the declaration above.
template <WebServices::Record T>
void WriteMembers(pugi::xml_node parent, const T& record) {
  WebServices::ForEachMember<T>(
      [&](const auto& member, std::string_view) { WriteMember(parent, record, member); });
}

/// Fills `out` from the children of `element`; throws Unreadable on any failure.
template <WebServices::Record T>
void ReadMembers(pugi::xml_node element, T& out, int depth);

/// A simple value read from the element's text; throws Unreadable when it is no such value.
template <class Field>
Field ParseText(std::string_view member, pugi::xml_node element) {
  try {
    return WebServices::detail::ParseValue<Field>(member, TextOf(element));
  } catch (const WebServices::SoapError&) {
    throw Unreadable{};
  }
}

/// Reads one member from its element; throws Unreadable on any failure.
template <class R, class M>
void ReadMember(pugi::xml_node element, R& record, const M& member, int depth) {
  using WebServices::MemberKind;
  using Field = typename M::FieldType;
  Field& value = record.*(member.field);
  const bool nil = IsNil(element);
  if constexpr (M::kKind == MemberKind::Nillable) {
    if constexpr (std::is_same_v<Field, std::optional<std::string>>) {
      if (nil) {
        value.reset();
      } else {
        value.emplace(TextOf(element));
      }
    } else {
      if (nil) {
        value.Reset();
      } else {
        ReadMembers(element, value.Emplace(), depth + 1);
      }
    }
  } else if constexpr (M::kKind == MemberKind::Flagged) {
    record.*(member.flag) = true;
    if constexpr (std::is_same_v<Field, std::optional<std::int32_t>>) {
      if (nil) {
        value.reset();
      } else {
        value = ParseText<std::int32_t>(member.name, element);
      }
    } else {
      if (nil) throw Unreadable{};
      value = ParseText<Field>(member.name, element);
    }
  } else if constexpr (M::kKind == MemberKind::Always) {
    if (nil) throw Unreadable{};
    value = ParseText<Field>(member.name, element);
  } else {
    if (nil) {
      value.reset();
      return;
    }
    if (depth + 1 > kMaxDepth) throw Unreadable{};
    auto& items = value.emplace();
    for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
      if (child.type() != pugi::node_element || member.itemName != child.name()) continue;
      auto& item = items.emplace_back();
      if (!IsNil(child)) ReadMembers(child, item, depth + 1);
    }
  }
}

/// Definition of the declaration above.
template <WebServices::Record T>
void ReadMembers(pugi::xml_node element, T& out, int depth) {
  if (depth > kMaxDepth) throw Unreadable{};
  Children children(element);
  WebServices::ForEachMember<T>([&](const auto& member, std::string_view) {
    if (member.xml.ignore) return;
    if (const pugi::xml_node child = children.Take(ElementName(member)))
      ReadMember(child, out, member, depth);
  });
}

/// The record a parsed document holds, or none when its root or any member cannot be read.
template <WebServices::Record T>
std::optional<T> ReadDocument(const pugi::xml_document& doc) {
  const pugi::xml_node root = doc.document_element();
  if (!root || WebServices::RecordMeta<T>::kName != root.name()) return std::nullopt;
  T record{};
  try {
    ReadMembers(root, record, 0);
  } catch (const Unreadable&) {
    return std::nullopt;
  }
  return record;
}

/// `record` as a document with the given declaration ("" for none).
template <WebServices::Record T>
void BuildDocument(pugi::xml_document& doc, const T& record, std::string_view declaration) {
  WriteMembers(StartDocument(doc, WebServices::RecordMeta<T>::kName, declaration), record);
}

}  // namespace serialization_detail

/// XML serialisation of records. Writers throw what the file system or the writer throws; the
/// readers give std::nullopt for any failure (missing file, malformed XML, another root, a value
/// that cannot be read, nesting deeper than 100). Records have no run-time type of their own, so
/// "the object's run-time type" is the static type passed.
class SerializationUtils {
 public:
  SerializationUtils() = delete;

  /// An in-memory text writer that reports UTF-8 as its encoding, so a declaration written
  /// through it names UTF-8.
  class Utf8StringWriter : public pugi::xml_writer {
   public:
    /// Appends raw UTF-8 bytes.
    void write(const void* data, std::size_t size) override {
      m_text.append(static_cast<const char*>(data), size);
    }
    /// "utf-8".
    [[nodiscard]] static constexpr std::string_view Encoding() { return "utf-8"; }
    /// What has been written.
    [[nodiscard]] const std::string& str() const { return m_text; }

   private:
    std::string m_text;
  };

  /// Creates or overwrites `filePath` with `objToSerialize` as an indented UTF-8 document. The
  /// text is complete before the file is opened, so a failure never leaves half a document.
  template <WebServices::Record T>
  static void SerializeObjectToFile(const std::string& filePath, const T& objToSerialize) {
    serialization_detail::WriteFile(filePath, SerializeObjectToStringSimple(objToSerialize));
  }

  /// The document in a new in-memory stream, left positioned at the end of the data (read and
  /// write positions alike): rewind it before reading.
  template <WebServices::Record T>
  static std::stringstream SerializeObjectToStream(const T& objToSerialize) {
    std::stringstream stream;
    stream << SerializeObjectToStringSimple(objToSerialize);
    stream.seekg(0, std::ios::end);
    return stream;
  }

  /// Despite its name, WRITES `obj` to `filePath`, exactly as SerializeObjectToFile does, and
  /// reads nothing; the library has always behaved so and callers rely on it. To read a file, use
  /// the one-argument DeSerializeObjectFromFile<T>(filePath).
  template <WebServices::Record T>
  static void DeSerializeObjectFromFile(const std::string& filePath, const T& obj) {
    SerializeObjectToFile(filePath, obj);
  }

  /// False when the member carries XmlIgnore. Members of a base record keep their annotations in
  /// every derived record.
  template <class Member>
  static constexpr bool CanBeSerialized(const Member& propInfo) {
    return !propInfo.xml.ignore;
  }

  /// The element name of the member's XmlElement annotation, or the member's name.
  template <class Member>
  static constexpr std::string_view GetComponentNameForSerialization(const Member& pInfo) {
    return serialization_detail::ElementName(pInfo);
  }

  /// The document as UTF-16 text, not indented; with a declaration unless `omitXmlDeclaration`.
  /// The text is UTF-16 code units in memory, so a declaration that is written names UTF-16 and is
  /// true to the text.
  template <WebServices::Record T>
  static std::u16string SerializeObjectToString(const T& obj, bool omitXmlDeclaration) {
    pugi::xml_document doc;
    serialization_detail::BuildDocument(doc, obj, omitXmlDeclaration ? "" : "utf-16");
    Utf16Writer writer;
    doc.save(writer, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf16);
    return std::move(writer.text);
  }

  /// The document as UTF-8 text written through a Utf8StringWriter, indented, with a declaration
  /// naming UTF-8.
  template <WebServices::Record T>
  static std::string SerializeObjectToStringSimple(const T& obj) {
    pugi::xml_document doc;
    serialization_detail::BuildDocument(doc, obj, Utf8StringWriter::Encoding());
    Utf8StringWriter writer;
    doc.save(writer, "  ", pugi::format_indent | pugi::format_no_declaration, pugi::encoding_utf8);
    return writer.str();
  }

  /// One record read from the file, or std::nullopt on any failure.
  template <WebServices::Record T>
  static std::optional<T> DeSerializeObjectFromFile(const std::string& filePath) {
    const std::optional<std::string> bytes = serialization_detail::ReadFile(filePath);
    if (!bytes) return std::nullopt;
    pugi::xml_document doc;
    if (!serialization_detail::Parse(doc, bytes->data(), bytes->size(), pugi::encoding_auto))
      return std::nullopt;
    return serialization_detail::ReadDocument<T>(doc);
  }

  /// One record read from UTF-8 text, or std::nullopt for null text and on any failure.
  template <WebServices::Record T>
  static std::optional<T> DeserializeObjectFromString(std::optional<std::string_view> objString) {
    if (!objString) return std::nullopt;
    pugi::xml_document doc;
    if (!serialization_detail::Parse(doc, objString->data(), objString->size(),
                                     pugi::encoding_auto))
      return std::nullopt;
    return serialization_detail::ReadDocument<T>(doc);
  }

  /// One record read from UTF-16 text (what SerializeObjectToString gives), or std::nullopt.
  template <WebServices::Record T>
  static std::optional<T> DeserializeObjectFromString(std::u16string_view objString) {
    pugi::xml_document doc;
    if (!serialization_detail::Parse(doc, objString.data(), objString.size() * sizeof(char16_t),
                                     pugi::encoding_utf16))
      return std::nullopt;
    return serialization_detail::ReadDocument<T>(doc);
  }

 private:
  struct Utf16Writer : pugi::xml_writer {
    void write(const void* data, std::size_t size) override {
      const auto* units = static_cast<const char16_t*>(data);
      text.append(units, size / sizeof(char16_t));
    }
    std::u16string text;
  };
};

}  // namespace BaseService::Utils
