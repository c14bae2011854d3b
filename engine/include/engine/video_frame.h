// The engine's I420 frame and the records of external rendering.
#ifndef WF_ENGINE_VIDEO_FRAME_H_
#define WF_ENGINE_VIDEO_FRAME_H_

#if defined(WF_ENGINE_VENDOR_HEADER)
// Built with the engine vendor's own header (WRENFEATHER_ENGINE_HEADER, see docs/windows-build.md):
// it declares everything of this file.
#include WF_ENGINE_VENDOR_HEADER
#else

#include <cstdint>

namespace korsu {
namespace media {

// Plane numbers of an I420 frame: Y is width x height, U and V are each
// (width / 2) x (height / 2) with the remainder dropped, one byte per sample.
enum PlaneType { Y_PLANE = 0, U_PLANE = 1, V_PLANE = 2, NUM_OF_PLANES = 3 };

// A frame the engine owns or lends. Slot order is part of the binary contract.
class IVideoFrame {
 public:
  // Ends this frame (a lent frame is never released by the borrower).
  virtual void release() = 0;
  // First byte of the plane.
  virtual unsigned char* buffer(int plane) = 0;
  // Stores a new, independent copy at *out that the caller owns and ends with release().
  // Negative on failure.
  virtual int copyFrame(IVideoFrame** out) = 0;
  // Bytes allocated for the plane.
  virtual int allocatedSize(int plane) = 0;
  // Capture time in milliseconds on the engine's clock.
  virtual int64_t timestampMs() = 0;
  // Bytes from the start of one row of the plane to the next; at least the plane's width.
  virtual int stride(int plane) = 0;
  virtual int width() = 0;
  virtual int height() = 0;

 protected:
  ~IVideoFrame() = default;
};

// Engine object told the size of the area a stream is shown in.
class IVideoSizeObserver {
 public:
  virtual void sizeChanged(int width, int height) = 0;

 protected:
  ~IVideoSizeObserver() = default;
};

// Given with each renderer request. 32 bytes in the 32-bit layout; the tail belongs to the
// engine and is copied whole, never read, by the plugin.
struct VideoRenderContext {
  IVideoSizeObserver* sizeObserver;  // may be null
  void* view;                        // the view handle the stream was bound with
  unsigned char reserved[24];
};

#if defined(__i386__) || defined(_M_IX86)
static_assert(sizeof(VideoRenderContext) == 32, "VideoRenderContext is 32 bytes on 32-bit");
#endif

}  // namespace media
}  // namespace korsu

#endif  // WF_ENGINE_VENDOR_HEADER

#endif  // WF_ENGINE_VIDEO_FRAME_H_
