// The host loop. Windowed, SDL events become raw input and the frame rate is capped so an idle
// game does not spin a core; headless, the same frames run against a fixed clock and a script,
// and pictures are taken from the very surface a window would have shown.
#include "engine/Host.h"

#include <SDL.h>

#include <algorithm>
#include <charconv>
#include <filesystem>

#include "engine/AudioMixer.h"
#include "engine/Current.h"
#include "engine/Device.h"
#include "engine/Log.h"
#include "engine/Paths.h"
#include "engine/Popup.h"
#include "engine/Runtime.h"
#include "engine/SceneDump.h"
#include "engine/SceneLoader.h"
#include "engine/UI.h"
#include "engine/UiEventPass.h"

namespace engine {

// Drives one engine runtime from start-up to exit code, either in an SDL window or headless with a
// fixed step. Init builds the runtime, event pass and renderer, then loads the script and first
// scene. After that Event turns SDL events into raw input, and Iterate feeds the script and runs a
// frame, which calls back into AtRender to draw, capture and present. Run chains these steps and
// Quit tears everything down. m_started gates Event and Iterate, while m_failedOutput gathers
// failed or missed pictures and dumps for the exit code. Two parsers check option texts.
std::optional<std::pair<int64_t, std::string>> ParseFrameFile(std::string_view text) {
  const size_t colon = text.find(':');
  if (colon == std::string_view::npos || colon == 0) return std::nullopt;
  int64_t frame = -1;
  const char* b = text.data();
  auto r = std::from_chars(b, b + colon, frame);
  if (r.ec != std::errc() || r.ptr != b + colon || frame < 0) return std::nullopt;
  std::string file(text.substr(colon + 1));
  if (file.empty()) return std::nullopt;
  return std::make_pair(frame, file);
}

// Both numbers must fill their side of the first "x" completely: "540x960" gives (540, 960),
// "540x" fails for lack of digits, and "540x960px" fails because parsing stops before the end.
// Each side may be 1 to 16384.
std::optional<std::pair<int, int>> ParseSize(std::string_view text) {
  const size_t x = text.find_first_of("xX");
  if (x == std::string_view::npos) return std::nullopt;
  int w = 0, h = 0;
  const char* b = text.data();
  auto r1 = std::from_chars(b, b + x, w);
  auto r2 = std::from_chars(b + x + 1, b + text.size(), h);
  if (r1.ec != std::errc() || r1.ptr != b + x || r2.ec != std::errc() || r2.ptr != b + text.size())
    return std::nullopt;
  if (w <= 0 || h <= 0 || w > 16384 || h > 16384) return std::nullopt;
  return std::make_pair(w, h);
}

Host::Host(HostOptions options) : m_options(std::move(options)) {}

// Quit clears m_started, so an explicit Quit beforehand is not repeated here.
Host::~Host() {
  if (m_started) Quit();
}

// A failing stage returns false without undoing the earlier ones; Run calls Quit afterwards to
// release them. The order matters: the event pass needs the runtime, and the scene loads last,
// when screen size, input script and renderer are in place.
bool Host::Init() {
  HostOptions& o = m_options;
  // A headless run has no window to close, so an open-ended count becomes 300 frames, which is 5
  // seconds of game time at the default step.
  if (o.headless && o.frames < 0) o.frames = 300;
  if (!o.dataDir.empty()) Paths::SetDataDir(o.dataDir);
  MessagePopup::Clear();

  // Headless needs no video subsystem at all: the software renderer draws into a plain surface.
  if (SDL_Init(o.headless ? 0 : (SDL_INIT_VIDEO | SDL_INIT_EVENTS)) != 0) {
    Log::Error(std::string("cannot start SDL: ") + SDL_GetError());
    return false;
  }
  m_sdlStarted = true;

  m_runtime = std::make_unique<Runtime>();
  m_events = std::make_unique<UiEventPass>(*m_runtime);
  if (o.headless) {
    // A step of zero or less falls back to 1/60. Together with the default seed this makes
    // headless runs repeatable.
    m_runtime->SetClockMode(ClockMode::FixedStep, o.dt > 0 ? o.dt : 1.0 / 60.0);
    m_runtime->Seed(o.seed.value_or(1));
    m_renderer = Renderer::CreateOffscreen(o.width, o.height);
  } else {
    if (o.seed) m_runtime->Seed(*o.seed);
    // SDL then also sends mouse events made from touches; Event recognises them by
    // SDL_TOUCH_MOUSEID and drops them.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "1");
    m_window = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                o.width, o.height, SDL_WINDOW_RESIZABLE);
    if (!m_window) {
      Log::Error(std::string("cannot open a window: ") + SDL_GetError());
      return false;
    }
    m_renderer = Renderer::CreateForWindow(m_window, o.vsync);
    // Text input stays off until a field has the focus, so no on-screen keyboard pops up.
    SDL_StopTextInput();
    if (o.audio) {
      m_audio = AudioMixer::Open();
      // A sound device that cannot be opened does not stop the start; the game then runs without
      // this backend.
      if (m_audio) SetAudioBackend(m_audio);
    }
  }
  if (!m_renderer) return false;
  m_renderer->SetEventSystem(m_events.get());
  // Set only once runtime, event pass and renderer all exist, because Event, Iterate and
  // UpdateScreen use them without checking each one.
  m_started = true;
  UpdateScreen();

  if (!o.inputFile.empty()) {
    auto s = InputScript::Load(o.inputFile);
    if (!s) return false;
    m_script = std::move(*s);
  }
  if (!o.inputScript.empty()) m_script.Append(o.inputScript);

  if (o.scene.empty() || !Scenes::Exists(o.scene)) {
    std::string known;
    // Listing the registered names in the log makes a mistyped scene name easy to spot.
    for (const std::string& n : Scenes::Names()) known += (known.empty() ? "" : ", ") + n;
    Log::Error("no scene named '" + o.scene + "' (registered: " + (known.empty() ? "none" : known) +
               ")");
    return false;
  }
  m_runtime->scenes().LoadNow(o.scene);
  // Starts the clock for the frame cap, so the first Iterate measures from here rather than from
  // zero.
  m_frameStart = SDL_GetPerformanceCounter();
  return true;
}

// The size comes from the renderer's output in pixels, which can differ from the window's own
// units. A positive dpi option wins; otherwise the display's value is used, or 96 if there is no
// window or the query fails. Runtime and Device are updated together, and only when something
// changed.
void Host::UpdateScreen() {
  const int w = m_renderer->outputWidth(), h = m_renderer->outputHeight();
  float dpi = m_options.dpi;
  if (dpi <= 0) {
    dpi = 96;
    if (m_window) {
      float d = 0;
      const int display = SDL_GetWindowDisplayIndex(m_window);
      if (display >= 0 && SDL_GetDisplayDPI(display, &d, nullptr, nullptr) == 0 && d > 0) dpi = d;
    }
  }
  if (w != m_runtime->screenWidth() || h != m_runtime->screenHeight() ||
      dpi != m_runtime->screenDpi()) {
    m_runtime->SetScreen(w, h, dpi);
    Device::SetScreen(w, h, dpi);
  }
}

// Maps SDL's finger ids to small stable numbers. Only a finger-down allocates; a move or lift of
// an unknown finger gets -1 and is ignored. If fingers 0 and 1 are down and 0 lifts, the next
// finger takes 0 while the other keeps 1.
int Host::FingerSlot(int64_t sdlFinger, bool allocate) {
  for (size_t i = 0; i < m_fingers.size(); ++i)
    if (m_fingers[i] == sdlFinger) return static_cast<int>(i);
  if (!allocate) return -1;
  // The smallest free slot, so the first finger down is 0 like the mouse.
  for (size_t i = 0; i < m_fingers.size(); ++i)
    if (m_fingers[i] == -1) {
      m_fingers[i] = sdlFinger;
      return static_cast<int>(i);
    }
  // Reached only when no slot is free, so an eleventh simultaneous finger is refused.
  if (m_fingers.size() >= 10) return -1;
  m_fingers.push_back(sdlFinger);
  return static_cast<int>(m_fingers.size() - 1);
}

void Host::Event(const SDL_Event& e) {
  if (!m_started) return;
  InputState& in = m_runtime->input();
  const float w = static_cast<float>(m_runtime->screenWidth()),
              h = static_cast<float>(m_runtime->screenHeight());
  // Window coordinates to output pixels (they differ on high-density displays).
  auto fromWindow = [&](int x, int y) {
    int ww = 1, wh = 1;
    if (m_window) SDL_GetWindowSize(m_window, &ww, &wh);
    const float sx = w / static_cast<float>(std::max(1, ww)),
                sy = h / static_cast<float>(std::max(1, wh));
    // Adding 0.5 aims at the middle of the pixel, and y is flipped because SDL counts downwards
    // and the engine upwards. With a 540x960 window and 1080x1920 output, a click at (0, 0)
    // becomes (1, 1919).
    return Vector2{(static_cast<float>(x) + 0.5f) * sx, h - (static_cast<float>(y) + 0.5f) * sy};
  };
  RawInputEvent r;
  switch (e.type) {
    case SDL_QUIT:
      m_quit = true;
      return;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) UpdateScreen();
      if (e.window.event == SDL_WINDOWEVENT_MINIMIZED || e.window.event == SDL_WINDOWEVENT_HIDDEN)
        m_minimised = true;
      if (e.window.event == SDL_WINDOWEVENT_RESTORED || e.window.event == SDL_WINDOWEVENT_SHOWN ||
          e.window.event == SDL_WINDOWEVENT_EXPOSED) {
        m_minimised = false;
        // The renderer presents only frames that changed; an uncovered window needs one now.
        if (m_renderer) m_renderer->Invalidate();
      }
      return;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      // Touches arrive as finger events; SDL's mouse copies of them would count twice.
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) return;
      r.kind = e.type == SDL_MOUSEBUTTONDOWN ? RawInputEvent::Kind::MouseDown
                                             : RawInputEvent::Kind::MouseUp;
      r.position = fromWindow(e.button.x, e.button.y);
      in.Push(r);
      return;
    case SDL_MOUSEMOTION:
      if (e.motion.which == SDL_TOUCH_MOUSEID) return;
      r.kind = RawInputEvent::Kind::MouseMove;
      r.position = fromWindow(e.motion.x, e.motion.y);
      in.Push(r);
      return;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      const int slot =
          FingerSlot(static_cast<int64_t>(e.tfinger.fingerId), e.type == SDL_FINGERDOWN);
      if (slot < 0) return;
      r.finger = slot;
      // SDL gives finger positions as fractions of the window from 0 to 1, so they scale straight
      // to output pixels without fromWindow.
      r.position = {e.tfinger.x * w, (1.0f - e.tfinger.y) * h};
      r.kind = e.type == SDL_FINGERDOWN ? RawInputEvent::Kind::TouchDown
               : e.type == SDL_FINGERUP ? RawInputEvent::Kind::TouchUp
                                        : RawInputEvent::Kind::TouchMove;
      // The slot is free for the next finger from here on; the event being pushed already carries
      // its number in r.finger.
      if (e.type == SDL_FINGERUP) m_fingers[static_cast<size_t>(slot)] = -1;
      in.Push(r);
      return;
    }
    case SDL_TEXTINPUT:
      r.kind = RawInputEvent::Kind::Text;
      r.text = e.text.text;
      in.Push(r);
      return;
    case SDL_KEYDOWN: {
      const SDL_Keycode k = e.key.keysym.sym;
      r.kind = RawInputEvent::Kind::KeyDown;
      // SDLK_AC_BACK is the Android back button, which the game sees as Escape.
      if (k == SDLK_ESCAPE || k == SDLK_AC_BACK)
        r.key = Key::Escape;
      else if (k == SDLK_BACKSPACE)
        r.key = Key::Backspace;
      else if (k == SDLK_RETURN || k == SDLK_KP_ENTER)
        r.key = Key::Return;
      else
        return;
      // Holding Backspace keeps deleting, but Escape and Return count once per press, so a held
      // key cannot trigger its action repeatedly.
      if (e.key.repeat && r.key != Key::Backspace) return;
      in.Push(r);
      return;
    }
    default:
      return;
  }
}

// Runs inside RunFrame. Pictures and dumps are taken after drawing and before Present, so they
// match the frame about to be shown.
void Host::AtRender(int64_t frame) {
  m_renderer->RenderFrame();
  for (const auto& [f, file] : m_options.screenshots) {
    // The loop goes on after a match, since one frame may be listed several times with different
    // files.
    if (f != frame) continue;
    if (file.empty()) {
      // An empty file name means the picture is kept in memory for captures() instead of being
      // written.
      m_captures[frame] = m_renderer->ReadPixels();
      continue;
    }
    std::error_code ec;
    const auto parent = std::filesystem::path(file).parent_path();
    // A bare file name has an empty parent path, and then there is no folder to create.
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
    if (m_renderer->SavePng(file))
      Log::Info("screenshot of frame " + std::to_string(frame) + " written to " + file);
    else
      m_failedOutput = true;
  }
  for (const auto& [f, file] : m_options.dumps) {
    if (f != frame) continue;
    std::error_code ec;
    const auto parent = std::filesystem::path(file).parent_path();
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
    if (!SceneDump::Write(file)) m_failedOutput = true;
  }
  m_renderer->Present();
}

// The frame number is read once before RunFrame, so the script, the screenshots and the dumps of
// this pass agree on it.
bool Host::Iterate() {
  if (!m_started || m_quit) return false;
  const int64_t frame = m_runtime->frameCount();
  if (m_options.frames >= 0 && frame >= m_options.frames) return false;
  if (m_window) UpdateScreen();
  m_script.Feed(frame, m_runtime->input());
  m_runtime->RunFrame([this, frame] { AtRender(frame); });

  if (m_window) {
    // The platform's text input (and an on-screen keyboard) follows the focused field.
    const bool want = InputField::Focused() != nullptr;
    // Compared with SDL's own state so that text input is switched only when the focus changes it,
    // not every frame.
    if (want != (SDL_IsTextInputActive() == SDL_TRUE)) {
      if (want)
        SDL_StartTextInput();
      else
        SDL_StopTextInput();
    }
    // Vsync may not exist (software drivers), so the cap always applies; a hidden window idles
    // longer.
    const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
    // A hidden window gets 0.1 seconds per frame, about ten frames a second. The max keeps a cap
    // of 0 from dividing by zero.
    const double budget = m_minimised ? 0.1 : 1.0 / std::max(1, m_options.fpsCap);
    const double spent = static_cast<double>(SDL_GetPerformanceCounter() - m_frameStart) / freq;
    // With a cap of 60 the budget is 16.67 ms; after 5 ms of work the delay is 11.67 ms, cut to 11
    // whole milliseconds.
    if (spent < budget) SDL_Delay(static_cast<Uint32>((budget - spent) * 1000.0));
    // Restarted after the delay, so event handling before the next frame counts towards that
    // frame's budget.
    m_frameStart = SDL_GetPerformanceCounter();
  }
  // Checked again after the frame, so the call that ran the last one already returns false.
  return !m_quit && (m_options.frames < 0 || m_runtime->frameCount() < m_options.frames);
}

// Works after a complete run and after an Init that failed partway. With no runtime, because Init
// failed early or Quit already ran, there is only SDL left to close and the result is 1.
int Host::Quit() {
  if (!m_started && !m_runtime) {
    if (m_sdlStarted) SDL_Quit();
    m_sdlStarted = false;
    return 1;
  }
  const int64_t ran = m_runtime ? m_runtime->frameCount() : 0;
  for (const auto& [f, file] : m_options.screenshots)
    if (f >= ran) {
      Log::Warning("screenshot of frame " + std::to_string(f) +
                   " not taken: the run ended at frame " + std::to_string(ran));
      m_failedOutput = true;
    }
  for (const auto& [f, file] : m_options.dumps)
    if (f >= ran) {
      Log::Warning("scene dump of frame " + std::to_string(f) +
                   " not written: the run ended at frame " + std::to_string(ran));
      m_failedOutput = true;
    }
  // The runtime is told to quit while renderer, event pass and sound still exist, so handlers
  // running at that point can use them.
  if (m_runtime) m_runtime->Quit();
  // The global backend is cleared before the host gives up its own reference.
  if (m_audio) SetAudioBackend(nullptr);
  m_audio.reset();
  // The event pass was built on a reference to the runtime, so it goes first. In the same way the
  // renderer goes before the window it draws into, and SDL itself comes last.
  m_events.reset();
  m_runtime.reset();
  m_renderer.reset();
  MessagePopup::Clear();
  if (m_window) SDL_DestroyWindow(m_window);
  m_window = nullptr;
  if (m_sdlStarted) SDL_Quit();
  m_sdlStarted = false;
  const bool wasStarted = m_started;
  m_started = false;
  return wasStarted && !m_failedOutput ? 0 : 1;
}

// Tries a hidden window, since starting SDL alone does not prove that one can be created. SDL_Quit
// shuts down all of SDL, so this must not be called while a host is running.
bool Host::CanOpenWindow() {
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return false;
  SDL_Window* w = SDL_CreateWindow("probe", 0, 0, 16, 16, SDL_WINDOW_HIDDEN);
  const bool ok = w != nullptr;
  if (w) SDL_DestroyWindow(w);
  SDL_Quit();
  return ok;
}

int Host::Run() {
  if (!Init()) {
    Quit();
    return 1;
  }
  SDL_Event e;
  for (;;) {
    // All waiting events are handled before the frame, so that frame sees the newest input.
    // Headless runs skip this and end by frame count or RequestQuit.
    if (m_window)
      while (SDL_PollEvent(&e)) Event(e);
    if (!Iterate()) break;
  }
  return Quit();
}

}  // namespace engine
