// Method + path-pattern dispatch. Patterns use "{id}" for a positive integer segment and
// "{word}" for any non-empty segment (URL-decoded).
#pragma once

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "api/http.h"

namespace qf {

class AppContext;
using Handler = std::function<Response(Request&, AppContext&)>;

struct Route {
  std::string method;
  std::vector<std::string> segments;
  Handler handler;
  bool needs_auth = true;
  std::set<std::string> roles;  // empty: every signed-in role
};

struct Match {
  const Route* route = nullptr;
  bool path_known = false;  // some route has this path (for 405 versus 404)
};

class Router {
 public:
  void add(const std::string& method, const std::string& pattern, Handler handler,
           std::set<std::string> roles = {}, bool needs_auth = true);
  // Finds the route and fills the request's captures.
  Match match(Request& request) const;
  std::set<std::string> methods_for(const std::string& path) const;

 private:
  bool matches(const Route& route, const std::vector<std::string>& parts, Request* fill) const;
  std::vector<Route> routes_;
};

std::vector<std::string> split_path(const std::string& path);
std::string url_decode(const std::string& text);

}  // namespace qf
