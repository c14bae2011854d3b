/*
 * Decides which Host and Origin headers belong to this server, and turns a request target into a
 * relative path for the served folder or a refusal with its reason. MapTarget cuts the query,
 * decodes the escapes once and checks the result segment by segment; it works on text alone and
 * does not ask whether the file exists. MimeType picks the content type from the file's extension.
 */
#include "request_policy.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace wfserve {
namespace fs = std::filesystem;

namespace {

// Gives 0 to 15, or -1 for a character that is not a hex digit.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The size test comes first because std::equal reads as many characters of b as a has. The casts
// matter: tolower is undefined for negative char values.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

PathResult Refuse(PathResult::Verdict verdict, std::string reason) {
  PathResult result;
  result.verdict = verdict;
  result.reason = std::move(reason);
  return result;
}

}  // namespace

// origin_ is built from host_, so host_ must be declared first in the class.
OriginPolicy::OriginPolicy(uint16_t port)
    : host_("127.0.0.1:" + std::to_string(port)), origin_("http://" + host_) {}

bool OriginPolicy::HostAllowed(std::string_view host_header) const {
  return EqualsIgnoringCase(host_header, host_);
}

// An absent Origin passes; one that is present must match, so the literal value "null" is refused.
bool OriginPolicy::OriginAllowed(const std::optional<std::string_view>& origin) const {
  return !origin || WebSocketOriginAllowed(origin);
}

bool OriginPolicy::WebSocketOriginAllowed(const std::optional<std::string_view>& origin) const {
  // Scheme and host are case-insensitive; browsers send them lower-case anyway.
  return origin && EqualsIgnoringCase(*origin, origin_);
}

// Decodes once, left to right: "%41" becomes 4 * 16 + 1 = 65, "A", and "%252e" becomes "%2e" and
// stays that way. A "+" is kept as it is.
std::optional<std::string> PercentDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    // For "%4" at the start, 0 + 2 >= 2 holds and the text is rejected before reading past its
    // end.
    if (i + 2 >= text.size()) return std::nullopt;  // "%" needs two hex digits after it
    const int hi = HexValue(text[i + 1]);
    const int lo = HexValue(text[i + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  return out;
}

PathResult MapTarget(std::string_view target) {
  using Verdict = PathResult::Verdict;
  const size_t cut = target.find_first_of("?#");
  const std::string_view raw = target.substr(0, cut);
  if (raw.empty() || raw.front() != '/')
    return Refuse(Verdict::kBadRequest, "the path does not start with /");
  const std::optional<std::string> decoded = PercentDecode(raw);
  if (!decoded) return Refuse(Verdict::kBadRequest, "the path has a malformed %-escape");
  if (decoded->find('\0') != std::string::npos)
    return Refuse(Verdict::kBadRequest, "the path holds a NUL");
  // Windows treats a backslash as a separator, so a segment holding one could hide a ".." from the
  // split on "/" below.
  if (decoded->find('\\') != std::string::npos)
    return Refuse(Verdict::kRefused, "the path holds a backslash");

  // Segments are checked after decoding, so "%2e%2e" and "..%2f" count as "..".
  fs::path relative;
  // Starts behind the leading slash. "/a//b.js" yields "a", an empty segment that is dropped, and
  // "b.js", so the result is a/b.js. The target "/" yields an empty relative path with verdict
  // kFile.
  size_t start = 1;
  while (start <= decoded->size()) {
    size_t end = decoded->find('/', start);
    if (end == std::string::npos) end = decoded->size();
    const std::string segment = decoded->substr(start, end - start);
    if (segment == ".." || segment == ".")
      return Refuse(Verdict::kRefused, "the path has a \".\" or \"..\" segment");
    if (!segment.empty()) relative /= segment;
    start = end + 1;
  }
  PathResult result;
  result.verdict = Verdict::kFile;
  result.relative = std::move(relative);
  return result;
}

// Only the last extension counts, in any letter case: "LOGO.PNG" is image/png, and "a.tar.gz"
// falls back to application/octet-stream. The returned view points at string literals, so it stays
// valid.
std::string_view MimeType(const fs::path& file) {
  static const std::pair<const char*, const char*> kTypes[] = {
      {".html", "text/html; charset=utf-8"},
      {".htm", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".json", "application/json"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".gif", "image/gif"},
      {".svg", "image/svg+xml"},
      {".ico", "image/x-icon"},
      {".webp", "image/webp"},
      {".txt", "text/plain; charset=utf-8"},
      {".map", "application/json"},
      {".wasm", "application/wasm"},
      {".woff2", "font/woff2"},
      {".woff", "font/woff"},
      {".y4m", "video/x-yuv4mpeg"},
  };
  std::string extension = file.extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (const auto& entry : kTypes) {
    if (extension == entry.first) return entry.second;
  }
  return "application/octet-stream";
}

}  // namespace wfserve
