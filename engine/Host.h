// The application shell: Init / Event / Iterate / Quit around one engine runtime, windowed over
// SDL or headless into an off-screen surface with fixed-step clocks and scripted input.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/InputScript.h"
#include "engine/Renderer.h"

union SDL_Event;
struct SDL_Window;

namespace engine {

class Runtime;
class UiEventPass;
class IAudioBackend;

/// How the host runs; apps/pailtap fills it from the command line.
struct HostOptions {
  bool headless = false;    ///< no window: off-screen drawing, fixed-step clocks
  int64_t frames = -1;      ///< frames to run; -1: headless 300, windowed until the window closes
  double dt = 1.0 / 60.0;   ///< headless frame step in seconds
  std::string inputFile;    ///< input script file (headless or windowed)
  std::string inputScript;  ///< input script text, played after the file's events
  std::vector<std::pair<int64_t, std::string>> screenshots;  ///< (frame, PNG file)
  std::vector<std::pair<int64_t, std::string>> dumps;        ///< (frame, JSON file)
  std::string dataDir;            ///< the application data folder; empty: the default
  int width = 540, height = 960;  ///< window or off-screen size in pixels
  float dpi = 0;                  ///< screen density; 0: the display's (96 headless)
  std::string scene;              ///< first scene; must be registered
  std::optional<uint64_t> seed;   ///< random seed; headless runs default to 1
  std::string title = "Pailtap";
  bool vsync = true;  ///< windowed: wait for the display
  int fpsCap = 60;    ///< windowed: frames per second at most (keeps an idle game cheap)
  bool audio = true;  ///< windowed: open the sound device
};

/// "FRAME:FILE" as given to --screenshot and --dump-scene; none when malformed.
std::optional<std::pair<int64_t, std::string>> ParseFrameFile(std::string_view text);
/// "WxH" as given to --size; none when malformed or not positive.
std::optional<std::pair<int, int>> ParseSize(std::string_view text);

/// Runs the game. One host at a time.
class Host {
 public:
  explicit Host(HostOptions options);
  ~Host();
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  /// Creates the runtime, the window (or surface), reads the input script, loads the first
  /// scene. False (logged) when the game cannot start.
  bool Init();
  /// Hands one SDL event to the game (windowed).
  void Event(const SDL_Event& event);
  /// Runs one frame: scripted input, the frame itself, screenshots and dumps due, the frame cap.
  /// False once the run is over (frames done, window closed, quit requested).
  bool Iterate();
  /// Delivers OnQuit, closes everything; returns the process exit code (non-zero
  /// when a screenshot or dump could not be written).
  int Quit();
  /// Init, the event loop and Quit in one call.
  int Run();
  /// Whether a window can be opened here (a display is reachable); `make run` asks before starting.
  static bool CanOpenWindow();

  /// Ends the run after the current frame.
  void RequestQuit() { m_quit = true; }
  /// The engine runtime (valid between Init and Quit).
  Runtime& runtime() { return *m_runtime; }
  /// The renderer (valid between Init and Quit).
  Renderer& renderer() { return *m_renderer; }
  /// The UI event pass.
  UiEventPass& events() { return *m_events; }
  /// The script being played; more can be appended while running.
  InputScript& script() { return m_script; }
  /// What the last frame showed.
  PixelImage Capture() const { return m_renderer ? m_renderer->ReadPixels() : PixelImage{}; }
  /// Pictures captured for the options' screenshot frames whose file name is empty.
  const std::map<int64_t, PixelImage>& captures() const { return m_captures; }
  const HostOptions& options() const { return m_options; }

 private:
  void UpdateScreen();
  void AtRender(int64_t frame);
  int FingerSlot(int64_t sdlFinger, bool allocate);

  HostOptions m_options;
  std::unique_ptr<Runtime> m_runtime;
  std::unique_ptr<UiEventPass> m_events;
  std::unique_ptr<Renderer> m_renderer;
  std::shared_ptr<IAudioBackend> m_audio;
  SDL_Window* m_window = nullptr;
  InputScript m_script;
  std::map<int64_t, PixelImage> m_captures;
  std::vector<int64_t> m_fingers;  // SDL finger id per small slot, -1 when free
  bool m_quit = false;
  bool m_started = false;
  bool m_sdlStarted = false;
  bool m_failedOutput = false;
  bool m_minimised = false;
  uint64_t m_frameStart = 0;
};

}  // namespace engine
