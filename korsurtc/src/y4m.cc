/*
 * Turns a YUV4MPEG2 file into a Clip of padded frames in memory. loadY4m refuses folders, pipes
 * and oversized files, reads the rest in one go and passes the bytes to parseY4m. That reads the
 * header line first, because the picture size given there fixes how many bytes each frame takes,
 * and then walks from marker to marker until the bytes run out. The result grows in a local Clip
 * and moves to the caller only on success, so a failure leaves *clip as it was and puts the reason
 * in *error.
 */
#include "y4m.h"

#include <cstring>
#include <filesystem>
#include <system_error>
#include <fstream>
#include <sstream>

#include <korsurtc/control.h>

namespace korsurtc {

namespace {

const size_t kMaxFileBytes = size_t(512) << 20;  // what a test or a demo clip needs, with room
const size_t kMaxHeaderLine = 4096;
// Keeps the size arithmetic small: at 8192 x 8192 a frame takes 67108864 + 2 * 16777216 =
// 100663296 bytes, which fits even a 32-bit size_t. The error text in parseY4m spells the number
// out, so change both together.
const int kMaxSide = 8192;

// Hands the status back so that a caller can fail in one return statement; error must not be null.
int fail(std::string* error, int status, const std::string& text) {
  *error = text;
  return status;
}

// Parses a positive decimal integer of the whole token; false on anything else or overflow.
bool parsePositive(const std::string& text, int* out) {
  // With nine digits at most, the largest value is 999999999, which fits a 32-bit int, so the loop
  // needs no overflow check. Leading zeros count towards the nine.
  if (text.empty() || text.size() > 9) return false;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  // "0" and "000" pass the digit check and are refused here.
  if (value <= 0) return false;
  *out = value;
  return true;
}

// Finds the end of the line starting at `start`, at most `limit` bytes on; npos when none.
size_t lineEnd(const std::string& bytes, size_t start, size_t limit) {
  const size_t end = bytes.find('\n', start);
  // A newline exactly `limit` bytes after `start` is still accepted; one byte further it counts as
  // missing.
  if (end == std::string::npos || end - start > limit) return std::string::npos;
  return end;
}

}  // namespace

int parseY4m(const std::string& bytes, const std::string& name, const int pad[3], Clip* clip,
             std::string* error) {
  static const char kMagic[] = "YUV4MPEG2";
  if (bytes.size() < sizeof kMagic - 1 || bytes.compare(0, sizeof kMagic - 1, kMagic) != 0) {
    return fail(error, KORSURTC_ERR_CLIP_CORRUPT, name + ": not a YUV4MPEG2 file (no signature)");
  }
  const size_t headerEnd = lineEnd(bytes, 0, kMaxHeaderLine);
  if (headerEnd == std::string::npos) {
    return fail(error, KORSURTC_ERR_CLIP_CORRUPT, name + ": header line missing or too long");
  }
  Clip out;
  // Splitting on whitespace gives tokens of one tag letter and its value, such as W640 or F30:1. A
  // token is not empty, so token[0] is there to read.
  std::istringstream header(bytes.substr(sizeof kMagic - 1, headerEnd - (sizeof kMagic - 1)));
  std::string token;
  while (header >> token) {
    const char tag = token[0];
    const std::string value = token.substr(1);
    if (tag == 'W' || tag == 'H') {
      int side = 0;
      if (!parsePositive(value, &side)) {
        return fail(error, KORSURTC_ERR_CLIP_CORRUPT, name + ": bad header field " + token);
      }
      if (side > kMaxSide) {
        return fail(error, KORSURTC_ERR_CLIP_UNSUPPORTED,
                    name + ": picture too large (" + token + ", at most 8192)");
      }
      (tag == 'W' ? out.width : out.height) = side;
    } else if (tag == 'F') {
      // F30000:1001 splits into 30000 and 1001. A zero or missing half is refused, so a rate that
      // was given can be divided by its denominator.
      const size_t colon = value.find(':');
      int numerator = 0, denominator = 0;
      if (colon == std::string::npos || !parsePositive(value.substr(0, colon), &numerator) ||
          !parsePositive(value.substr(colon + 1), &denominator)) {
        return fail(error, KORSURTC_ERR_CLIP_CORRUPT, name + ": bad frame rate " + token);
      }
      out.rateNumerator = numerator;
      out.rateDenominator = denominator;
    } else if (tag == 'C') {
      // The four names share one sample layout and differ only in where the chroma samples sit. A
      // header without a C field is read as 4:2:0 too.
      if (!(value == "420" || value == "420jpeg" || value == "420paldv" || value == "420mpeg2")) {
        return fail(error, KORSURTC_ERR_CLIP_UNSUPPORTED,
                    name + ": colour space " + token + " is not supported (only 4:2:0 8-bit)");
      }
    } else if (tag == 'I' || tag == 'A' || tag == 'X') {
      // Interlacing, aspect and extensions do not change the samples.
    } else {
      return fail(error, KORSURTC_ERR_CLIP_CORRUPT, name + ": unknown header field " + token);
    }
  }
  if (out.width == 0 || out.height == 0) {
    return fail(error, KORSURTC_ERR_CLIP_CORRUPT, name + ": header has no W or H");
  }

  // A 4:2:0 frame in the file: chroma planes of the rounded-up half size.
  const size_t fileChromaWidth = static_cast<size_t>((out.width + 1) / 2);
  const size_t fileChromaHeight = static_cast<size_t>((out.height + 1) / 2);
  const size_t lumaBytes = static_cast<size_t>(out.width) * static_cast<size_t>(out.height);
  // A 5 x 3 picture has 15 luma bytes and two chroma planes of 3 x 2, so 15 + 2 * 6 = 27 bytes.
  const size_t frameBytes = lumaBytes + 2 * fileChromaWidth * fileChromaHeight;

  size_t position = headerEnd + 1;
  static const char kFrame[] = "FRAME";
  // Each round takes one marker line and one frame. Bytes left after the last frame must start
  // another marker, or the whole clip is refused.
  while (position < bytes.size()) {
    const size_t index = out.frames.size();
    if (bytes.compare(position, sizeof kFrame - 1, kFrame) != 0) {
      // Tells a file that stops inside the marker from one with wrong bytes: a tail of "FRA" is
      // the start of FRAME and counts as truncated, "FRX" as corrupt.
      const bool cut = bytes.size() - position < sizeof kFrame - 1 &&
                       std::string(kFrame).compare(0, bytes.size() - position, bytes, position,
                                                   bytes.size() - position) == 0;
      return fail(error, cut ? KORSURTC_ERR_CLIP_TRUNCATED : KORSURTC_ERR_CLIP_CORRUPT,
                  name + ": frame " + std::to_string(index) + ": no FRAME marker at byte " +
                      std::to_string(position));
    }
    const size_t markerEnd = lineEnd(bytes, position, kMaxHeaderLine);
    if (markerEnd == std::string::npos) {
      return fail(error,
                  bytes.find('\n', position) == std::string::npos ? KORSURTC_ERR_CLIP_TRUNCATED
                                                                  : KORSURTC_ERR_CLIP_CORRUPT,
                  name + ": frame " + std::to_string(index) + ": FRAME line not ended");
    }
    // This index is in range: the five marker letters hold no newline, so markerEnd lies at least
    // five bytes on. A space begins frame parameters, which are skipped unread.
    const char after = bytes[position + sizeof kFrame - 1];
    if (after != '\n' && after != ' ') {
      return fail(error, KORSURTC_ERR_CLIP_CORRUPT,
                  name + ": frame " + std::to_string(index) + ": bad FRAME marker at byte " +
                      std::to_string(position));
    }
    const size_t data = markerEnd + 1;
    // data is at most bytes.size(), so the subtraction cannot wrap; it gives 0 when the file ends
    // with the marker line.
    if (bytes.size() - data < frameBytes) {
      return fail(error, KORSURTC_ERR_CLIP_TRUNCATED,
                  name + ": frame " + std::to_string(index) +
                      " is truncated: " + std::to_string(bytes.size() - data) + " of " +
                      std::to_string(frameBytes) + " bytes");
    }
    std::shared_ptr<FrameBuffer> frame = FrameBuffer::makePadded(out.width, out.height, pad);
    if (!frame) {
      return fail(error, KORSURTC_ERR_CLIP_UNSUPPORTED, name + ": cannot hold frames of this size");
    }
    const char* source = bytes.data() + data;
    const size_t fileWidth[3] = {static_cast<size_t>(out.width), fileChromaWidth, fileChromaWidth};
    // For the 5 x 3 picture the planes start at 0, 15 and 21.
    const size_t planeStart[3] = {0, lumaBytes, lumaBytes + fileChromaWidth * fileChromaHeight};
    for (int p = 0; p < 3; ++p) {
      // The frame's chroma is (width / 2) x (height / 2): an odd size drops the last sample.
      const int rows = frame->planeHeight(p);
      const int columns = frame->planeWidth(p);
      for (int y = 0; y < rows; ++y) {
        // Rows are packed in the file but may be padded in the frame, hence one copy per row. The
        // source steps by fileWidth, not columns: at width 5 a chroma row has 3 bytes in the file,
        // of which 2 are copied.
        std::memcpy(frame->plane[p].data() + static_cast<size_t>(y) * frame->stride[p],
                    source + planeStart[p] + static_cast<size_t>(y) * fileWidth[p],
                    static_cast<size_t>(columns));
      }
    }
    out.frames.push_back(std::move(frame));
    position = data + frameBytes;
  }
  if (out.frames.empty()) {
    return fail(error, KORSURTC_ERR_CLIP_TRUNCATED, name + ": the clip has no frame");
  }
  *clip = std::move(out);
  return KORSURTC_OK;
}

int loadY4m(const std::string& path, const int pad[3], Clip* clip, std::string* error) {
  // Only a regular file: a folder has no size to read, and a FIFO nobody writes would wait for
  // ever.
  std::error_code ec;
  // When the status cannot be had, as for a missing path, both checks are passed over and the open
  // below reports the failure.
  const std::filesystem::file_status status = std::filesystem::status(path, ec);
  if (!ec && std::filesystem::is_directory(status)) {
    return fail(error, KORSURTC_ERR_CLIP_UNREADABLE, path + ": a folder, not a clip file");
  }
  if (!ec && !std::filesystem::is_regular_file(status)) {
    return fail(error, KORSURTC_ERR_CLIP_UNREADABLE,
                path + ": not a regular file (a FIFO or a device), not a clip file");
  }
  std::ifstream file(path, std::ios::binary);
  if (!file) return fail(error, KORSURTC_ERR_CLIP_UNREADABLE, path + ": cannot open the file");
  file.seekg(0, std::ios::end);
  // tellg answers -1 on failure, so the sign is tested before the cast to unsigned, which would
  // turn it into a huge size.
  const std::streamoff size = file.tellg();
  if (size < 0) return fail(error, KORSURTC_ERR_CLIP_UNREADABLE, path + ": cannot read the file");
  if (static_cast<unsigned long long>(size) > kMaxFileBytes) {
    return fail(error, KORSURTC_ERR_CLIP_UNSUPPORTED, path + ": larger than 512 MiB");
  }
  std::string bytes(static_cast<size_t>(size), '\0');
  file.seekg(0, std::ios::beg);
  // An empty file skips the read and is refused by parseY4m for its missing signature.
  if (size > 0 && !file.read(&bytes[0], size)) {
    return fail(error, KORSURTC_ERR_CLIP_UNREADABLE, path + ": cannot read the file");
  }
  return parseY4m(bytes, path, pad, clip, error);
}

}  // namespace korsurtc
