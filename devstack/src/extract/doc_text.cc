// Word 97-2003 .doc: the text comes from a packaged converter (catdoc), run as a child
// process without a shell on a private copy of the upload, with a time limit.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "extract/sample_text.h"

namespace qf {

namespace {

// A descriptor closed when it goes out of scope.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { reset(); }
  int get() const { return fd_; }
  void reset() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

// A directory only this process can enter, removed with the one file written into it.
class PrivateDir {
 public:
  PrivateDir() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/qf-sample-XXXXXX";
    if (mkdtemp(pattern.data())) path_ = pattern;  // mkdtemp makes it with mode 0700
  }
  PrivateDir(const PrivateDir&) = delete;
  PrivateDir& operator=(const PrivateDir&) = delete;
  ~PrivateDir() {
    if (path_.empty()) return;
    if (!file_.empty()) unlink(file_.c_str());
    rmdir(path_.c_str());
  }
  bool ok() const { return !path_.empty(); }
  const std::string& path() const { return path_; }

  // Writes `data` to a new file of the directory; answers its path, or "" on failure.
  std::string write(const char* name, std::string_view data) {
    std::string file = path_ + "/" + name;
    Fd fd(open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (fd.get() < 0) return "";
    file_ = file;
    size_t done = 0;
    while (done < data.size()) {
      ssize_t n = ::write(fd.get(), data.data() + done, data.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return "";
      done += static_cast<size_t>(n);
    }
    return file;
  }

 private:
  std::string path_;
  std::string file_;
};

std::vector<char*> c_strings(const std::vector<std::string>& items) {
  std::vector<char*> out;
  for (const auto& s : items) out.push_back(const_cast<char*>(s.c_str()));
  out.push_back(nullptr);
  return out;
}

// The exit code of a child that has ended, -1 when a signal ended it.
int exit_code_of(int status) {
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string duration_text(int ms) {
  return ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
}

}  // namespace

Result<ProcessOutput> run_bounded(const std::vector<std::string>& argv,
                                  const std::vector<std::string>& env, int timeout_ms,
                                  size_t max_output) {
  if (argv.empty()) return Error{503, "no program to run"};
  int pipe_fds[2];
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) return Error{503, "could not make a pipe"};
  Fd read_end(pipe_fds[0]), write_end(pipe_fds[1]);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, write_end.get(), STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  // Its own process group, so that a kill reaches anything the program starts in turn.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);
  pid_t pid = -1;
  auto args = c_strings(argv);
  auto environment = c_strings(env);
  int spawned = posix_spawnp(&pid, args[0], &actions, &attributes, args.data(), environment.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  write_end.reset();
  if (spawned != 0) return Error{503, argv[0] + " could not be started"};

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  ProcessOutput result;
  std::optional<Error> failure;
  char buffer[16 * 1024];
  while (true) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - std::chrono::steady_clock::now())
                    .count();
    if (left <= 0) {
      failure = Error{504, argv[0] + " ran longer than " + duration_text(timeout_ms)};
      break;
    }
    pollfd p{read_end.get(), POLLIN, 0};
    int ready = poll(&p, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) continue;  // timed out: the deadline check above ends the loop
    ssize_t n = read(read_end.get(), buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) break;  // end of output
    result.out.append(buffer, static_cast<size_t>(n));
    if (result.out.size() > max_output) {
      failure = Error{413, argv[0] + " printed more than " + std::to_string(max_output) + " bytes"};
      break;
    }
  }
  // A program may close its output and still run: the deadline holds until it has ended.
  int status = 0;
  while (!failure) {
    pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) {
      result.exit_code = exit_code_of(status);
      return result;
    }
    if (done < 0 && errno != EINTR) return Error{503, argv[0] + " could not be waited for"};
    if (std::chrono::steady_clock::now() >= deadline) {
      failure = Error{504, argv[0] + " ran longer than " + duration_text(timeout_ms)};
    } else {
      poll(nullptr, 0, 10);
    }
  }
  kill(-pid, SIGKILL);
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return *failure;
}

Result<std::string> doc_text(std::string_view data, const ExtractSettings& settings) {
  const Error not_doc{422, "could not be read as a Word 97-2003 document (.doc)"};
  // The converter prints any other file as it is: only a compound document goes to it.
  if (data.substr(0, 8) != "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1") return not_doc;
  PrivateDir dir;
  if (!dir.ok()) return Error{500, "no private temporary directory for the conversion"};
  std::string file = dir.write("sample.doc", data);
  if (file.empty()) return Error{500, "could not write the upload for its conversion"};
  // -w: a paragraph on one line; -d utf-8: the output's character set. HOME is the private
  // directory, so that no user's configuration file changes the output.
  auto run =
      run_bounded({settings.doc_converter, "-w", "-d", "utf-8", file},
                  {"PATH=/usr/local/bin:/usr/bin:/bin", "HOME=" + dir.path(), "LC_ALL=C.UTF-8"},
                  settings.convert_timeout_ms, 4 * settings.max_text);
  if (!run) {
    switch (run.error().status) {
      case 503:
        return Error{422, "cannot be read here: the .doc converter (" + settings.doc_converter +
                              ") is not installed"};
      case 504:
        return Error{422, "took too long to convert (more than " +
                              duration_text(settings.convert_timeout_ms) + ")"};
      case 413:
        return Error{422, "holds far more text than a sample report"};
      default:
        return Error{422, run.error().detail};
    }
  }
  if (run->exit_code != 0) return not_doc;
  return run->out;
}

}  // namespace qf
