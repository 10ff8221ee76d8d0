/*
 * Matches a request's method and path against registered patterns kept in registration order,
 * capturing "{id}" segments as positive integers and "{word}" segments URL-decoded. match tries
 * routes without "{word}" before the others. It notes whether any route fits the path whatever its
 * method, and fills the request's captures only once the method also matches. methods_for lists
 * the methods of every route fitting a path.
 */
#include "api/router.h"

#include <cctype>

#include "core/pagination.h"

namespace qf {

// Empty pieces are dropped, so "/a//b/" gives ["a", "b"] and both "/" and "" give an empty list.
std::vector<std::string> split_path(const std::string& path) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start < path.size()) {
    size_t slash = path.find('/', start);
    if (slash == std::string::npos) slash = path.size();
    if (slash > start) parts.push_back(path.substr(start, slash - start));
    start = slash + 1;
  }
  return parts;
}

std::string url_decode(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // An escape is decoded only when two hex digits follow; "%4" at the end or "%zz" is copied
    // literally, and "+" stays "+".
    if (text[i] == '%' && i + 2 < text.size() &&
        std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
      out.push_back(static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16)));
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

void Router::add(const std::string& method, const std::string& pattern, Handler handler,
                 std::set<std::string> roles, bool needs_auth) {
  routes_.push_back(
      Route{method, split_path(pattern), std::move(handler), needs_auth, std::move(roles)});
}

bool Router::matches(const Route& route, const std::vector<std::string>& parts,
                     Request* fill) const {
  // Counts must agree exactly; no placeholder spans several segments.
  if (route.segments.size() != parts.size()) return false;
  std::vector<int64_t> ids;
  std::vector<std::string> words;
  for (size_t i = 0; i < parts.size(); ++i) {
    const std::string& seg = route.segments[i];
    if (seg == "{id}") {
      auto id = parse_int(parts[i]);
      // Besides parsing, the id must be at least 1 and must not start with a sign, so "0", "-3"
      // and "+3" all fail.
      if (!id || *id < 1 || parts[i][0] == '+' || parts[i][0] == '-') return false;
      ids.push_back(*id);
    } else if (seg == "{word}") {
      words.push_back(url_decode(parts[i]));
    } else if (seg != parts[i]) {
      return false;
    }
  }
  // Captures are written only after the whole route matched, so a failing route leaves the request
  // untouched.
  if (fill) {
    fill->ids = std::move(ids);
    fill->words = std::move(words);
  }
  return true;
}

Match Router::match(Request& request) const {
  auto parts = split_path(request.path);
  Match result;
  // Literal segments win over captures: try routes without "{word}" first.
  for (int pass = 0; pass < 2; ++pass) {
    for (const Route& route : routes_) {
      bool has_word = false;
      for (const auto& seg : route.segments) has_word = has_word || seg == "{word}";
      // Pass 0 skips routes with "{word}" and pass 1 takes only those, so "/x/new" reaches a
      // literal "new" route before "/x/{word}".
      if ((pass == 0) == has_word) continue;
      if (!matches(route, parts, nullptr)) continue;
      // Set before the method test, so a path registered only under another method ends with
      // path_known true and a null route.
      result.path_known = true;
      if (route.method == request.method) {
        // Run again with the request now, so that routes whose method differs never overwrite the
        // captures.
        matches(route, parts, &request);
        result.route = &route;
        return result;
      }
    }
  }
  return result;
}

// Ignores the two-pass order; the set drops duplicate methods.
std::set<std::string> Router::methods_for(const std::string& path) const {
  std::set<std::string> methods;
  auto parts = split_path(path);
  for (const Route& route : routes_) {
    if (matches(route, parts, nullptr)) methods.insert(route.method);
  }
  return methods;
}

}  // namespace qf
