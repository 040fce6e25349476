// A strict XML 1.0 well-formedness check that runs before pugixml builds a tree: pugixml is
// lenient (several roots, unknown entities, repeated attributes, bad UTF-8 all pass), and the
// configuration must treat such text as unreadable.
#pragma once
#include <string_view>

namespace BaseService::Configuration {

/// `text` without one leading UTF-8 byte-order mark.
std::string_view StripUtf8Bom(std::string_view text);

/// True when `text` (UTF-8, no byte-order mark) is a well-formed XML 1.0 document whose only
/// entity references are the five predefined ones and character references. Nothing is ever
/// fetched: a document type's external subset is not read, and entities declared in its internal
/// subset are not expanded, so referring to one fails the check. Linear time, constant stack
/// depth whatever the nesting.
bool IsWellFormedXml(std::string_view text);

}  // namespace BaseService::Configuration
