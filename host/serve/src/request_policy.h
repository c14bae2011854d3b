// Who may talk to the server and which files it hands out.
//
// The server binds 127.0.0.1 only and serves one origin, http://127.0.0.1:PORT. A request is
// refused when its Host header names anything else (a page on another name that resolves to
// loopback, as in DNS rebinding), when it carries an Origin other than the served one, or, for
// the bridge's WebSocket, when it carries no Origin at all (browsers always send one there).
// http://localhost:PORT is refused too: one spelling keeps the check exact.
//
// Paths: the URL path is percent-decoded once; a NUL, a backslash, a segment "." or "..",
// or an undecodable escape refuses the request, before any file system call. What is left is a
// path relative to the served folder, which served_folder.h opens (links that lead out of the
// folder are refused there, by the open itself).
//
// Pure functions; any thread.
#ifndef WFSERVE_SRC_REQUEST_POLICY_H_
#define WFSERVE_SRC_REQUEST_POLICY_H_

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace wfserve {

class OriginPolicy {
 public:
  explicit OriginPolicy(uint16_t port);

  const std::string& origin() const { return origin_; }  // "http://127.0.0.1:PORT"
  bool HostAllowed(std::string_view host_header) const;
  // For plain HTTP: no Origin, or the served one.
  bool OriginAllowed(const std::optional<std::string_view>& origin) const;
  // For the WebSocket upgrade: exactly the served one.
  bool WebSocketOriginAllowed(const std::optional<std::string_view>& origin) const;

 private:
  std::string host_;  // "127.0.0.1:PORT"
  std::string origin_;
};

// Decodes %XX escapes. nullopt for a malformed escape.
std::optional<std::string> PercentDecode(std::string_view text);

struct PathResult {
  enum class Verdict { kFile, kRefused, kNotFound, kBadRequest };
  Verdict verdict = Verdict::kNotFound;
  std::filesystem::path relative;  // kFile: the path below the served folder (empty: the folder)
  std::string reason;              // otherwise: one line for the log and the response body
};

// The URL path (no query: it is cut at '?' or '#') as a path relative to the served folder.
PathResult MapTarget(std::string_view target);

// Content-Type for a file name by its extension; application/octet-stream when unknown.
std::string_view MimeType(const std::filesystem::path& file);

}  // namespace wfserve

#endif  // WFSERVE_SRC_REQUEST_POLICY_H_
