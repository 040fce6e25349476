// Script parsing is deliberately forgiving: a typo in one line of a long scripted round costs
// that line, not the run.
#include "engine/InputScript.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>

#include "engine/Camera.h"
#include "engine/Log.h"
#include "engine/Runtime.h"
#include "engine/SceneObject.h"
#include "engine/UILayout.h"

namespace engine {
namespace {

// Stripping '\r' as well lets scripts with Windows line endings parse. The result is a view into
// the caller's text, not a copy.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r'))
    s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

// Splits off the next whitespace-separated word.
std::string_view NextWord(std::string_view& s) {
  // Leading blanks are skipped first, so "12 click 3 4" gives "12" and leaves " click 3 4" in `s`.
  // Once nothing is left, the word is empty, which callers treat as missing.
  s = Trim(s);
  size_t n = 0;
  while (n < s.size() && s[n] != ' ' && s[n] != '\t') ++n;
  std::string_view w = s.substr(0, n);
  s.remove_prefix(n);
  return w;
}

// Succeeds only when the whole word is a number. For "12x" it returns false although `out` has
// already been set to 12, so callers must not use `out` after a failure.
template <class T>
bool ToNumber(std::string_view w, T& out) {
  if (w.empty()) return false;
  const char* b = w.data();
  const char* e = b + w.size();
  // std::from_chars does not accept a leading plus sign.
  if (*b == '+') ++b;
  auto r = std::from_chars(b, e, out);
  return r.ec == std::errc() && r.ptr == e;
}

bool ToFloat(std::string_view w, float& out) {
  if (!ToNumber(w, out)) return false;
  // std::from_chars also reads "inf" and "nan", which would be useless as coordinates.
  return std::isfinite(out);
}

// A quoted string with \" \\ \n escapes; false when it is not closed.
bool Quoted(std::string_view s, std::string& out, std::string& rest) {
  s = Trim(s);
  if (s.empty() || s.front() != '"') return false;
  out.clear();
  for (size_t i = 1; i < s.size(); ++i) {
    const char c = s[i];
    // A backslash takes the next character with it, so \" does not close the string. Characters
    // other than n and t stand for themselves. A backslash at the very end is kept as text, and
    // the string then counts as unclosed.
    if (c == '\\' && i + 1 < s.size()) {
      const char n = s[++i];
      out += n == 'n' ? '\n' : n == 't' ? '\t' : n;
    } else if (c == '"') {
      rest = std::string(Trim(s.substr(i + 1)));
      return true;
    } else {
      out += c;
    }
  }
  return false;
}

// A piece of a script line as a warning shows it: bytes outside printable ASCII escaped, and cut
// short, so a bad megabyte-long or binary line still gives one readable line of log.
std::string Shown(std::string_view text) {
  // The limit counts source bytes. An escaped byte takes four characters, so the shown text can
  // reach 240 before the length note.
  constexpr size_t kMaxShown = 60;
  std::string out;
  for (size_t i = 0; i < text.size() && i < kMaxShown; ++i) {
    // The unsigned cast keeps bytes from 0x80 up out of the negative range, where they would index
    // kHex wrongly.
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c >= 0x7f || c == '\\') {
      static constexpr char kHex[] = "0123456789abcdef";
      // The backslash itself is doubled so that a literal \x1b in the script cannot be confused
      // with an escaped byte 0x1b.
      out += c == '\\' ? std::string("\\\\") : std::string{'\\', 'x', kHex[c >> 4], kHex[c & 15]};
    } else {
      out += static_cast<char>(c);
    }
  }
  if (text.size() > kMaxShown) out += "... (" + std::to_string(text.size()) + " bytes)";
  return out;
}

// Returns the reason a line is bad, or empty when `ev` was filled.
std::string ParseLine(std::string_view line, ScriptEvent& ev) {
  // `rest` is consumed word by word by the helpers below. `ev` may be partly filled when a reason
  // is returned, so the caller has to drop it.
  std::string_view rest = line;
  const std::string_view frameWord = NextWord(rest);
  // The largest frame number is no frame a run can reach, and a click there would be released on
  // a frame past the end of the count.
  if (!ToNumber(frameWord, ev.frame) || ev.frame < 0 ||
      ev.frame == std::numeric_limits<int64_t>::max())
    return "frame must be a whole number from 0 to " +
           std::to_string(std::numeric_limits<int64_t>::max() - 1) + ", got '" +
           Shown(frameWord) + "'";
  const std::string verb(NextWord(rest));
  // Shared tail of the pointer verbs: an optional finger, an optional "world", two numbers and
  // then nothing more. Leftover words are an error, so "5 click 10 20 30" is rejected instead of
  // losing the 30.
  auto position = [&](bool needFinger) -> std::string {
    if (needFinger) {
      const std::string_view f = NextWord(rest);
      if (!ToNumber(f, ev.finger) || ev.finger < 0 || ev.finger > 9)
        return "finger must be 0..9, got '" + Shown(f) + "'";
    }
    std::string_view a = NextWord(rest);
    if (a == "world") {
      ev.world = true;
      a = NextWord(rest);
    }
    const std::string_view b = NextWord(rest);
    if (!ToFloat(a, ev.position.x) || !ToFloat(b, ev.position.y))
      return "expected two numbers for the position";
    if (!Trim(rest).empty()) return "unexpected '" + Shown(Trim(rest)) + "'";
    return {};
  };
  if (verb == "down" || verb == "move" || verb == "up") {
    ev.kind = verb == "down"   ? ScriptEvent::Kind::Down
              : verb == "move" ? ScriptEvent::Kind::Move
                               : ScriptEvent::Kind::Up;
    return position(true);
  }
  if (verb == "click") {
    ev.kind = ScriptEvent::Kind::Click;
    return position(false);
  }
  if (verb == "cancel") {
    ev.kind = ScriptEvent::Kind::Cancel;
    const std::string_view f = NextWord(rest);
    if (!ToNumber(f, ev.finger) || ev.finger < 0 || ev.finger > 9)
      return "finger must be 0..9, got '" + Shown(f) + "'";
    if (!Trim(rest).empty()) return "unexpected '" + Shown(Trim(rest)) + "'";
    return {};
  }
  if (verb == "press") {
    ev.kind = ScriptEvent::Kind::Press;
    // The path is everything left on the line, so object names may contain spaces. A '#' cannot be
    // part of it, as the comment was cut off before.
    ev.path = std::string(Trim(rest));
    if (ev.path.empty()) return "press needs an object path";
    return {};
  }
  if (verb == "text") {
    ev.kind = ScriptEvent::Kind::Text;
    std::string after;
    if (!Quoted(rest, ev.text, after)) return "text needs a quoted string";
    if (!after.empty()) return "unexpected '" + Shown(after) + "' after the text";
    return {};
  }
  if (verb == "key") {
    ev.kind = ScriptEvent::Kind::Key;
    const std::string k(NextWord(rest));
    if (k == "back" || k == "escape")
      ev.key = Key::Escape;
    else if (k == "return" || k == "enter")
      ev.key = Key::Return;
    else if (k == "backspace")
      ev.key = Key::Backspace;
    else
      return "unknown key '" + Shown(k) + "' (back, return, backspace)";
    if (!Trim(rest).empty()) return "unexpected '" + Shown(Trim(rest)) + "'";
    return {};
  }
  return verb.empty() ? "missing event" : "unknown event '" + Shown(verb) + "'";
}

// Strips a comment, but not a '#' inside a quoted text.
std::string_view StripComment(std::string_view line) {
  // Follows the same escape rule as Quoted, otherwise the two would disagree on where a text ends.
  // In `5 text "a\"#b" # note` the escaped quote is skipped, the first '#' is still inside the
  // text, and the line is cut at the second.
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '\\' && quoted) {
      ++i;
      continue;
    }
    if (line[i] == '"') quoted = !quoted;
    if (line[i] == '#' && !quoted) return line.substr(0, i);
  }
  return line;
}

}  // namespace

InputScript InputScript::Parse(std::string_view text, std::vector<std::string>* errors) {
  InputScript s;
  s.Append(text, errors);
  return s;
}

std::optional<InputScript> InputScript::Load(const std::string& file,
                                             std::vector<std::string>* errors) {
  // Only a failed open gives no script, and then `errors` stays untouched. A file with bad lines
  // still yields a script with the good ones.
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    Log::Warning("input script '" + file + "' cannot be read");
    return std::nullopt;
  }
  std::ostringstream ss;
  ss << in.rdbuf();
  return Parse(ss.str(), errors);
}

void InputScript::Append(std::string_view text, std::vector<std::string>* errors) {
  int lineNo = 0;
  std::vector<ScriptEvent> added;
  while (!text.empty()) {
    const size_t nl = text.find('\n');
    // Without a final newline `nl` is npos, and substr then takes all the remaining text as the
    // last line.
    std::string_view line = text.substr(0, nl);
    text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
    // Counted before blank and comment lines are dropped, so numbers match the source text. Each
    // Append call starts again at 1.
    ++lineNo;
    line = Trim(StripComment(line));
    if (line.empty()) continue;
    ScriptEvent ev;
    ev.line = lineNo;
    const std::string reason = ParseLine(line, ev);
    if (!reason.empty()) {
      const std::string msg =
          "input script line " + std::to_string(ev.line) + ": " + reason + "; line skipped";
      Log::Warning(msg);
      if (errors) errors->push_back("line " + std::to_string(ev.line) + ": " + reason);
      continue;
    }
    added.push_back(std::move(ev));
  }
  // Events already played stay where they are; new ones are merged into what is still to come.
  std::vector<ScriptEvent> future(m_events.begin() + static_cast<std::ptrdiff_t>(m_next),
                                  m_events.end());
  // Only the part from m_next on is cut off and sorted, so m_next stays valid. If frame 5 has been
  // played and m_next is 2, an added event for frame 3 lands at index 2 or later, where Feed warns
  // and skips it, instead of slipping in among the played ones.
  m_events.erase(m_events.begin() + static_cast<std::ptrdiff_t>(m_next), m_events.end());
  future.insert(future.end(), added.begin(), added.end());
  // The sort must be stable: events of one frame keep their script order, and earlier appended
  // ones come before newer ones.
  std::stable_sort(future.begin(), future.end(),
                   [](const ScriptEvent& a, const ScriptEvent& b) { return a.frame < b.frame; });
  m_events.insert(m_events.end(), future.begin(), future.end());
}

// Only queues raw events; they take effect at the next InputState::BeginFrame. m_next moves past
// every event handled or skipped, so none is tried twice.
void InputScript::Feed(int64_t frame, InputState& input) {
  // Releases of last frame's clicks come first, as the button went up before anything new. One
  // pass over the list, however many clicks a frame had (erasing one by one was quadratic).
  std::erase_if(m_pendingUps, [&](const PendingUp& up) {
    // Older entries are released too, so a click still ends if the frame after it was never fed.
    if (up.frame > frame) return false;
    RawInputEvent e;
    e.kind = RawInputEvent::Kind::MouseUp;
    e.position = up.position;
    input.Push(e);
    return true;
  });
  while (m_next < m_events.size() && m_events[m_next].frame < frame) {
    Log::Warning("input script line " + std::to_string(m_events[m_next].line) +
                 ": frame already past; skipped");
    ++m_next;
  }
  for (; m_next < m_events.size() && m_events[m_next].frame == frame; ++m_next) {
    const ScriptEvent& ev = m_events[m_next];
    const std::string where = "input script line " + std::to_string(ev.line) + ": ";
    Vector2 p = ev.position;
    // Converted when played, not when parsed, because the result depends on where the camera is in
    // this frame. The script has no depth, so the camera's own z is passed.
    if (ev.world) {
      const Camera* cam = Camera::Main();
      if (!cam) {
        Log::Warning(where + "no main camera to convert a world position; skipped");
        continue;
      }
      const Vector3 s = cam->WorldToScreen({p.x, p.y, cam->transform()->WorldPosition().z});
      p = {s.x, s.y};
    }
    RawInputEvent e;
    e.finger = ev.finger;
    e.position = p;
    switch (ev.kind) {
      case ScriptEvent::Kind::Down:
        e.kind = RawInputEvent::Kind::TouchDown;
        break;
      case ScriptEvent::Kind::Move:
        e.kind = RawInputEvent::Kind::TouchMove;
        break;
      case ScriptEvent::Kind::Up:
        e.kind = RawInputEvent::Kind::TouchUp;
        break;
      case ScriptEvent::Kind::Cancel:
        e.kind = RawInputEvent::Kind::TouchCancel;
        break;
      case ScriptEvent::Kind::Text:
        e.kind = RawInputEvent::Kind::Text;
        e.text = ev.text;
        break;
      case ScriptEvent::Kind::Key:
        e.kind = RawInputEvent::Kind::KeyDown;
        e.key = ev.key;
        break;
      case ScriptEvent::Kind::Press: {
        const Transform* target = nullptr;
        // The first matching object that is active and not destroyed wins when several share a
        // path.
        if (Runtime* rt = Runtime::Current())
          for (auto& o : rt->objects())
            if (!o->IsDestroyed() && o->IsActiveInTree() && o->transform()->Path() == ev.path) {
              target = o->transform();
              break;
            }
        const auto rect = UILayout::ScreenRect(target);
        if (!rect) {
          Log::Warning(where + "no active UI object at '" + Shown(ev.path) + "'; skipped");
          // Continues the outer loop, so the shared Push after the switch is not reached and
          // nothing is queued for this event.
          continue;
        }
        // The centre of the rectangle: x 100 with width 40 gives 120. From here a press is handled
        // as a click at that pixel.
        p = {rect->x + rect->width * 0.5f, rect->y + rect->height * 0.5f};
        [[fallthrough]];
      }
      case ScriptEvent::Kind::Click:
        // A click queues two events now, a move to the spot and then the press, which the shared
        // Push below adds. A click in frame 10 gets its release from the Feed call for frame 11.
        e.kind = RawInputEvent::Kind::MouseMove;
        e.position = p;
        input.Push(e);
        e.kind = RawInputEvent::Kind::MouseDown;
        // Adding 1 cannot overflow, since ParseLine rejects the largest frame number.
        m_pendingUps.push_back({frame + 1, p});
        break;
    }
    input.Push(e);
  }
}

}  // namespace engine
