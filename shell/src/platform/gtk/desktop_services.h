// The permission probe and the program opener of a Linux desktop.
#pragma once

#include "platform/system_services.h"

namespace qf {

// Reads what the session and the sound system offer.
class LinuxPermissionProbe final : public PermissionProbe {
 public:
  // `x11_display` says whether the shell runs on an X11 display connection.
  explicit LinuxPermissionProbe(bool x11_display) : x11_display_(x11_display) {}

  // X11 lets any client grab keys on the root window and read raw key events. Under XWayland
  // (a Wayland session) X clients see no keys typed into Wayland windows, so that is a no.
  bool can_observe_global_keys() const override;
  // Capture sources of the sound server (PulseAudio or PipeWire through `pactl list short
  // sources`, without output monitors) and of ALSA (/proc/asound/pcm); the larger count wins.
  // An error only when neither can be read.
  Result<int> audio_capture_sources() const override;

 private:
  bool x11_display_;
};

// Starts programs through GLib's spawn, detached: the child is reaped by GLib's intermediate
// process, so nothing waits for it.
class SpawnOpener final : public Opener {
 public:
  Outcome spawn_detached(const std::vector<std::string>& argv) override;
  bool program_installed(const std::string& program) const override;
};

}  // namespace qf
