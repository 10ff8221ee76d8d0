/*
 * Implements the Linux permission probe and the program opener on GLib. Key observation is decided
 * from the X11 flag and the session environment. Capture sources are counted by reading
 * /proc/asound/pcm and by running pactl under timeout, and the text is handed to the parsers in
 * permissions.cpp.
 */
#include "platform/gtk/desktop_services.h"

#include <glib.h>

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "permissions/permissions.h"

namespace qf {

bool LinuxPermissionProbe::can_observe_global_keys() const {
  if (!x11_display_) return false;
  const char* session = std::getenv("XDG_SESSION_TYPE");
  // Either a session type of "wayland" or a non-empty WAYLAND_DISPLAY gives false, even when an
  // X11 connection exists.
  if (session && std::string_view(session) == "wayland") return false;
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return !(wayland && *wayland);
}

Result<int> LinuxPermissionProbe::audio_capture_sources() const {
  std::optional<int> alsa, pulse;
  g_autofree char* pcm = nullptr;
  if (g_file_get_contents("/proc/asound/pcm", &pcm, nullptr, nullptr)) {
    alsa = count_alsa_capture_devices(pcm);
  }
  // The sound server may hang on a broken socket; two seconds is plenty for a local answer.
  g_autofree char* pactl = g_find_program_in_path("pactl");
  g_autofree char* timeout = g_find_program_in_path("timeout");
  // If either program is missing, the sound-server count stays empty; a non-zero exit, including
  // timeout's own exit when pactl hangs, also leaves it empty.
  if (pactl && timeout) {
    const char* argv[] = {timeout, "2", pactl, "list", "short", "sources", nullptr};
    g_autofree char* out = nullptr;
    int wait_status = 0;
    if (g_spawn_sync(nullptr, const_cast<char**>(argv), nullptr, G_SPAWN_STDERR_TO_DEV_NULL,
                     nullptr, nullptr, &out, nullptr, &wait_status, nullptr) &&
        g_spawn_check_wait_status(wait_status, nullptr)) {
      pulse = count_pulse_capture_sources(out ? out : "");
    }
  }
  if (!alsa && !pulse) return Error{"neither the sound server nor ALSA could be read"};
  // Example: ALSA 1 and pactl 3 give 3; an ALSA file that reads 0 with pactl missing gives 0, not
  // an error.
  return std::max(alsa.value_or(0), pulse.value_or(0));
}

Outcome SpawnOpener::spawn_detached(const std::vector<std::string>& argv) {
  if (argv.empty()) return Error{"no program to start"};
  std::vector<char*> args;
  // The pointers point into the strings of `argv` and stay valid only for this call;
  // G_SPAWN_SEARCH_PATH then looks the program up on PATH.
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  g_autoptr(GError) error = nullptr;
  if (!g_spawn_async(nullptr, args.data(), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr,
                     &error)) {
    return Error{error ? error->message : "the program could not be started"};
  }
  return {};
}

bool SpawnOpener::program_installed(const std::string& program) const {
  g_autofree char* path = g_find_program_in_path(program.c_str());
  return path != nullptr;
}

}  // namespace qf
