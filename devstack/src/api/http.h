// Transport-neutral request and answer records; the libsoup glue fills and sends them.
#pragma once

#include <cstdint>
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

struct Response {
  int status = 200;
  nlohmann::json body;  // ignored for 204

  static Response ok(nlohmann::json body) { return {200, std::move(body)}; }
  static Response created(nlohmann::json body) { return {201, std::move(body)}; }
  static Response no_content() { return {204, nullptr}; }
  static Response error(int status, std::string detail) {
    return {status, nlohmann::json{{"detail", std::move(detail)}}};
  }
};

}  // namespace qf
