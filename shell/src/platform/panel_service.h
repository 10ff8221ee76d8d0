// Converts the floating panel's window into a non-activating panel and keeps converted panels by
// window label.
#pragma once

#include <functional>
#include <string>

#include "base/result.h"
#include "platform/window_system.h"

namespace qf {

// Pointer-tracking actions installed on a converted panel.
struct PanelPointerActions {
  std::function<void()> mouse_entered;
  std::function<void()> mouse_exited;
};

class PanelService {
 public:
  virtual ~PanelService() = default;

  // Turns `window` into a panel and registers it under the window's label.
  virtual Outcome convert(Window& window) = 0;
  virtual bool is_registered(const std::string& label) const = 0;

  // Panel-only operations; each is skipped when no panel is registered under `label`.
  virtual void set_level(const std::string& label, int level) = 0;
  virtual void set_pointer_actions(const std::string& label, PanelPointerActions actions) = 0;
  // Applies the shared panel flags (stay visible on deactivation, join all workspaces, auxiliary
  // to full-screen windows, non-activating) to every registered panel.
  virtual void apply_panel_behaviour_to_all() = 0;
  virtual void order_front_regardless(const std::string& label) = 0;
  virtual void make_key(const std::string& label) = 0;
  virtual void resign_key(const std::string& label) = 0;
};

}  // namespace qf
