// Transport-neutral request and answer records; the libsoup glue fills and sends them.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace qf {

struct UploadedFile {
  std::string field;
  std::string filename;
  std::string content_type;
  std::string data;
};

// The signed-in caller, resolved from the token and the users table.
struct Caller {
  std::string uid;
  std::string email;
  std::string role;
};

struct Request {
  std::string method;
  std::string path;                            // below the base path, e.g. "/api/v2/reports/7"
  std::map<std::string, std::string> query;    // decoded
  std::map<std::string, std::string> headers;  // lower-case names
  std::string body;
  std::optional<std::vector<UploadedFile>> files;  // set for multipart/form-data bodies
  std::vector<int64_t> ids;                        // numeric path captures, in order
  std::vector<std::string> words;                  // text path captures, in order
  Caller caller;

  std::string header(const std::string& lower_name) const {
    auto it = headers.find(lower_name);
    return it == headers.end() ? std::string() : it->second;
  }
};

// A streamed answer: "data: " lines, one event each, written with a delay between them.
struct StreamEvent {
  nlohmann::json payload;
  // Work to finish just before the event is sent (storing a version); an error text instead
  // ends the stream with an "error" event.
  std::function<std::optional<std::string>()> before;
};

struct EventStream {
  std::vector<StreamEvent> events;
  int delay_ms = 0;
  int fail_after = -1;  // test setting: an "error" event replaces event number `fail_after`
};

struct Response {
  int status = 200;
  nlohmann::json body;  // ignored for 204 and for streams
  std::shared_ptr<EventStream> stream;  // set: the answer is this event stream

  static Response ok(nlohmann::json body) { return {200, std::move(body), nullptr}; }
  static Response created(nlohmann::json body) { return {201, std::move(body), nullptr}; }
  static Response no_content() { return {204, nullptr, nullptr}; }
  static Response error(int status, std::string detail) {
    return {status, nlohmann::json{{"detail", std::move(detail)}}, nullptr};
  }
};

}  // namespace qf
