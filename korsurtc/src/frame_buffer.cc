/*
 * Allocates I420 planes prefilled with the pad byte and presents them as an IVideoFrame.
 * makePadded() turns padding into strides and leaves the checks to make(). A frame shares its
 * buffer through a shared_ptr, while copyFrame() duplicates the pixels into a new object that its
 * receiver must release().
 */
#include "frame_buffer.h"

#include <korsurtc/control.h>

#include "changes.h"
#include "knobs.h"

namespace korsurtc {

namespace {
const int kMaxSide = 8192;
}  // namespace

std::shared_ptr<FrameBuffer> FrameBuffer::make(int width, int height, const int stride[3]) {
  if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) return nullptr;
  auto buffer = std::make_shared<FrameBuffer>();
  buffer->width = width;
  buffer->height = height;
  for (int p = 0; p < 3; ++p) {
    const int rowBytes = planeWidth(width, p);
    // For width 5, packed rows are 5, 2 and 2 bytes.
    const int rowStride = stride[p] == 0 ? rowBytes : stride[p];
    // The upper bound keeps a plane within 32768 * 8192 = 268435456 bytes, which still fits the
    // int that allocatedSize() returns.
    if (rowStride < rowBytes || rowStride > 4 * kMaxSide) return nullptr;
    buffer->stride[p] = rowStride;
    const size_t bytes =
        static_cast<size_t>(rowStride) * static_cast<size_t>(planeHeight(height, p));
    // At least one byte, so buffer() of an empty chroma plane (height 1) is still a valid address.
    buffer->plane[p].assign(bytes == 0 ? 1 : bytes, KORSURTC_PAD_BYTE);
  }
  return buffer;
}

std::shared_ptr<FrameBuffer> FrameBuffer::makePadded(int width, int height, const int pad[3]) {
  int stride[3];
  for (int p = 0; p < 3; ++p) {
    if (pad[p] < 0) return nullptr;
    stride[p] = planeWidth(width, p) + pad[p];
    // make() would take 0 as packed and report a stride of 0; with 1, each chroma row is a single
    // pad byte.
    if (stride[p] == 0) stride[p] = 1;  // width 1: chroma rows have no sample
  }
  return make(width, height, stride);
}

I420Frame::I420Frame(std::shared_ptr<const FrameBuffer> pixels, bool isCopy)
    : pixels_(std::move(pixels)), isCopy_(isCopy) {
  countUp(Counter::kFrames);
  if (isCopy_) countUp(Counter::kCopies);
}

I420Frame::~I420Frame() {
  if (isCopy_) countDown(Counter::kCopies);
  countDown(Counter::kFrames);
}

// Valid only for a frame created with new, as copyFrame() does; a frame on the stack must not be
// released.
void I420Frame::release() { delete this; }

unsigned char* I420Frame::buffer(int plane) {
  if (plane < 0 || plane > 2) return nullptr;
  // The renderer gets the address the interface asks for; it reads, it does not write.
  return const_cast<unsigned char*>(pixels_->plane[plane].data());
}

int I420Frame::copyFrame(IVideoFrame** out) {
  int forced;
  // A forced status is taken before the null check, so it is used up and returned even when `out`
  // is null.
  if (Knobs::get().takeStatus("copyFrame", &forced)) {
    if (out != nullptr) *out = nullptr;
    return forced;
  }
  if (out == nullptr) return KORSURTC_ERR_INVALID_ARGUMENT;
  auto copy = std::make_shared<FrameBuffer>(*pixels_);  // own pixels: an independent copy
  *out = new I420Frame(std::move(copy), true);
  return KORSURTC_OK;
}

int I420Frame::allocatedSize(int plane) {
  if (plane < 0 || plane > 2) return 0;
  return static_cast<int>(pixels_->plane[plane].size());
}

int64_t I420Frame::timestampMs() { return pixels_->timestampMs; }

int I420Frame::stride(int plane) {
  if (plane < 0 || plane > 2) return 0;
  return pixels_->stride[plane];
}

int I420Frame::width() { return pixels_->width; }

int I420Frame::height() { return pixels_->height; }

}  // namespace korsurtc
