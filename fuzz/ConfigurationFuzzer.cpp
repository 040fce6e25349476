// Fuzzes the configuration reader: the strict well-formedness check and the tolerant reader behind
// it take any bytes. What the check lets through, the tree builder must read, or a well-formed
// configuration would silently read as the defaults.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <pugixml.hpp>
#include <string>
#include <string_view>

#include "BaseService/Configuration/Config.h"
#include "BaseService/Configuration/ConfigJson.h"
#include "BaseService/Configuration/XmlWellFormed.h"

using namespace BaseService::Configuration;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::string_view body = StripUtf8Bom(text);
  if (IsWellFormedXml(body)) {
    pugi::xml_document doc;
    const unsigned options = pugi::parse_default | pugi::parse_comments | pugi::parse_pi;
    const pugi::xml_parse_result parsed =
        doc.load_buffer(body.data(), body.size(), options, pugi::encoding_utf8);
    if (!parsed) {
      std::fprintf(stderr, "well-formed, yet the tree builder refuses it at %td: %s\n",
                   parsed.offset, parsed.description());
      std::abort();
    }
  }
  const Config config{text};
  // Reading is a function of the text alone.
  if (!(Config{text} == config)) std::abort();
  (void)ConfigJson(config, -1);
  return 0;
}
