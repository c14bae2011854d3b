// Which requests the server answers: the Host and Origin checks, and the mapping of URL paths
// under the served folder with every way out of it refused (dot segments plain or encoded,
// backslashes, NULs, links that lead elsewhere, files that are not regular files).
#include "request_policy.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "served_folder.h"

namespace {

namespace fs = std::filesystem;
using Verdict = wfserve::PathResult::Verdict;

TEST(OriginPolicyTest, OnlyTheServedHostAndOrigin) {
  const wfserve::OriginPolicy policy(8123);
  EXPECT_EQ(policy.origin(), "http://127.0.0.1:8123");
  // The Host value must match address and port exactly. "localhost" is refused even with the right
  // port, and so is the bare address, because a missing port is not filled in.
  const std::pair<const char*, bool> hosts[] = {
      {"127.0.0.1:8123", true}, {"localhost:8123", false},    {"127.0.0.1:8124", false},
      {"127.0.0.1", false},     {"evil.example:8123", false}, {"", false},
  };
  for (const auto& h : hosts) EXPECT_EQ(policy.HostAllowed(h.first), h.second) << h.first;

  // Letter case is ignored, but the rest has to match to the end: 81234 begins with 8123 and would
  // pass a prefix test. A trailing slash is refused too, since an Origin header carries no path.
  // Browsers send "null" for opaque origins, such as sandboxed frames.
  const std::pair<const char*, bool> origins[] = {
      {"http://127.0.0.1:8123", true},
      {"HTTP://127.0.0.1:8123", true},
      {"http://localhost:8123", false},
      {"https://127.0.0.1:8123", false},
      {"http://127.0.0.1:81234", false},
      {"http://evil.example", false},
      {"null", false},
      {"http://127.0.0.1:8123/", false},
  };
  for (const auto& o : origins) {
    EXPECT_EQ(policy.OriginAllowed(std::string_view(o.first)), o.second) << o.first;
    EXPECT_EQ(policy.WebSocketOriginAllowed(std::string_view(o.first)), o.second) << o.first;
  }
  EXPECT_TRUE(policy.OriginAllowed(std::nullopt))
      << "same-origin GETs and navigations carry no Origin";
  EXPECT_FALSE(policy.WebSocketOriginAllowed(std::nullopt))
      << "a browser always sends Origin on a WebSocket";
}

TEST(PercentDecodeTest, DecodesOnceAndRefusesBrokenEscapes) {
  EXPECT_EQ(wfserve::PercentDecode("/a%20b/%2e%2E"), "/a b/..");
  // %25 gives "%", and the "2e" after it stays literal. A second pass would turn the result into a
  // dot, and with it a harmless file name into a dot segment.
  EXPECT_EQ(wfserve::PercentDecode("%252e"), "%2e") << "decoded once only";
  EXPECT_FALSE(wfserve::PercentDecode("%"));
  EXPECT_FALSE(wfserve::PercentDecode("ab%2"));
  EXPECT_FALSE(wfserve::PercentDecode("%zz"));
}

// Builds a temporary tree in which "site" is served and its siblings "outside" and "site-other"
// must stay unreachable, with links that stay inside or lead out. Tests send a target through
// Resolve and compare the handle they get with the expected file.
class ResolveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/wfserve-policy-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    base_ = fs::canonical(pattern);
    root_ = base_ / "site";
    fs::create_directories(root_ / "sub");
    fs::create_directories(base_ / "outside");
    fs::create_directories(base_ / "site-other");
    Write(root_ / "index.html");
    Write(root_ / "sub" / "index.html");
    Write(root_ / "sub" / "page.js");
    Write(root_ / "a b.txt");
    Write(base_ / "outside" / "secret.txt");
    Write(base_ / "site-other" / "x.txt");
    fs::create_symlink(base_ / "outside", root_ / "link-out");
    fs::create_symlink(base_ / "outside" / "secret.txt", root_ / "secret-link.txt");
    // Relative link text is resolved from the folder holding the link: this one reaches
    // sub/page.js, the next climbs from sub to the root's index.html, and the third climbs two
    // levels and leaves the root.
    fs::create_symlink("sub/page.js", root_ / "inner-link.js");
    fs::create_symlink("../index.html", root_ / "sub" / "up-link.html");
    fs::create_symlink("../../outside/secret.txt", root_ / "sub" / "relative-out.txt");
    fs::create_symlink(root_ / "sub" / "page.js", root_ / "absolute-inner-link.js");
    // A plain blocking open of a FIFO for reading waits until a writer appears, and none does
    // here, so a server that opened it that way would hang the test.
    ASSERT_EQ(mkfifo((root_ / "pipe.html").c_str(), 0600), 0);
    ASSERT_TRUE(folder_.Open(root_, &error_)) << error_;
  }
  void TearDown() override { fs::remove_all(base_); }

  // Every file gets the same content, so reading it back could not tell them apart; SameFile
  // compares identities instead.
  static void Write(const fs::path& file) { std::ofstream(file) << "x"; }

  // What a request for the target gets: the pure mapping, then the open.
  wfserve::OpenedFile Resolve(const std::string& target) const {
    // The mapping works on the text alone, so dot segments, backslashes and broken escapes end
    // here. Links and special files can only be judged by OpenFile. A target refused here keeps
    // the default handle, which callers still pass to CloseHandle.
    const wfserve::PathResult mapped = wfserve::MapTarget(target);
    if (mapped.verdict != Verdict::kFile) {
      wfserve::OpenedFile refused;
      refused.verdict = mapped.verdict;
      refused.reason = mapped.reason;
      return refused;
    }
    return folder_.OpenFile(mapped.relative);
  }

  // The file an open handle is, for comparing with the one expected.
  static bool SameFile(intptr_t handle, const fs::path& file) {
    struct stat opened, expected;
    // An inode number is unique only within its device, so both are compared. stat follows links,
    // so the expected side is the link's target. The calls come first in the chain, so a failed
    // one gives false before its struct is read.
    return fstat(static_cast<int>(handle), &opened) == 0 && stat(file.c_str(), &expected) == 0 &&
           opened.st_ino == expected.st_ino && opened.st_dev == expected.st_dev;
  }

  fs::path base_;
  fs::path root_;
  wfserve::ServedFolder folder_;
  std::string error_;
};

TEST_F(ResolveTest, PathsMapUnderTheRootOrAreRefused) {
  struct Case {
    const char* target;
    Verdict verdict;
    const char* file;  // relative to the root, for kFile
  };
  // The query is cut off before the path is judged, so the dots in "?next=/../" do no harm.
  // Escapes are decoded before the segments are checked: "/..%2foutside%2fsecret.txt" becomes
  // "/../outside/secret.txt" and is refused like the plain form. Bad requests are targets that are
  // malformed in themselves: a NUL, a broken escape or no leading slash.
  const Case cases[] = {
      {"/", Verdict::kFile, "index.html"},
      {"/index.html", Verdict::kFile, "index.html"},
      {"/index.html?next=/../../etc/passwd#x", Verdict::kFile, "index.html"},
      {"/sub", Verdict::kFile, "sub/index.html"},
      {"/sub/", Verdict::kFile, "sub/index.html"},
      {"//sub//page.js", Verdict::kFile, "sub/page.js"},
      {"/a%20b.txt", Verdict::kFile, "a b.txt"},
      {"/inner-link.js", Verdict::kFile, "sub/page.js"},
      {"/sub/up-link.html", Verdict::kFile, "index.html"},  // a link that stays below the folder
      {"/sub/relative-out.txt", Verdict::kRefused, nullptr},
      {"/absolute-inner-link.js", Verdict::kRefused, nullptr},  // absolute links are never followed
      {"/pipe.html", Verdict::kNotFound, nullptr},              // not waited on: only regular files
      {"/nothing.html", Verdict::kNotFound, nullptr},
      {"/%252e%252e/outside/secret.txt", Verdict::kNotFound, nullptr},  // a file named "%2e%2e"
      {"/../outside/secret.txt", Verdict::kRefused, nullptr},
      {"/sub/../../outside/secret.txt", Verdict::kRefused, nullptr},
      {"/sub/../index.html", Verdict::kRefused, nullptr},  // harmless, but ".." is never taken
      {"/./index.html", Verdict::kRefused, nullptr},
      {"/%2e%2e/outside/secret.txt", Verdict::kRefused, nullptr},
      {"/%2E%2e/outside/secret.txt", Verdict::kRefused, nullptr},
      {"/..%2foutside%2fsecret.txt", Verdict::kRefused, nullptr},
      {"/sub%2f..%2f..%2foutside/secret.txt", Verdict::kRefused, nullptr},
      {"/..\\outside\\secret.txt", Verdict::kRefused, nullptr},
      {"/%5c..%5coutside", Verdict::kRefused, nullptr},
      {"/link-out/secret.txt", Verdict::kRefused, nullptr},
      {"/link-out/", Verdict::kRefused, nullptr},
      {"/secret-link.txt", Verdict::kRefused, nullptr},
      {"/../site-other/x.txt", Verdict::kRefused, nullptr},
      {"/index.html%00.js", Verdict::kBadRequest, nullptr},
      {"/%zz", Verdict::kBadRequest, nullptr},
      {"index.html", Verdict::kBadRequest, nullptr},
      {"", Verdict::kBadRequest, nullptr},
  };
  for (const Case& c : cases) {
    const wfserve::OpenedFile result = Resolve(c.target);
    EXPECT_EQ(static_cast<int>(result.verdict), static_cast<int>(c.verdict))
        << c.target << ": " << result.reason;
    if (c.verdict == Verdict::kFile) {
      EXPECT_TRUE(SameFile(result.handle, root_ / c.file)) << c.target;
    } else {
      EXPECT_FALSE(result.reason.empty()) << c.target;
    }
    // The caller owns the handle, so each round closes its own. The checks above are EXPECTs, not
    // ASSERTs, so a failing case still gets here and leaks no descriptor.
    wfserve::ServedFolder::CloseHandle(result.handle);
  }
}

TEST_F(ResolveTest, ASiblingFolderWithTheRootAsPrefixIsOutside) {
  // "/base/site-other" starts with the text "/base/site" but is not under it.
  const fs::path link = root_ / "other";
  // The link is added after SetUp opened the folder, so the lookup has to judge the tree as it
  // stands at the request.
  fs::create_symlink(base_ / "site-other", link);
  EXPECT_EQ(Resolve("/other/x.txt").verdict, Verdict::kRefused);
}

// The type comes from the extension alone, without opening the file. Text types carry a charset,
// and a name without an extension falls back to plain bytes.
TEST(MimeTypeTest, ByExtensionIgnoringCase) {
  EXPECT_EQ(wfserve::MimeType("a/index.HTML"), "text/html; charset=utf-8");
  EXPECT_EQ(wfserve::MimeType("m.mjs"), "text/javascript; charset=utf-8");
  EXPECT_EQ(wfserve::MimeType("p.png"), "image/png");
  EXPECT_EQ(wfserve::MimeType("noext"), "application/octet-stream");
}

}  // namespace
