// XML Schema types for the records, made from the same member tables the codec walks: one schema
// per namespace, a complex type per record, an array type per array member, a simple type per
// enumeration.
#pragma once
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>

#include "BaseService/WebServices/soap/RecordCodec.h"

namespace server {

namespace ws = BaseService::WebServices;

/// The record a Box holds.
template <class T>
struct BoxedRecord;
template <class T>
struct BoxedRecord<ws::Box<T>> {
  using type = T;
};

/// The schemas of a service description, grown one record at a time.
class XmlSchemaSet {
 public:
  /// The XML Schema namespace.
  static constexpr std::string_view kXs = "http://www.w3.org/2001/XMLSchema";

  /// Declares record T (and everything it refers to); returns its qualified type name.
  template <ws::Record T>
  std::string AddRecord() {
    using Meta = ws::RecordMeta<T>;
    const std::string qname = QName(Meta::kNamespace, Meta::kName);
    Schema& schema = SchemaFor(Meta::kNamespace);
    // Registered before its members are walked, so records that refer to each other end.
    if (!schema.names.insert(std::string(Meta::kName)).second) return qname;
    std::string members;
    std::apply([&](const auto&... m) { (AddMember(members, schema, m), ...); }, Meta::kMembers);
    std::string type = "<xs:complexType name=\"" + std::string(Meta::kName) + "\">";
    if constexpr (std::is_same_v<typename Meta::Base, ws::NoBase>) {
      type += "<xs:sequence>" + members + "</xs:sequence>";
    } else {
      const std::string base = AddRecord<typename Meta::Base>();
      Use(SchemaFor(Meta::kNamespace), ws::RecordMeta<typename Meta::Base>::kNamespace);
      type += "<xs:complexContent mixed=\"false\"><xs:extension base=\"" + base +
              "\"><xs:sequence>" + members + "</xs:sequence></xs:extension></xs:complexContent>";
    }
    type += "</xs:complexType>";
    SchemaFor(Meta::kNamespace).body += type;
    return qname;
  }

  /// Adds a global element (operation wrappers) to the schema of `ns`; `content` is its complex
  /// type's sequence, `uses` the namespaces its types come from.
  void AddElement(std::string_view ns, std::string_view name, const std::string& sequence,
                  const std::set<std::string>& uses);

  /// The prefixed name of `local` in `ns` ("xs:string", "q3:CountryExport").
  std::string QName(std::string_view ns, std::string_view local);
  /// Every schema as one text, for a description's types section.
  [[nodiscard]] std::string Write() const;
  /// Namespace declarations for every prefix handed out (xmlns:q1="…" …).
  [[nodiscard]] std::string PrefixDeclarations() const;

 private:
  struct Schema {
    std::set<std::string> imports;
    std::set<std::string> names;
    std::string body;
  };

  Schema& SchemaFor(std::string_view ns) { return m_schemas[std::string(ns)]; }
  void Use(Schema& schema, std::string_view ns) {
    if (ns != kXs) schema.imports.insert(std::string(ns));
  }
  // The namespace a member's element is declared in is that of the schema being written, so a
  // type from elsewhere needs an import there.
  std::string TypeFrom(Schema& schema, std::string_view ns, std::string_view local) {
    Use(schema, ns);
    return QName(ns, local);
  }

  template <class T>
  std::string SimpleType(Schema& schema) {
    if constexpr (std::is_same_v<T, bool>) {
      return "xs:boolean";
    } else if constexpr (std::is_same_v<T, std::int32_t>) {
      return "xs:int";
    } else if constexpr (std::is_same_v<T, std::int64_t>) {
      return "xs:long";
    } else if constexpr (std::is_same_v<T, ws::Decimal>) {
      return "xs:decimal";
    } else if constexpr (std::is_same_v<T, ws::DateTime>) {
      return "xs:dateTime";
    } else {
      using Meta = ws::EnumMeta<T>;
      Schema& home = SchemaFor(Meta::kNamespace);
      if (home.names.insert(std::string(Meta::kXmlTypeName)).second) {
        std::string type = "<xs:simpleType name=\"" + std::string(Meta::kXmlTypeName) +
                           "\"><xs:restriction base=\"xs:string\">";
        for (const auto& m : Meta::kMembers)
          type += "<xs:enumeration value=\"" + std::string(m.name) + "\"/>";
        type += "</xs:restriction></xs:simpleType>";
        SchemaFor(Meta::kNamespace).body += type;
      }
      return TypeFrom(schema, Meta::kNamespace, Meta::kXmlTypeName);
    }
  }

  template <class M>
  void AddMember(std::string& out, Schema& schema, const M& member) {
    using Field = typename M::FieldType;
    const std::string name(member.name);
    if constexpr (M::kKind == ws::MemberKind::Nillable) {
      std::string type;
      if constexpr (std::is_same_v<Field, std::optional<std::string>>) {
        type = "xs:string";
      } else {
        using R = typename BoxedRecord<Field>::type;
        type = AddRecord<R>();
        Use(schema, ws::RecordMeta<R>::kNamespace);
      }
      out += Element(name, type, "0", true);
    } else if constexpr (M::kKind == ws::MemberKind::Flagged) {
      if constexpr (std::is_same_v<Field, std::optional<std::int32_t>>) {
        out += Element(name, "xs:int", "0", true);
      } else {
        out += Element(name, SimpleType<Field>(schema), "0", false);
      }
    } else if constexpr (M::kKind == ws::MemberKind::Always) {
      out += Element(name, SimpleType<Field>(schema), "", false);
    } else {
      using Item = typename M::ItemType;
      // The array's element is declared in the member's namespace; the items in theirs. The
      // member's namespace is that of `schema`, which is the declaring record's.
      std::string_view itemNs = member.itemNamespace;
      if (itemNs.empty()) itemNs = NamespaceOf(schema);
      const std::string arrayName = "ArrayOf" + std::string(member.itemName);
      Schema& home = SchemaFor(itemNs);
      if (home.names.insert(arrayName).second) {
        const std::string itemType = AddRecord<Item>();
        Use(SchemaFor(itemNs), ws::RecordMeta<Item>::kNamespace);
        SchemaFor(itemNs).body += "<xs:complexType name=\"" + arrayName + "\"><xs:sequence>" +
                                  "<xs:element minOccurs=\"0\" maxOccurs=\"unbounded\" name=\"" +
                                  std::string(member.itemName) + "\" nillable=\"true\" type=\"" +
                                  itemType + "\"/></xs:sequence></xs:complexType>";
      }
      out += Element(name, TypeFrom(schema, itemNs, arrayName), "0", true);
    }
  }

  static std::string Element(const std::string& name, const std::string& type,
                             const char* minOccurs, bool nillable) {
    std::string e = "<xs:element";
    if (*minOccurs) e += std::string(" minOccurs=\"") + minOccurs + "\"";
    e += " name=\"" + name + "\"";
    if (nillable) e += " nillable=\"true\"";
    e += " type=\"" + type + "\"/>";
    return e;
  }

  std::string_view NamespaceOf(const Schema& schema) const;

  std::map<std::string, Schema> m_schemas;
  std::map<std::string, std::string> m_prefixes;  // namespace → prefix
};

}  // namespace server
