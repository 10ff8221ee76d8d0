#include "platform/gtk/gtk_panel_service.h"

#include <gdk/gdkx.h>

#include <utility>

#include "platform/gtk/x11_geometry.h"

namespace qf {
namespace {

// Levels above the normal one (0) keep the panel above ordinary windows. X11 knows one such
// layer (_NET_WM_STATE_ABOVE), so every positive level maps to it.
constexpr int NORMAL_LEVEL = 0;

GdkWindow* gdk_window_of(GtkWebWindow* window) {
  return gtk_widget_get_window(GTK_WIDGET(window->gtk_window()));
}

}  // namespace

GtkPanelService::~GtkPanelService() {
  for (auto& [label, panel] : panels_) disconnect(*panel);
}

void GtkPanelService::disconnect(Panel& panel) {
  g_signal_handlers_disconnect_by_data(panel.window->gtk_window(), &panel);
  g_signal_handlers_disconnect_by_data(panel.window->web_view(), &panel);
  panel.window->set_focus_handler(nullptr);
}

GtkPanelService::Panel* GtkPanelService::find(const std::string& label) const {
  auto it = panels_.find(label);
  return it == panels_.end() ? nullptr : it->second.get();
}

bool GtkPanelService::is_registered(const std::string& label) const {
  return find(label);
}

Outcome GtkPanelService::convert(Window& window) {
  GtkWebWindow* web = shell_.web_window(window.label());
  if (!web || static_cast<Window*>(web) != &window) {
    return Error{"the window `" + window.label() + "` has no GTK window handle"};
  }
  GtkWindow* gtk_window = web->gtk_window();
  if (!gtk_window) return Error{"Failed to retain panel"};
  GtkWidget* widget = GTK_WIDGET(gtk_window);
  GdkDisplay* display = gtk_widget_get_display(widget);
  if (!GDK_IS_X11_DISPLAY(display)) return Error{"the display is not an X11 display"};
  GdkScreen* screen = gtk_widget_get_screen(widget);
  // Without a window manager that keeps windows above others there is no panel to make; the
  // caller then goes on with a plain always-on-top window.
  if (!gdk_x11_screen_supports_net_wm_hint(screen,
                                           gdk_atom_intern_static_string("_NET_WM_STATE_ABOVE"))) {
    return Error{"the window manager (" +
                 std::string(gdk_x11_screen_get_window_manager_name(screen)) +
                 ") does not support _NET_WM_STATE_ABOVE"};
  }

  // A see-through page needs a visual with an alpha channel and a compositor to blend it; the
  // visual can only be chosen before the window first reaches the X server.
  GdkVisual* rgba = gdk_screen_get_rgba_visual(screen);
  if (!gtk_widget_get_realized(widget) && rgba && gdk_screen_is_composited(screen)) {
    gtk_widget_set_visual(widget, rgba);
    gtk_widget_set_app_paintable(widget, TRUE);
    GdkRGBA clear{0, 0, 0, 0};
    webkit_web_view_set_background_color(web->web_view(), &clear);
  }

  // The pointer crossing the panel's edge takes and gives back the keyboard, and so does a click
  // into it (the pointer may already be over it when another application took the keyboard).
  // Crossings into and out of the web view inside the window are filtered out in the callback.
  gtk_widget_add_events(widget, GDK_ENTER_NOTIFY_MASK | GDK_LEAVE_NOTIFY_MASK);
  gtk_widget_realize(widget);
  bool forced_failure = std::exchange(fail_next_retain_, false);
  if (forced_failure || !gdk_window_of(web)) return Error{"Failed to retain panel"};

  // Nothing fails from here on, so no handler is ever left pointing at a panel that was not
  // registered.
  std::string label = window.label();
  auto panel = std::make_unique<Panel>();
  panel->service = this;
  panel->label = label;
  panel->window = web;
  g_signal_connect(widget, "enter-notify-event", G_CALLBACK(crossing_cb), panel.get());
  g_signal_connect(widget, "leave-notify-event", G_CALLBACK(crossing_cb), panel.get());
  g_signal_connect(widget, "destroy", G_CALLBACK(destroy_cb), panel.get());
  // The page's view receives the clicks and would not pass them on to the window.
  g_signal_connect(web->web_view(), "button-press-event", G_CALLBACK(button_press_cb), panel.get());

  // Taking the focus means becoming key, never asking the window manager to activate it.
  web->set_focus_handler([this, label] {
    order_front_regardless(label);
    make_key(label);
  });
  web->keep_out_of_window_lists();
  panels_[label] = std::move(panel);
  return {};
}

void GtkPanelService::set_level(const std::string& label, int level) {
  Panel* panel = find(label);
  if (!panel) return;
  gtk_window_set_keep_above(panel->window->gtk_window(), level > NORMAL_LEVEL);
}

void GtkPanelService::set_pointer_actions(const std::string& label, PanelPointerActions actions) {
  if (Panel* panel = find(label)) panel->actions = std::move(actions);
}

void GtkPanelService::apply_panel_behaviour_to_all() {
  for (auto& [label, panel] : panels_) {
    GtkWindow* window = panel->window->gtk_window();
    // On every workspace (_NET_WM_STATE_STICKY and desktop 0xFFFFFFFF); a window shown on all
    // of them would only clutter each workspace's pager view.
    gtk_window_stick(window);
    gtk_window_set_skip_pager_hint(window, TRUE);
    // Non-activating: neither mapping it nor clicking it makes the window manager hand it the
    // focus (WM_HINTS input false, and GDK ignores WM_TAKE_FOCUS for such windows). The panel
    // takes the keyboard itself in make_key.
    gtk_window_set_accept_focus(window, FALSE);
    gtk_window_set_focus_on_map(window, FALSE);
  }
}

void GtkPanelService::order_front_regardless(const std::string& label) {
  Panel* panel = find(label);
  if (!panel || !panel->window->is_mapped()) return;
  // A plain restack request: raising does not activate the window or its application.
  GdkWindow* window = gdk_window_of(panel->window);
  gdk_window_raise(window);
  sync_with_x_server(gdk_window_get_display(window));
}

::Window GtkPanelService::focused_window(GdkDisplay* display) const {
  ::Window focus = None;
  int revert = 0;
  XGetInputFocus(GDK_DISPLAY_XDISPLAY(display), &focus, &revert);
  return focus;
}

bool GtkPanelService::belongs_to(GdkDisplay* display, ::Window window, ::Window panel) const {
  Display* xdisplay = GDK_DISPLAY_XDISPLAY(display);
  gdk_x11_display_error_trap_push(display);
  bool inside = false;
  // GDK gives the keyboard to a small child of the top-level window, so walk up the tree.
  while (window != None && window != PointerRoot) {
    if (window == panel) {
      inside = true;
      break;
    }
    ::Window root = None, parent = None;
    ::Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(xdisplay, window, &root, &parent, &children, &count)) break;
    if (children) XFree(children);
    if (parent == root) break;
    window = parent;
  }
  gdk_x11_display_error_trap_pop_ignored(display);
  return inside;
}

void GtkPanelService::make_key(const std::string& label) {
  Panel* panel = find(label);
  if (!panel || !panel->window->is_mapped()) return;
  GdkWindow* window = gdk_window_of(panel->window);
  GdkDisplay* display = gdk_window_get_display(window);
  ::Window xid = GDK_WINDOW_XID(window);
  ::Window focus = focused_window(display);
  if (belongs_to(display, focus, xid)) return;
  panel->previous_focus = focus;

  gdk_x11_display_error_trap_push(display);
  XSetInputFocus(GDK_DISPLAY_XDISPLAY(display), xid, RevertToParent, CurrentTime);
  gdk_x11_display_error_trap_pop_ignored(display);
  // Keys go to the page, not to the window itself.
  gtk_widget_grab_focus(GTK_WIDGET(panel->window->web_view()));
  // The server moves the keyboard itself, without asking the window manager: once it has
  // handled the request, the panel has the keyboard (or was refused it).
  sync_with_x_server(display);
}

void GtkPanelService::resign_key(const std::string& label) {
  Panel* panel = find(label);
  if (!panel || !panel->window->is_mapped()) return;
  GdkWindow* window = gdk_window_of(panel->window);
  GdkDisplay* display = gdk_window_get_display(window);
  ::Window xid = GDK_WINDOW_XID(window);
  ::Window previous = std::exchange(panel->previous_focus, None);
  // Someone else took the keyboard meanwhile; it stays where it is.
  if (!belongs_to(display, focused_window(display), xid)) return;

  Display* xdisplay = GDK_DISPLAY_XDISPLAY(display);
  bool restored = false;
  if (previous != None && previous != PointerRoot) {
    gdk_x11_display_error_trap_push(display);
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(xdisplay, previous, &attributes) &&
        attributes.map_state == IsViewable) {
      XSetInputFocus(xdisplay, previous, RevertToPointerRoot, CurrentTime);
      restored = true;
    }
    restored = gdk_x11_display_error_trap_pop(display) == 0 && restored;
  }
  // The window it came from has gone: the keyboard follows the pointer, as before any window
  // had it.
  if (!restored) XSetInputFocus(xdisplay, PointerRoot, RevertToPointerRoot, CurrentTime);
  sync_with_x_server(display);
}

gboolean GtkPanelService::crossing_cb(GtkWidget*, GdkEventCrossing* event, gpointer data) {
  auto* panel = static_cast<Panel*>(data);
  // Moves between the window and the web view inside it, and crossings caused by grabs (menus,
  // drags), neither enter nor leave the panel.
  if (event->detail == GDK_NOTIFY_INFERIOR || event->mode != GDK_CROSSING_NORMAL) return FALSE;
  const auto& action =
      event->type == GDK_ENTER_NOTIFY ? panel->actions.mouse_entered : panel->actions.mouse_exited;
  if (action) action();
  return FALSE;
}

gboolean GtkPanelService::button_press_cb(GtkWidget*, GdkEventButton* event, gpointer data) {
  auto* panel = static_cast<Panel*>(data);
  if (event->type == GDK_BUTTON_PRESS) panel->service->make_key(panel->label);
  return FALSE;  // The page handles the click as usual.
}

void GtkPanelService::destroy_cb(GtkWidget*, gpointer data) {
  auto* panel = static_cast<Panel*>(data);
  panel->service->disconnect(*panel);
  // The registry forgets a destroyed panel; erasing it frees `panel`.
  panel->service->panels_.erase(panel->label);
}

}  // namespace qf
