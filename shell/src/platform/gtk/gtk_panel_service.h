// The floating panel on X11: a GTK window turned into a non-activating, always-on-top panel on
// every workspace that takes the keyboard while the pointer is over it or when it is clicked.
#pragma once

#include <X11/Xlib.h>

#include <map>
#include <memory>
#include <string>

#include "platform/gtk/gtk_shell.h"
#include "platform/panel_service.h"

namespace qf {

class GtkPanelService final : public PanelService {
 public:
  explicit GtkPanelService(GtkShell& shell) : shell_(shell) {}
  ~GtkPanelService() override;

  Outcome convert(Window& window) override;
  bool is_registered(const std::string& label) const override;
  void set_level(const std::string& label, int level) override;
  void set_pointer_actions(const std::string& label, PanelPointerActions actions) override;
  void apply_panel_behaviour_to_all() override;
  void order_front_regardless(const std::string& label) override;
  void make_key(const std::string& label) override;
  void resign_key(const std::string& label) override;

  // Makes the next conversion fail at its last point of failure, as if the native window could
  // not be retained there, so that tests can see what a failed conversion leaves behind.
  void fail_next_retain_for_testing() { fail_next_retain_ = true; }

 private:
  struct Panel {
    GtkPanelService* service = nullptr;
    std::string label;
    GtkWebWindow* window = nullptr;
    PanelPointerActions actions;
    // The window that had the keyboard before the panel took it; it gets it back on resign.
    ::Window previous_focus = None;
  };

  static gboolean crossing_cb(GtkWidget*, GdkEventCrossing* event, gpointer panel);
  static gboolean button_press_cb(GtkWidget*, GdkEventButton* event, gpointer panel);
  static void destroy_cb(GtkWidget*, gpointer panel);
  // Disconnects everything the panel's conversion connected.
  void disconnect(Panel& panel);

  Panel* find(const std::string& label) const;
  // The X window that has the keyboard, and whether it is the panel or inside it.
  ::Window focused_window(GdkDisplay* display) const;
  bool belongs_to(GdkDisplay* display, ::Window window, ::Window panel) const;

  GtkShell& shell_;
  std::map<std::string, std::unique_ptr<Panel>> panels_;
  bool fail_next_retain_ = false;
};

}  // namespace qf
