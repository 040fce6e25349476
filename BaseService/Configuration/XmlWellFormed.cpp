// The well-formedness check: one forward pass over the bytes with an explicit stack of open
// element names, so a document nested a hundred thousand levels deep costs memory, not stack.
#include "BaseService/Configuration/XmlWellFormed.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace BaseService::Configuration {
namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// These four are the only white space XML knows. The form feed and vertical tab that isspace
// accepts are not allowed, and neither depends on the locale here.
constexpr bool IsSpace(unsigned char c) { return c == 0x20 || c == 0x09 || c == 0x0D || c == 0x0A; }

// UTF-8 decoding plus the XML Char production, for the whole text at once; everything after
// this may decode without re-checking.
bool HasOnlyXmlChars(std::string_view s) {
  // Read as unsigned bytes, because with a signed char every byte from 0x80 up would be negative
  // and the range tests below would fail.
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const auto* end = p + s.size();
  while (p < end) {
    const unsigned char c = *p;
    if (c < 0x80) {
      if (c < 0x20 && c != 0x09 && c != 0x0A && c != 0x0D) return false;
      ++p;
      continue;
    }
    std::ptrdiff_t len;
    std::uint32_t cp;
    // Lead bytes start at 0xC2 because 0xC0 and 0xC1 could only begin overlong forms. They fall
    // through to the final rejection, as do stray continuation bytes and 0xF5 and above.
    if (c >= 0xC2 && c <= 0xDF) {
      len = 2;
      cp = c & 0x1Fu;
    } else if (c >= 0xE0 && c <= 0xEF) {
      len = 3;
      cp = c & 0x0Fu;
    } else if (c >= 0xF0 && c <= 0xF4) {
      len = 4;
      cp = c & 0x07u;
    } else {
      return false;
    }
    // A sequence cut off by the end of the text is rejected before its missing bytes are read.
    if (end - p < len) return false;
    for (std::ptrdiff_t k = 1; k < len; ++k) {
      if ((p[k] & 0xC0u) != 0x80u) return false;
      // Each continuation byte adds six bits: E2 82 AC starts as 0x2, becomes 0x82 and then
      // 0x20AC.
      cp = (cp << 6) | (p[k] & 0x3Fu);
    }
    // E0 9F BF, for example, decodes to 0x7FF, which already fits in two bytes.
    if (len == 3 && cp < 0x800) return false;                       // overlong
    if (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) return false;  // overlong or beyond Unicode
    if (cp >= 0xD800 && cp <= 0xDFFF) return false;                 // surrogate
    if (cp == 0xFFFE || cp == 0xFFFF) return false;
    p += len;
  }
  return true;
}

// Needed for numeric references, whose value is spelled in digits and so is not covered by the
// byte pass: "&#0;" consists of valid characters but names a forbidden one.
constexpr bool IsXmlChar(std::uint32_t cp) {
  return cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp <= 0xD7FF) ||
         (cp >= 0xE000 && cp <= 0xFFFD) || (cp >= 0x10000 && cp <= 0x10FFFF);
}

// Digits, '-' and '.' are missing here and join only in IsNameChar, so <a1> is a name and <1a> is
// not. The colon is an ordinary name character; prefixes are not checked against namespace
// declarations.
constexpr bool IsNameStartChar(std::uint32_t cp) {
  return cp == ':' || (cp >= 'A' && cp <= 'Z') || cp == '_' || (cp >= 'a' && cp <= 'z') ||
         (cp >= 0xC0 && cp <= 0xD6) || (cp >= 0xD8 && cp <= 0xF6) || (cp >= 0xF8 && cp <= 0x2FF) ||
         (cp >= 0x370 && cp <= 0x37D) || (cp >= 0x37F && cp <= 0x1FFF) ||
         (cp >= 0x200C && cp <= 0x200D) || (cp >= 0x2070 && cp <= 0x218F) ||
         (cp >= 0x2C00 && cp <= 0x2FEF) || (cp >= 0x3001 && cp <= 0xD7FF) ||
         (cp >= 0xF900 && cp <= 0xFDCF) || (cp >= 0xFDF0 && cp <= 0xFFFD) ||
         (cp >= 0x10000 && cp <= 0xEFFFF);
}

constexpr bool IsNameChar(std::uint32_t cp) {
  return IsNameStartChar(cp) || cp == '-' || cp == '.' || (cp >= '0' && cp <= '9') || cp == 0xB7 ||
         (cp >= 0x300 && cp <= 0x36F) || (cp >= 0x203F && cp <= 0x2040);
}

// Each parsing method works from the shared cursor m_i and returns false at the first fault, which
// ends the run. The cursor and stack are not reset, so one Checker serves one Run, and the text
// must outlive it because the stored names are views.
class Checker {
 public:
  explicit Checker(std::string_view s) : m_s(s) {}

  bool Run() {
    // The space after "<?xml" separates the declaration from a processing instruction such as
    // <?xml-stylesheet ...?>, which goes to Pi instead. The size test guards the look at index 5.
    if (m_s.starts_with("<?xml") && m_s.size() > 5 && IsSpace(static_cast<unsigned char>(m_s[5]))) {
      if (!XmlDecl()) return false;
    }
    bool seenRoot = false;
    bool seenDoctype = false;
    while (true) {
      // An empty stack means the cursor is before or after the root element, where only white
      // space, comments, processing instructions, one DOCTYPE and one root are allowed.
      if (m_open.empty()) {
        SkipSpace();
        if (AtEnd()) break;
        if (Ahead("<!--")) {
          if (!Comment()) return false;
        } else if (Ahead("<?")) {
          if (!Pi()) return false;
        } else if (Ahead("<!DOCTYPE")) {
          // The DOCTYPE may appear once and only ahead of the root element.
          if (seenRoot || seenDoctype || !Doctype()) return false;
          seenDoctype = true;
        } else if (Ahead("<") && !Ahead("<!") && !Ahead("</")) {
          // A root written as <a/> never enters m_open, so seenRoot is what makes a second root
          // fail after either form.
          if (seenRoot || !StartTag()) return false;
          seenRoot = true;
        } else {
          return false;  // text, a reference, CDATA or an end tag outside the root element
        }
        continue;
      }
      if (AtEnd()) return false;  // elements left open
      const char c = m_s[m_i];
      bool ok;
      if (c == '<') {
        // The specific openings are tested before the bare "<!" so that only what is left, such as
        // a DOCTYPE inside an element, is refused there.
        if (Ahead("</")) {
          ok = EndTag();
        } else if (Ahead("<!--")) {
          ok = Comment();
        } else if (Ahead("<![CDATA[")) {
          ok = CData();
        } else if (Ahead("<?")) {
          ok = Pi();
        } else if (Ahead("<!")) {
          ok = false;
        } else {
          ok = StartTag();
        }
      } else if (c == '&') {
        ok = Reference();
      } else {
        ok = CharData();
      }
      if (!ok) return false;
    }
    // Text that is empty or holds only comments reaches the end without a root and is not a
    // document.
    return seenRoot;
  }

 private:
  bool AtEnd() const { return m_i >= m_s.size(); }
  // The subtraction cannot wrap, because m_i advances only over bytes known to exist and so stays
  // at or below the size.
  bool Ahead(std::string_view p) const {
    return m_s.size() - m_i >= p.size() && m_s.compare(m_i, p.size(), p) == 0;
  }
  // Moves the cursor only on a match, so a caller can try one alternative after another from the
  // same place.
  bool Expect(std::string_view p) {
    if (!Ahead(p)) return false;
    m_i += p.size();
    return true;
  }
  // The result tells whether any space was there, which callers use where the grammar demands a
  // separator.
  bool SkipSpace() {
    const std::size_t start = m_i;
    while (!AtEnd() && IsSpace(static_cast<unsigned char>(m_s[m_i]))) ++m_i;
    return m_i != start;
  }

  // The code point at m_i and its length; the text is already known to be valid UTF-8.
  std::uint32_t Peek(std::size_t* len) const {
    // Reads the following bytes without a bounds check, so it relies on HasOnlyXmlChars having
    // passed and on the caller having ruled out the end of the text.
    const auto* p = reinterpret_cast<const unsigned char*>(m_s.data() + m_i);
    if (p[0] < 0x80) {
      *len = 1;
      return p[0];
    }
    if (p[0] < 0xE0) {
      *len = 2;
      return ((p[0] & 0x1Fu) << 6) | (p[1] & 0x3Fu);
    }
    if (p[0] < 0xF0) {
      *len = 3;
      return ((p[0] & 0x0Fu) << 12) | ((p[1] & 0x3Fu) << 6) | (p[2] & 0x3Fu);
    }
    *len = 4;
    return ((p[0] & 0x07u) << 18) | ((p[1] & 0x3Fu) << 12) | ((p[2] & 0x3Fu) << 6) | (p[3] & 0x3Fu);
  }

  // Takes the longest run of name characters. Pass null when only the form matters; otherwise the
  // result is a view into the text, not a copy.
  bool Name(std::string_view* out) {
    const std::size_t start = m_i;
    std::size_t len = 0;
    if (AtEnd() || !IsNameStartChar(Peek(&len))) return false;
    m_i += len;
    while (!AtEnd() && IsNameChar(Peek(&len))) m_i += len;
    if (out) *out = m_s.substr(start, m_i - start);
    return true;
  }

  bool Eq() {
    SkipSpace();
    if (!Expect("=")) return false;
    SkipSpace();
    return true;
  }

  // Finds the next quote of the same kind, so the other kind may stand inside. The content is not
  // examined, which is why attribute values go through AttValue instead.
  bool Quoted(std::string_view* out) {
    if (AtEnd() || (m_s[m_i] != '"' && m_s[m_i] != '\'')) return false;
    const std::size_t close = m_s.find(m_s[m_i], m_i + 1);
    if (close == std::string_view::npos) return false;
    if (out) *out = m_s.substr(m_i + 1, close - m_i - 1);
    m_i = close + 1;
    return true;
  }

  // "&name;" for the five predefined entities, "&#123;" or "&#x7B;" naming a Char.
  bool Reference() {
    ++m_i;
    if (Expect("#")) {
      // Only a lower-case x marks a hexadecimal reference: in "&#X41;" the X is no digit, so the
      // digit count stays 0 and the reference fails.
      const bool hex = Expect("x");
      std::uint32_t cp = 0;
      std::size_t digits = 0;
      while (!AtEnd()) {
        const char c = m_s[m_i];
        int d;
        if (c >= '0' && c <= '9') {
          d = c - '0';
        } else if (hex && c >= 'a' && c <= 'f') {
          d = c - 'a' + 10;
        } else if (hex && c >= 'A' && c <= 'F') {
          d = c - 'A' + 10;
        } else {
          break;
        }
        // The value sticks at 0x110000, one past the last code point, so a long run of digits
        // cannot wrap around to a valid one. Even 0x110000 * 16 + 15 fits in 32 bits.
        cp =
            std::min<std::uint32_t>(cp * (hex ? 16 : 10) + static_cast<std::uint32_t>(d), 0x110000);
        ++digits;
        ++m_i;
      }
      return digits > 0 && Expect(";") && IsXmlChar(cp);
    }
    // Only the five built-in names pass; entities declared in the internal subset are not
    // collected, so a reference to one of them fails too.
    std::string_view name;
    if (!Name(&name) || !Expect(";")) return false;
    return name == "lt" || name == "gt" || name == "amp" || name == "apos" || name == "quot";
  }

  // Stops in front of '<' or '&' without consuming it and leaves that byte to the next turn of
  // Run.
  bool CharData() {
    const std::size_t start = m_i;
    while (!AtEnd()) {
      const char c = m_s[m_i];
      if (c == '<' || c == '&') break;
      // XML forbids "]]>" in plain text. The start + 2 bound keeps both look-backs within this run
      // of text.
      if (c == '>' && m_i >= start + 2 && m_s[m_i - 1] == ']' && m_s[m_i - 2] == ']') return false;
      ++m_i;
    }
    return true;
  }

  bool Comment() {
    m_i += 4;
    // The first "--" must be the closing one, so <!-- a -- b --> and <!-- a ---> both fail.
    // Searching after the opening four bytes keeps its dashes from counting as the end.
    const std::size_t dashes = m_s.find("--", m_i);
    if (dashes == std::string_view::npos || dashes + 2 >= m_s.size() || m_s[dashes + 2] != '>')
      return false;
    m_i = dashes + 3;
    return true;
  }

  bool Pi() {
    m_i += 2;
    std::string_view target;
    if (!Name(&target)) return false;
    // Setting bit 0x20 folds ASCII case, so "XML" and "Xml" are refused as well. The length test
    // lets longer targets such as xml-stylesheet through.
    if (target.size() == 3 && (target[0] | 0x20) == 'x' && (target[1] | 0x20) == 'm' &&
        (target[2] | 0x20) == 'l') {
      return false;  // the declaration belongs at the very start, nowhere else
    }
    // An instruction may consist of its target alone, as in <?a?>; any data has to be separated
    // from the target by space.
    if (Expect("?>")) return true;
    if (!SkipSpace()) return false;
    const std::size_t close = m_s.find("?>", m_i);
    if (close == std::string_view::npos) return false;
    m_i = close + 2;
    return true;
  }

  bool CData() {
    // Steps over the nine bytes of "<![CDATA[". The first "]]>" closes the section, so sections
    // cannot nest, and '<' or '&' inside has no meaning.
    m_i += 9;
    const std::size_t close = m_s.find("]]>", m_i);
    if (close == std::string_view::npos) return false;
    m_i = close + 3;
    return true;
  }

  // Unlike Quoted, this looks inside the value: a raw '<' is an error and every '&' must begin a
  // valid reference.
  bool AttValue() {
    if (AtEnd()) return false;
    const char quote = m_s[m_i];
    if (quote != '"' && quote != '\'') return false;
    ++m_i;
    while (!AtEnd()) {
      const char c = m_s[m_i];
      if (c == quote) {
        ++m_i;
        return true;
      }
      if (c == '<') return false;
      if (c == '&') {
        if (!Reference()) return false;
      } else {
        ++m_i;
      }
    }
    return false;
  }

  bool StartTag() {
    ++m_i;
    std::string_view name;
    if (!Name(&name)) return false;
    // The list is shared by all start tags, so names left from the previous tag would show up as
    // false duplicates without this.
    m_attributes.clear();
    while (true) {
      // Remembered because the space is optional before ">" or "/>" but required before an
      // attribute: <a b="1"c="2"> fails at c.
      const bool spaced = SkipSpace();
      if (AtEnd()) return false;
      if (Expect(">")) {
        // Only this form waits for an end tag; the "/>" form leaves the stack as it was.
        m_open.push_back(name);
        break;
      }
      if (Expect("/>")) break;
      std::string_view attribute;
      if (!spaced || !Name(&attribute) || !Eq() || !AttValue()) return false;
      m_attributes.push_back(attribute);
    }
    return !HasDuplicateAttribute();
  }

  bool HasDuplicateAttribute() {
    const std::size_t n = m_attributes.size();
    if (n < 2) return false;
    // Up to eight names need at most 28 comparisons and no reordering. Longer lists are sorted so
    // that equal names become neighbours, which avoids quadratic work on a tag with thousands of
    // attributes.
    if (n <= 8) {
      for (std::size_t a = 0; a < n; ++a) {
        for (std::size_t b = a + 1; b < n; ++b) {
          if (m_attributes[a] == m_attributes[b]) return true;
        }
      }
      return false;
    }
    std::sort(m_attributes.begin(), m_attributes.end());
    return std::adjacent_find(m_attributes.begin(), m_attributes.end()) != m_attributes.end();
  }

  bool EndTag() {
    m_i += 2;
    std::string_view name;
    if (!Name(&name)) return false;
    SkipSpace();
    // Run calls this only while an element is open, so back() is valid. The name must be that of
    // the innermost open element, so <a><b></a> fails.
    if (!Expect(">") || name != m_open.back()) return false;
    m_open.pop_back();
    return true;
  }

  // '<?xml' version encoding? standalone? '?>'. The declared encoding is checked for form only:
  // the text reaches us as UTF-8 whatever the declaration says.
  bool XmlDecl() {
    m_i += 5;
    std::string_view value;
    if (!SkipSpace() || !Expect("version") || !Eq() || !Quoted(&value)) return false;
    // Accepts "1." followed by one or more digits, such as "1.0" or "1.1"; the size test rejects a
    // bare "1.".
    if (value.size() < 3 || !value.starts_with("1.") ||
        !std::all_of(value.begin() + 2, value.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      return false;
    }
    // Space is optional before "?>" but required before another attribute, so the answer is kept
    // until it is known what follows.
    bool spaced = SkipSpace();
    if (Ahead("encoding")) {
      if (!spaced) return false;
      m_i += 8;
      if (!Eq() || !Quoted(&value) || value.empty()) return false;
      auto isAlpha = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
      if (!isAlpha(value[0])) return false;
      for (char c : value) {
        if (!isAlpha(c) && !(c >= '0' && c <= '9') && c != '.' && c != '_' && c != '-')
          return false;
      }
      // Measured anew after the encoding; otherwise the earlier space would excuse a missing one
      // before standalone.
      spaced = SkipSpace();
    }
    if (Ahead("standalone")) {
      if (!spaced) return false;
      m_i += 10;
      if (!Eq() || !Quoted(&value) || (value != "yes" && value != "no")) return false;
      SkipSpace();
    }
    // Anything left over fails here, including an encoding written after standalone, since the
    // order is fixed.
    return Expect("?>");
  }

  // '<!DOCTYPE' S Name (S ExternalID)? S? ('[' intSubset ']' S?)? '>'. The external subset is
  // only named, never read.
  bool Doctype() {
    m_i += 9;
    // The declared name only has to be a valid name; it is not compared with the root element.
    if (!SkipSpace() || !Name(nullptr)) return false;
    bool spaced = SkipSpace();
    if (Ahead("SYSTEM") || Ahead("PUBLIC")) {
      if (!spaced) return false;
      // Noted before the cursor moves past the keyword; both keywords are six letters long. PUBLIC
      // needs two quoted literals separated by space, SYSTEM just one.
      const bool isPublic = Ahead("PUBLIC");
      m_i += 6;
      if (!SkipSpace() || !Quoted(nullptr)) return false;
      if (isPublic && (!SkipSpace() || !Quoted(nullptr))) return false;
      SkipSpace();
    }
    if (Expect("[")) {
      if (!InternalSubset()) return false;
      SkipSpace();
    }
    return Expect(">");
  }

  bool InternalSubset() {
    while (true) {
      SkipSpace();
      if (AtEnd()) return false;
      if (Expect("]")) return true;
      // A parameter entity reference such as %name; is checked for form and not expanded.
      if (Expect("%")) {
        if (!Name(nullptr) || !Expect(";")) return false;
      } else if (Ahead("<!--")) {
        if (!Comment()) return false;
      } else if (Ahead("<?")) {
        if (!Pi()) return false;
      } else if (Expect("<!")) {
        std::string_view keyword;
        if (!Name(&keyword)) return false;
        if (keyword != "ELEMENT" && keyword != "ATTLIST" && keyword != "ENTITY" &&
            keyword != "NOTATION")
          return false;
        if (!MarkupDeclBody()) return false;
      } else {
        return false;
      }
    }
  }

  // The rest of a declaration up to its '>', quoted literals skipped whole.
  bool MarkupDeclBody() {
    while (!AtEnd()) {
      const char c = m_s[m_i];
      // Skipping the literal keeps a '>' inside it from ending the declaration, as in <!ENTITY a
      // "x>y">.
      if (c == '"' || c == '\'') {
        if (!Quoted(nullptr)) return false;
      } else if (c == '>') {
        ++m_i;
        return true;
      } else if (c == '<') {
        return false;
      } else {
        ++m_i;
      }
    }
    return false;
  }

  std::string_view m_s;
  // Byte offset of the next unread character; between steps it rests on the start of a code point,
  // as Peek requires.
  std::size_t m_i = 0;
  std::vector<std::string_view> m_open;        // names of the elements open at m_i, innermost last
  std::vector<std::string_view> m_attributes;  // attribute names of the start tag being read
};

}  // namespace

// Removes one mark at most, and the result is a view into the caller's text.
std::string_view StripUtf8Bom(std::string_view text) {
  if (text.starts_with(kUtf8Bom)) text.remove_prefix(kUtf8Bom.size());
  return text;
}

bool IsWellFormedXml(std::string_view text) {
  // This has to come first: Checker decodes without validating and could read past the end on a
  // truncated sequence.
  if (!HasOnlyXmlChars(text)) return false;
  return Checker(text).Run();
}

}  // namespace BaseService::Configuration
