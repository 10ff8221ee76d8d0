// A small HTTP/1.1 server on 127.0.0.1 for stream tests. Each connection runs on its own thread
// and answers with a script: status, content type, body pieces written with pauses or behind
// gates the test opens, and how the response ends (complete, connection dropped, or silence).
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace qf::testing {

// Holds a script step until the test opens it.
class Gate {
 public:
  // Sets the flag under the lock and wakes every waiter; once opened, the gate stays open.
  void open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }
  // Waits until the gate opens or `stop` is set; returns whether it opened.
  bool wait(const std::atomic<bool>& stop) {
    std::unique_lock lock(mutex_);
    while (!open_ && !stop) changed_.wait_for(lock, std::chrono::milliseconds(20));
    return open_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = false;
};

// A step holds fixed bytes or a make_bytes function. The second constructor leaves bytes empty and
// has no gate.
struct ScriptStep {
  ScriptStep(std::string bytes_, std::chrono::milliseconds delay_ = std::chrono::milliseconds(0),
             std::shared_ptr<Gate> gate_ = nullptr)
      : bytes(std::move(bytes_)), delay(delay_), gate(std::move(gate_)) {}
  // A piece made just before it is written (for example to put a timestamp into it).
  ScriptStep(std::function<std::string()> make_bytes_, std::chrono::milliseconds delay_)
      : delay(delay_), make_bytes(std::move(make_bytes_)) {}

  // Empty bytes write nothing, because a zero-size chunk would end the chunked body.
  std::string bytes;
  std::chrono::milliseconds delay{0};
  std::shared_ptr<Gate> gate;
  std::function<std::string()> make_bytes;
};

enum class Ending {
  kComplete,    // The body ends properly.
  kDrop,        // The connection closes in the middle of the chunked body.
  // With kStaySilent the step counts as finished before the wait, so finished() includes it while
  // the connection is still open.
  kStaySilent,  // Nothing more is written; the connection stays open until the server stops.
};

struct Script {
  int status = 200;
  std::string content_type = "text/event-stream";
  std::vector<ScriptStep> steps;
  Ending ending = Ending::kComplete;
};

struct ReceivedRequest {
  std::string method;
  std::string target;
  // Header names in lower case.
  std::map<std::string, std::string> headers;
  std::string body;
};

// The constructor listens on a port the kernel picks and starts an accept thread; each connection
// then gets a worker thread that reads one request, asks the responder for a script and plays it.
class SseTestServer {
 public:
  using Responder = std::function<Script(const ReceivedRequest&)>;

  explicit SseTestServer(Responder responder) : responder_(std::move(responder)) {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    int yes = 1;
    setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose a free port; getsockname below reads which one it picked.
    addr.sin_port = 0;
    if (bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        listen(listener_, 64) != 0) {
      throw std::runtime_error("cannot listen on 127.0.0.1");
    }
    socklen_t len = sizeof addr;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    // Started last, once port_ is set, since the thread uses the listener.
    acceptor_ = std::thread([this] { accept_loop(); });
  }

  // stop_ is set first so workers held at a gate or in silence stop. Shutting down the listener
  // makes accept fail and ends the accept thread. Joining it before the swap means no worker is
  // added afterwards. The joins run outside the lock because serve takes the same mutex.
  ~SseTestServer() {
    stop_ = true;
    shutdown(listener_, SHUT_RDWR);
    close(listener_);
    acceptor_.join();
    std::vector<std::thread> workers;
    {
      std::lock_guard lock(mutex_);
      workers.swap(workers_);
    }
    for (auto& worker : workers) worker.join();
  }

  int port() const { return port_; }
  std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }

  // Returns a copy under the lock, since workers append while the test reads.
  std::vector<ReceivedRequest> requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }
  // Responses whose script ran to its end (the last piece written and the ending carried out).
  int finished() const { return finished_; }

 private:
  void accept_loop() {
    while (!stop_) {
      int client = accept(listener_, nullptr, nullptr);
      if (client < 0) return;
      int yes = 1;
      // TCP_NODELAY sends each small chunk at once, so pieces reach the client apart instead of
      // merged.
      setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
      std::lock_guard lock(mutex_);
      workers_.emplace_back([this, client] { serve(client); });
    }
  }

  // Loops over partial sends. MSG_NOSIGNAL makes a closed peer fail the send instead of raising
  // SIGPIPE in the test process.
  static bool write_all(int fd, const std::string& data) {
    std::size_t done = 0;
    while (done < data.size()) {
      ssize_t n = ::send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
      if (n <= 0) return false;
      done += static_cast<std::size_t>(n);
    }
    return true;
  }

  // Writes the length in hex: "data: 1\n" (8 bytes) becomes "8\r\ndata: 1\n\r\n".
  static std::string chunk(const std::string& bytes) {
    char size[32];
    std::snprintf(size, sizeof size, "%zx\r\n", bytes.size());
    return size + bytes + "\r\n";
  }

  // Reads until the blank line. For "POST /x?a=1 HTTP/1.1" this gives method POST and target
  // /x?a=1. Body bytes read together with the head are kept, then reading continues up to
  // Content-Length.
  bool read_request(int fd, ReceivedRequest& request) {
    std::string data;
    char buffer[4096];
    std::size_t head_end;
    while ((head_end = data.find("\r\n\r\n")) == std::string::npos) {
      ssize_t n = recv(fd, buffer, sizeof buffer, 0);
      if (n <= 0) return false;
      data.append(buffer, static_cast<std::size_t>(n));
    }
    std::string head = data.substr(0, head_end);
    std::size_t line_end = head.find("\r\n");
    std::string first = head.substr(0, line_end);
    request.method = first.substr(0, first.find(' '));
    request.target = first.substr(first.find(' ') + 1);
    request.target = request.target.substr(0, request.target.find(' '));
    // With only a request line and no CR LF, there are no header lines to parse.
    std::size_t pos = line_end == std::string::npos ? head.size() : line_end + 2;
    while (pos < head.size()) {
      std::size_t end = head.find("\r\n", pos);
      if (end == std::string::npos) end = head.size();
      std::string line = head.substr(pos, end - pos);
      std::size_t colon = line.find(':');
      if (colon != std::string::npos) {
        std::string name = line.substr(0, colon);
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return std::tolower(c); });
        std::string value = line.substr(colon + 1);
        // Only the optional white space after the colon is dropped, so "Bearer " stays whole.
        value.erase(0, value.find_first_not_of(" \t"));
        request.headers[name] = value;
      }
      pos = end + 2;
    }
    std::size_t length = 0;
    if (auto it = request.headers.find("content-length"); it != request.headers.end()) {
      length = std::stoul(it->second);
    }
    request.body = data.substr(head_end + 4);
    while (request.body.size() < length) {
      ssize_t n = recv(fd, buffer, sizeof buffer, 0);
      if (n <= 0) return false;
      request.body.append(buffer, static_cast<std::size_t>(n));
    }
    return true;
  }

  void serve(int fd) {
    ReceivedRequest request;
    if (!read_request(fd, request)) {
      close(fd);
      return;
    }
    {
      std::lock_guard lock(mutex_);
      // Recorded before the script runs, so requests() sees a request whose response is still held
      // at a gate.
      requests_.push_back(request);
    }
    Script script = responder_(request);
    // A 2xx status streams the steps in chunks. Any other status sends the bytes of every step as
    // one body with a Content-Length; make_bytes is not called there.
    bool streaming = script.status >= 200 && script.status <= 299;
    std::string head = "HTTP/1.1 " + std::to_string(script.status) + " Status\r\n" +
                       "Content-Type: " + script.content_type + "\r\nConnection: close\r\n";
    bool ok = true;
    if (streaming) {
      ok = write_all(fd, head + "Transfer-Encoding: chunked\r\n\r\n");
      for (auto& step : script.steps) {
        if (!ok || stop_) break;
        if (step.delay.count() > 0) std::this_thread::sleep_for(step.delay);
        // If the server stops while a gate is closed, the rest of the script and its ending are
        // skipped and the response does not count as finished.
        if (step.gate && !step.gate->wait(stop_)) break;
        std::string bytes = step.make_bytes ? step.make_bytes() : step.bytes;
        if (!bytes.empty()) ok = write_all(fd, chunk(bytes));
      }
      if (ok && !stop_) {
        if (script.ending == Ending::kComplete) ok = write_all(fd, "0\r\n\r\n");
        // Announces a 5-byte chunk but writes 2 bytes, and the connection then closes, so the
        // client sees a cut-off body.
        if (script.ending == Ending::kDrop) ok = write_all(fd, "5\r\nda");
        if (script.ending == Ending::kStaySilent) {
          ++finished_;
          while (!stop_) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        } else if (ok) {
          ++finished_;
        }
      }
    } else {
      std::string body;
      for (auto& step : script.steps) body += step.bytes;
      write_all(fd, head + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
      ++finished_;
    }
    // Ends the write side before closing, so the client reads to the end of what was sent.
    shutdown(fd, SHUT_WR);
    close(fd);
  }

  Responder responder_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> finished_{0};
  std::thread acceptor_;
  mutable std::mutex mutex_;
  std::vector<std::thread> workers_;
  std::vector<ReceivedRequest> requests_;
};

}  // namespace qf::testing
