/*
 * A status becomes text in three steps: zero and above is success, a listed negative code gets its
 * own text, and any other negative value gets a generic one. The table is constant and the lookup
 * takes no lock, so it can be called from several threads at once. Callers get a pointer to a
 * string literal and must not free it.
 */
#include "status.h"

namespace korsurtc {

namespace {

// Pairs a code with its text. A new code needs a row in the table below, or it is described as
// unknown.
struct StatusText {
  int status;
  const char* text;
};

// String literals: they live as long as the library.
const StatusText kTexts[] = {
    {KORSURTC_ERR_FAILED, "General failure."},
    {KORSURTC_ERR_INVALID_ARGUMENT,
     "Invalid argument: a value is null, empty, out of range or malformed."},
    {KORSURTC_ERR_NOT_READY, "Not ready: the engine is not in the state this call needs."},
    {KORSURTC_ERR_NOT_SUPPORTED, "Not supported by this engine."},
    {KORSURTC_ERR_REFUSED, "The request was refused."},
    {KORSURTC_ERR_BUFFER_TOO_SMALL, "The output buffer is too small."},
    {KORSURTC_ERR_NOT_INITIALIZED, "The engine is not initialized."},
    {KORSURTC_ERR_ALREADY_INITIALIZED, "The engine is already initialized."},
    {KORSURTC_ERR_NO_SUCH_DEVICE, "No device with this identifier."},
    {KORSURTC_ERR_TIMED_OUT, "Timed out."},
    {KORSURTC_ERR_INTERFACE_UNAVAILABLE, "The requested interface is not available."},
    {KORSURTC_ERR_JOIN_REFUSED, "Join refused: already in a channel, or the user id is taken."},
    {KORSURTC_ERR_INVALID_APP_ID, "Invalid application id: it must have 1 to 32 characters."},
    {KORSURTC_ERR_INVALID_CHANNEL_NAME, "Invalid channel name: it must have 1 to 64 bytes."},
    {KORSURTC_ERR_INVALID_VIDEO_PROFILE, "Unknown video profile."},
    {KORSURTC_ERR_INVALID_RENDER_MODE, "Unknown render mode."},
    {KORSURTC_ERR_INVALID_ENCRYPTION_MODE,
     "Unknown encryption mode: use aes-128-xts or aes-256-xts."},
    {KORSURTC_ERR_FRAME_COPY_FAILED, "The video frame could not be copied."},
    {KORSURTC_ERR_NO_RENDERER, "No renderer is bound for this stream."},
    {KORSURTC_ERR_CLIP_UNREADABLE, "The video clip cannot be read."},
    {KORSURTC_ERR_CLIP_CORRUPT, "The video clip is corrupt."},
    {KORSURTC_ERR_CLIP_UNSUPPORTED, "The video clip's format is not supported (4:2:0 only)."},
    {KORSURTC_ERR_CLIP_TRUNCATED, "The video clip is truncated."},
    {KORSURTC_ERR_NO_SUCH_ENGINE, "No such engine."},
    {KORSURTC_ERR_NO_SUCH_USER, "No such simulated user."},
    {KORSURTC_ERR_UNKNOWN_EVENT, "Unknown event name."},
    {KORSURTC_ERR_UNKNOWN_OPERATION, "Unknown operation name."},
};

}  // namespace

const char* describeStatus(int status) {
  // Success isn't only 0: calls such as getVersion() answer a positive number, so 10000 is
  // described as no error too.
  if (status >= 0) return "No error.";
  // The first match wins, so the order of rows doesn't matter while each code has a single row. A
  // linear search is enough for a table this short.
  for (const StatusText& entry : kTexts) {
    if (entry.status == status) return entry.text;
  }
  return "Unknown error.";
}

}  // namespace korsurtc
