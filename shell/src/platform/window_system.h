// Interfaces of the window shell that the shell's logic depends on. Implementations live in
// platform/gtk (the real desktop) and in tests (fakes); nothing here includes a toolkit header.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"

namespace qf {

// A position in physical pixels in the desktop's coordinate space.
struct Position {
  int x = 0;
  int y = 0;
  bool operator==(const Position&) const = default;
};

// A size in physical pixels.
struct Size {
  int width = 0;
  int height = 0;
  bool operator==(const Size&) const = default;
};

// A monitor's rectangle in physical pixels and its scale factor (pixels per point).
struct Monitor {
  std::string name;
  Position position;
  Size size;
  double scale_factor = 1.0;
  bool operator==(const Monitor&) const = default;
};

// What the page loaded in a window shows: a route of the embedded UI such as "index.html" or
// "/floater".
struct WindowSpec {
  std::string label;
  std::string route;
  std::string title;
  Size inner_size_points;
  std::optional<Size> min_inner_size_points;
  bool visible = true;
};

// One top-level window of the application. Every call happens on the main thread.
class Window {
 public:
  virtual ~Window() = default;

  virtual const std::string& label() const = 0;

  virtual Result<Position> outer_position() const = 0;
  virtual Result<Position> inner_position() const = 0;
  virtual Result<Size> outer_size() const = 0;
  virtual Result<Size> inner_size() const = 0;
  virtual Result<double> scale_factor() const = 0;
  virtual Result<bool> is_visible() const = 0;
  virtual Result<bool> is_minimized() const = 0;
  virtual Result<bool> is_maximized() const = 0;
  virtual Result<bool> is_focused() const = 0;
  virtual Result<bool> is_decorated() const = 0;
  virtual Result<bool> is_resizable() const = 0;
  virtual Result<std::string> title() const = 0;
  // The monitor the window is on, or nothing when it is on none.
  virtual Result<std::optional<Monitor>> current_monitor() const = 0;

  virtual Outcome set_position(Position position) = 0;
  virtual Outcome set_size(Size size) = 0;
  virtual Outcome set_decorations(bool decorated) = 0;
  virtual Outcome set_resizable(bool resizable) = 0;
  virtual Outcome set_skip_taskbar(bool skip) = 0;
  virtual Outcome set_always_on_top(bool on_top) = 0;
  virtual Outcome show() = 0;
  virtual Outcome hide() = 0;
  virtual Outcome set_focus() = 0;
  virtual Outcome unminimize() = 0;
  // Starts an interactive move driven by the pointer button that is currently down.
  virtual Outcome start_dragging() = 0;
  // Asks the window to close, as if the user had clicked its close button.
  virtual Outcome close() = 0;
};

// The application's windows, monitors and process-level operations. Main thread only.
class WindowSystem {
 public:
  virtual ~WindowSystem() = default;

  // Creates a window showing a route of the embedded UI.
  virtual Result<Window*> create_window(const WindowSpec& window_spec) = 0;
  virtual Window* find_window(const std::string& label) = 0;
  // Every open window, in creation order.
  virtual std::vector<Window*> windows() = 0;

  virtual Result<std::optional<Monitor>> primary_monitor() = 0;
  virtual Result<std::vector<Monitor>> available_monitors() = 0;

  // Leaves the event loop; the process then ends with `code`.
  virtual Outcome exit(int code) = 0;
  // Starts a fresh instance of the same executable and ends this one.
  virtual void restart() = 0;
};

}  // namespace qf
