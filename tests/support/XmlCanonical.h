// Namespace-aware comparison of XML documents for tests: prefixes and where namespaces are declared
// do not matter.
#pragma once
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

namespace pailtap::test {

/// A canonical text of `xml`: one line per element, "{namespace-uri}local" with its attributes
/// sorted by expanded name (xmlns declarations left out), then its text; indented by depth.
/// Comments, processing instructions and white space between elements are dropped; the text of an
/// element is kept exactly. None when `xml` is not well-formed or uses an undeclared prefix.
std::optional<std::string> CanonicalXml(std::string_view xml);

/// Succeeds when both documents have the same canonical text; the failure message shows both.
::testing::AssertionResult XmlEquivalent(std::string_view expected, std::string_view actual);

}  // namespace pailtap::test
