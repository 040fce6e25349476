// SOAP 1.1 request envelopes (one operation element, parameters by name) and the reading of their
// answers.
#pragma once
#include <optional>
#include <pugixml.hpp>
#include <string>
#include <string_view>

#include "BaseService/WebServices/soap/RecordCodec.h"

namespace BaseService::WebServices {

/// Builds the request of one operation: Envelope/Body/<operation
/// xmlns=operationNamespace>/<parameter>…. Parameters are nillable and written in the order they
/// are added.
class SoapRequestWriter {
 public:
  SoapRequestWriter(std::string_view operation, std::string_view operationNamespace);
  SoapRequestWriter(const SoapRequestWriter&) = delete;
  SoapRequestWriter& operator=(const SoapRequestWriter&) = delete;

  /// A record parameter.
  template <Record T>
  SoapRequestWriter& Parameter(std::string_view name, const T& record) {
    m_writer.StartElement(m_operationNamespace, name);
    RecordWriter(m_writer).WriteContent(record);
    m_writer.EndElement();
    return *this;
  }
  /// A text parameter; none is written as nil.
  SoapRequestWriter& Parameter(std::string_view name, const std::optional<std::string>& text);

  /// The finished envelope; the writer is spent afterwards.
  std::string Finish();

 private:
  std::string m_out;
  XmlTextWriter m_writer;
  std::string m_operationNamespace;
};

/// Reads the answer of one operation: checks the envelope, raises a SOAP fault, and finds
/// Body/<operation>Response/<operation>Result in the operation namespace.
class SoapResponseReader {
 public:
  /// Throws SoapFaultError for a fault, SoapError for malformed XML, a missing envelope or body, or
  /// a body whose element is not the operation's response.
  SoapResponseReader(std::string_view answer, std::string_view operation,
                     std::string_view operationNamespace);
  /// The same, taking the answer over and reading it in place.
  SoapResponseReader(std::string&& answer, std::string_view operation,
                     std::string_view operationNamespace);
  SoapResponseReader(const SoapResponseReader&) = delete;
  SoapResponseReader& operator=(const SoapResponseReader&) = delete;

  /// The result as a record; none when the result element is missing or nil.
  template <Record T>
  std::optional<T> Result() {
    if (!m_result) return std::nullopt;
    ScopedElement entered(m_scope, m_result);
    if (m_scope.IsNil(m_result)) return std::nullopt;
    std::optional<T> record{std::in_place};
    RecordReader(m_scope).ReadContent(m_result, *record);
    return record;
  }
  /// The result as text; none when the result element is missing or nil.
  std::optional<std::string> TextResult();

 private:
  void Locate(std::string_view operation, std::string_view operationNamespace);

  std::string m_answer;  // the taken-over answer the document lives in; empty for a copied one
  pugi::xml_document m_doc;
  NamespaceScope m_scope;
  pugi::xml_node m_result;  // empty when the response carries no result element
};

}  // namespace BaseService::WebServices
