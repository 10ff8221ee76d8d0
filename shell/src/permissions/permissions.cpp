/*
 * Answers the page's permission questions and opens the desktop settings. Accessibility is derived
 * from whether the probe allows global key observation and the key monitor is installed, and it is
 * answered at once. The microphone is judged from a count of capture sources, which is read on a
 * background thread and answered back on the main thread. The ALSA and pactl parsers, the
 * quote-aware splitter and the choice of settings program depend only on their inputs.
 */
#include "permissions/permissions.h"

#include <cstdlib>
#include <memory>
#include <sstream>

#include "platform/key_monitor.h"
#include "platform/main_thread.h"
#include "platform/system_services.h"

namespace qf {
namespace {

// Shared by check and request, so a granted answer reads the same from both.
constexpr const char* ACCESSIBILITY_GRANTED = "Accessibility access granted";

// Splits without copying: each view points into `text`, which must outlive the result. Example:
// "a\n\nb\n" gives "a", "", "b"; the final newline adds no empty line, and empty input gives no
// lines.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    auto end = text.find('\n');
    lines.push_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// Whether the hot keys and the key monitor see other applications' keys: the session lets the
// shell observe them and the monitor is running.
bool accessibility_trusted(const ShellServices& services) {
  // Either pointer may be null; a missing probe or monitor counts as not trusted.
  return services.permissions && services.permissions->can_observe_global_keys() &&
         services.key_monitor && services.key_monitor->installed();
}

// Answers `reply` with a status computed on a background thread, back on the main thread.
void answer_in_background(CommandContext& ctx, Reply reply,
                          std::function<PermissionStatus()> query) {
  TaskRunner* tasks = ctx.services.tasks;
  // The reply is held through a shared_ptr so that both closures, which std::function requires to
  // be copyable, can carry it to the worker and back.
  auto shared_reply = std::make_shared<Reply>(std::move(reply));
  tasks->spawn_blocking([tasks, shared_reply, query = std::move(query)] {
    // The query and its JSON conversion run on the worker thread; only the finished Json is
    // posted, and the reply is called on the main thread.
    Json answer = query().to_json();
    tasks->post_main([shared_reply, answer] { (*shared_reply)(answer); });
  });
}

void add_settings_command(CommandTable& table, const char* name, SettingsPane pane) {
  table.add_async<NoParams>(name, no_params, [pane](NoParams&&, CommandContext& ctx, Reply reply) {
    // An unset or empty variable falls back to the built-in candidates.
    const char* value = std::getenv(settings_command_variable(pane));
    std::optional<std::string> override_text;
    if (value && *value) override_text = value;
    Opener* opener = ctx.services.opener;
    auto argv = settings_command(pane, override_text, [opener](const std::string& program) {
      return opener->program_installed(program);
    });
    // A failure to spawn is answered as an error; on success the reply is null and nothing waits
    // for the program.
    if (auto started = opener->spawn_detached(argv); !started) {
      return reply(prefixed_error("Failed to open System Settings:", started.error().message));
    }
    reply(Json(nullptr));
  });
}

}  // namespace

Json PermissionStatus::to_json() const {
  Json json = Json::object();
  json["status"] = status;
  json["can_request"] = can_request;
  json["message"] = message;
  return json;
}

PermissionStatus check_accessibility_status(bool trusted) {
  if (trusted) return {"granted", false, ACCESSIBILITY_GRANTED};
  return {"denied", true,
          "Accessibility access not granted. The global hold-to-talk hotkey will not work until "
          "you enable it in System Settings."};
}

PermissionStatus request_accessibility_status(bool trusted) {
  if (trusted) return {"granted", false, ACCESSIBILITY_GRANTED};
  return {"prompt", true,
          "macOS will show the Accessibility permission dialog. If you don't see it (e.g. you've "
          "dismissed it before), use 'Open Settings'."};
}

// Fed by microphone_state_from_sources, which yields only kMicAuthorized or kMicUnknown, so the
// commands see either "granted" or, through the default branch, "unknown".
PermissionStatus check_microphone_status(int state) {
  switch (state) {
    case kMicNotDetermined:
      return {"prompt", true, "Microphone permission not yet requested"};
    case kMicRestricted:
      return {"denied", false, "Microphone access restricted by system policy"};
    case kMicDenied:
      return {"denied", false, "Microphone access denied. Please enable it in System Settings."};
    case kMicAuthorized:
      return {"granted", false, "Microphone access granted"};
    default:
      return {"unknown", false, "Unknown permission status"};
  }
}

// Every state other than authorised, including unknown, is answered as a prompt that the page may
// request.
PermissionStatus request_microphone_status(int state) {
  if (state == kMicAuthorized) return {"granted", false, "Microphone access already granted"};
  return {"prompt", true, "Please grant microphone access when prompted"};
}

int microphone_state_from_sources(const Result<int>& sources) {
  // Example: two sources give kMicAuthorized; zero sources or an error give kMicUnknown (-1),
  // never a denial.
  return sources.ok() && sources.value() > 0 ? kMicAuthorized : kMicUnknown;
}

// Example: "00-00: id : name : playback 1 : capture 1" contains ": capture " and counts once; a
// playback-only line does not count.
int count_alsa_capture_devices(std::string_view pcm_text) {
  int count = 0;
  for (std::string_view line : lines_of(pcm_text)) {
    // Fields are separated by " : "; a device with capture streams lists "capture N".
    if (line.find(": capture ") != std::string_view::npos) ++count;
  }
  return count;
}

int count_pulse_capture_sources(std::string_view pactl_text) {
  int count = 0;
  for (std::string_view line : lines_of(pactl_text)) {
    // Columns: index, name, driver, sample spec, state. Monitors of output devices are named
    // "<sink>.monitor" and capture nothing from the outside.
    auto first_tab = line.find('\t');
    if (first_tab == std::string_view::npos) continue;
    std::string_view rest = line.substr(first_tab + 1);
    std::string_view name = rest.substr(0, rest.find('\t'));
    // Example: "3\tmic_in\tdriver\ts16le\tIDLE" counts; a line whose second column ends in
    // ".monitor", a line with no tab, and a line with an empty name do not.
    if (name.empty() || name.ends_with(".monitor")) continue;
    ++count;
  }
  return count;
}

const char* settings_command_variable(SettingsPane pane) {
  return pane == SettingsPane::kAccessibility ? "QF_ACCESSIBILITY_SETTINGS_COMMAND"
                                              : "QF_MICROPHONE_SETTINGS_COMMAND";
}

// Quotes group words without escapes: a backslash is an ordinary character, and only the matching
// quote ends a quoted run. Example: prog "a b" 'c' gives prog, a b, c; a lone "" yields one empty
// word because the opening quote starts a word; an unclosed quote runs to the end of the text.
std::vector<std::string> split_command_line(std::string_view text) {
  std::vector<std::string> words;
  std::string word;
  bool in_word = false;
  char quote = 0;
  for (char c : text) {
    if (quote) {
      if (c == quote) {
        quote = 0;
      } else {
        word += c;
      }
    } else if (c == '\'' || c == '"') {
      quote = c;
      in_word = true;
    } else if (c == ' ' || c == '\t') {
      // Runs of blanks produce no empty words, because a word is pushed only while in_word is set.
      if (in_word) words.push_back(std::move(word));
      word.clear();
      in_word = false;
    } else {
      word += c;
      in_word = true;
    }
  }
  if (in_word) words.push_back(std::move(word));
  return words;
}

std::vector<std::string> settings_command(
    SettingsPane pane, const std::optional<std::string>& override_text,
    const std::function<bool(const std::string&)>& installed) {
  // An override made only of blanks splits to nothing and falls through to the candidates.
  if (override_text) {
    auto words = split_command_line(*override_text);
    if (!words.empty()) return words;
  }
  // The hot keys compete with the desktop's own keyboard shortcuts, so the keyboard settings are
  // where a taken combination is freed; the sound settings choose the input device.
  using Candidates = std::vector<std::vector<std::string>>;
  const Candidates candidates = pane == SettingsPane::kAccessibility
                                    ? Candidates{{"gnome-control-center", "keyboard"},
                                                 {"xfce4-keyboard-settings"},
                                                 {"systemsettings", "kcm_keys"}}
                                    : Candidates{{"gnome-control-center", "sound"},
                                                 {"pavucontrol", "--tab=4"},
                                                 {"systemsettings", "kcm_pulseaudio"}};
  for (const auto& candidate : candidates) {
    // Only the first word, the program name, is checked, and the first installed candidate wins in
    // the order listed.
    if (installed(candidate.front())) return candidate;
  }
  // Nothing known is installed: try the most common one, so the failure names a real program.
  return candidates.front();
}

void register_permission_commands(CommandTable& table) {
  table.add_async<NoParams>(
      "check_accessibility_permission", no_params,
      [](NoParams&&, CommandContext& ctx, Reply reply) {
        // Answered synchronously inside the async handler, so nothing is queried off the main
        // thread.
        reply(check_accessibility_status(accessibility_trusted(ctx.services)).to_json());
      });
  // There is no system dialog on this platform: the answer comes at once and nothing is shown.
  table.add_async<NoParams>(
      "request_accessibility_permission", no_params,
      [](NoParams&&, CommandContext& ctx, Reply reply) {
        reply(request_accessibility_status(accessibility_trusted(ctx.services)).to_json());
      });
  table.add_async<NoParams>("check_microphone_permission", no_params,
                            [](NoParams&&, CommandContext& ctx, Reply reply) {
                              PermissionProbe* probe = ctx.services.permissions;
                              answer_in_background(ctx, std::move(reply), [probe] {
                                return check_microphone_status(
                                    microphone_state_from_sources(probe->audio_capture_sources()));
                              });
                            });
  table.add_async<NoParams>("request_microphone_permission", no_params,
                            [](NoParams&&, CommandContext& ctx, Reply reply) {
                              PermissionProbe* probe = ctx.services.permissions;
                              answer_in_background(ctx, std::move(reply), [probe] {
                                return request_microphone_status(
                                    microphone_state_from_sources(probe->audio_capture_sources()));
                              });
                            });
  add_settings_command(table, "open_accessibility_settings", SettingsPane::kAccessibility);
  add_settings_command(table, "open_system_microphone_settings", SettingsPane::kMicrophone);
}

}  // namespace qf
