#include "platform/x11/x11_hotkey_service.h"

#include <algorithm>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include "platform/x11/x_event_source.h"

namespace qf {
namespace {

// The key that produces each key-code name on the current keyboard layout. Letters, digits and
// function keys are consecutive both in KeyCode and among the key symbols.
KeySym keysym_for(KeyCode key) {
  auto offset = [key](KeyCode first) {
    return static_cast<KeySym>(static_cast<int>(key) - static_cast<int>(first));
  };
  if (key >= KeyCode::KeyA && key <= KeyCode::KeyZ) return XK_a + offset(KeyCode::KeyA);
  if (key >= KeyCode::Digit0 && key <= KeyCode::Digit9) return XK_0 + offset(KeyCode::Digit0);
  if (key >= KeyCode::F1 && key <= KeyCode::F12) return XK_F1 + offset(KeyCode::F1);
  switch (key) {
    case KeyCode::Space:
      return XK_space;
    case KeyCode::Enter:
      return XK_Return;
    case KeyCode::Tab:
      return XK_Tab;
    case KeyCode::Escape:
      return XK_Escape;
    case KeyCode::Backspace:
      return XK_BackSpace;
    case KeyCode::ArrowUp:
      return XK_Up;
    case KeyCode::ArrowDown:
      return XK_Down;
    case KeyCode::ArrowLeft:
      return XK_Left;
    case KeyCode::ArrowRight:
      return XK_Right;
    case KeyCode::Comma:
      return XK_comma;
    case KeyCode::Period:
      return XK_period;
    case KeyCode::Slash:
      return XK_slash;
    case KeyCode::Semicolon:
      return XK_semicolon;
    case KeyCode::Quote:
      return XK_apostrophe;
    case KeyCode::Minus:
      return XK_minus;
    case KeyCode::Equal:
      return XK_equal;
    case KeyCode::Backquote:
      return XK_grave;
    case KeyCode::Backslash:
      return XK_backslash;
    case KeyCode::BracketLeft:
      return XK_bracketleft;
    case KeyCode::BracketRight:
      return XK_bracketright;
    default:
      return NoSymbol;
  }
}

}  // namespace

Result<std::unique_ptr<X11HotKeyService>> X11HotKeyService::open(const char* display_name) {
  Display* display = XOpenDisplay(display_name);
  if (!display) return Error{"cannot open the X display for global hot keys"};
  return std::unique_ptr<X11HotKeyService>(new X11HotKeyService(display));
}

X11HotKeyService::X11HotKeyService(Display* display)
    : display_(display), root_(DefaultRootWindow(display)) {
  // Auto-repeat then sends further presses without a release in between, so a held hot key is
  // one press followed, at the end, by one release.
  Bool supported = False;
  XkbSetDetectableAutoRepeat(display_, True, &supported);
  read_modifier_masks();
  source_ = attach_x_event_source(display_, [this](XEvent& event) { handle_event(event); });
}

X11HotKeyService::~X11HotKeyService() {
  g_source_destroy(source_);
  g_source_unref(source_);
  // Closing the connection releases its grabs in the server.
  XCloseDisplay(display_);
}

void X11HotKeyService::read_modifier_masks() {
  XModifierKeymap* map = XGetModifierMapping(display_);
  if (map) {
    for (int modifier = 0; modifier < 8; ++modifier) {
      for (int i = 0; i < map->max_keypermod; ++i) {
        ::KeyCode keycode = map->modifiermap[modifier * map->max_keypermod + i];
        if (keycode == 0) continue;
        KeySym sym = XkbKeycodeToKeysym(display_, keycode, 0, 0);
        unsigned int mask = 1u << modifier;
        if (sym == XK_Num_Lock) num_lock_mask_ |= mask;
        if (sym == XK_Scroll_Lock) scroll_lock_mask_ |= mask;
        if (sym == XK_Alt_L || sym == XK_Alt_R) alt_mask_ |= mask;
        if (sym == XK_Super_L || sym == XK_Super_R) super_mask_ |= mask;
      }
    }
    XFreeModifiermap(map);
  }
  // The usual assignment, for keymaps that do not name these keys at all.
  if (!alt_mask_) alt_mask_ = Mod1Mask;
  if (!super_mask_) super_mask_ = Mod4Mask;
}

std::vector<unsigned int> X11HotKeyService::lock_variants() const {
  // Every combination of the lock keys, so that Caps Lock, Num Lock or Scroll Lock being on does
  // not stop a hot key from working.
  const unsigned int locks[] = {LockMask, num_lock_mask_, scroll_lock_mask_};
  std::vector<unsigned int> variants{0};
  for (unsigned int lock : locks) {
    if (!lock) continue;
    std::size_t n = variants.size();
    for (std::size_t i = 0; i < n; ++i) variants.push_back(variants[i] | lock);
  }
  std::sort(variants.begin(), variants.end());
  variants.erase(std::unique(variants.begin(), variants.end()), variants.end());
  return variants;
}

unsigned int X11HotKeyService::x_modifiers(std::uint32_t bits) const {
  unsigned int mask = 0;
  if (bits & kModShift) mask |= ShiftMask;
  if (bits & kModControl) mask |= ControlMask;
  if (bits & kModAlt) mask |= alt_mask_;
  if (bits & kModSuper) mask |= super_mask_;
  return mask;
}

Outcome X11HotKeyService::register_hotkey(const HotKeySpec& combo) {
  if (is_registered(combo)) {
    return Error{"the hot key " + describe_hotkey(combo) + " is already registered"};
  }
  KeySym sym = keysym_for(combo.key);
  ::KeyCode keycode = sym == NoSymbol ? 0 : XKeysymToKeycode(display_, sym);
  if (keycode == 0) {
    return Error{"no key of this keyboard layout produces " +
                 std::string(key_code_name(combo.key))};
  }
  Grab grab{combo, keycode, x_modifiers(combo.modifiers)};

  XErrorTrap trap(display_);
  for (unsigned int variant : lock_variants()) {
    XGrabKey(display_, keycode, grab.modifiers | variant, root_, False, GrabModeAsync,
             GrabModeAsync);
  }
  if (int code = trap.finish(); code != 0) {
    ungrab(grab);
    if (code == BadAccess) {
      return Error{"the key combination " + describe_hotkey(combo) +
                   " is already taken by another application"};
    }
    char text[128] = {};
    XGetErrorText(display_, code, text, sizeof text);
    return Error{"the X server refused the key grab for " + describe_hotkey(combo) + ": " + text};
  }
  grabs_.push_back(grab);
  // Taken down and put back while its key is held, a combination stays one press: its further
  // auto-repeats are not new presses. A key released meanwhile sent no release to this
  // connection, so the keyboard itself is asked.
  if (held_ && held_->keycode == keycode) {
    char keys[32] = {};
    XQueryKeymap(display_, keys);
    bool down = (keys[keycode / 8] >> (keycode % 8)) & 1;
    if (down) {
      held_ = grab;
    } else {
      held_.reset();
    }
  }
  return {};
}

void X11HotKeyService::ungrab(const Grab& grab) {
  // Releasing a combination this connection never got is harmless, but the server may still
  // answer with an error; the trap keeps it away from the default handler.
  XErrorTrap trap(display_);
  for (unsigned int variant : lock_variants()) {
    XUngrabKey(display_, grab.keycode, grab.modifiers | variant, root_);
  }
  trap.finish();
  // The held state stays: the same combination may be registered again at once while its key is
  // still down (a page restoring its hot keys), and register_hotkey decides then.
}

Outcome X11HotKeyService::unregister_hotkey(const HotKeySpec& combo) {
  auto found = std::find_if(grabs_.begin(), grabs_.end(),
                            [&](const Grab& grab) { return grab.combo == combo; });
  if (found == grabs_.end()) {
    return Error{"the hot key " + describe_hotkey(combo) + " is not registered"};
  }
  Grab grab = *found;
  grabs_.erase(found);
  ungrab(grab);
  return {};
}

Outcome X11HotKeyService::unregister_all() {
  std::vector<Grab> all;
  all.swap(grabs_);
  for (const Grab& grab : all) ungrab(grab);
  return {};
}

bool X11HotKeyService::is_registered(const HotKeySpec& combo) const {
  return std::any_of(grabs_.begin(), grabs_.end(),
                     [&](const Grab& grab) { return grab.combo == combo; });
}

void X11HotKeyService::handle_event(XEvent& event) {
  if (event.type == KeyPress) {
    unsigned int keycode = event.xkey.keycode;
    // A held combination that was unregistered and not registered again is forgotten.
    if (held_ && !is_registered(held_->combo)) held_.reset();
    if (held_ && held_->keycode == keycode) return;  // Auto-repeat of the held hot key.
    unsigned int relevant = ShiftMask | ControlMask | alt_mask_ | super_mask_;
    unsigned int modifiers = event.xkey.state & relevant;
    for (const Grab& grab : grabs_) {
      if (grab.keycode == keycode && grab.modifiers == modifiers) {
        held_ = grab;
        if (handler_) handler_(grab.combo, HotKeyState::kPressed);
        return;
      }
    }
    return;
  }
  if (event.type == KeyRelease && held_ && held_->keycode == event.xkey.keycode) {
    // Without detectable auto-repeat, a repeat arrives as a release and a press with the same
    // time stamp; the pair is skipped so that a held key stays one press.
    if (XEventsQueued(display_, QueuedAfterReading) > 0) {
      XEvent next;
      XPeekEvent(display_, &next);
      if (next.type == KeyPress && next.xkey.keycode == event.xkey.keycode &&
          next.xkey.time == event.xkey.time) {
        XNextEvent(display_, &next);
        return;
      }
    }
    HotKeySpec combo = held_->combo;
    held_.reset();
    if (handler_) handler_(combo, HotKeyState::kReleased);
  }
}

}  // namespace qf
