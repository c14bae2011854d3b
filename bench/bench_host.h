// The headless host with the plain test module (tests/support/plain_module.h: plain
// pp::Instance objects), one instance made. Main thread: the thread that constructs it.
#ifndef WF_BENCH_BENCH_HOST_H_
#define WF_BENCH_BENCH_HOST_H_

#include <memory>

#include "wfhost/host.h"

namespace pp {
class Instance;
}

namespace wf_bench {

class BenchHost {
 public:
  BenchHost();  // aborts the benchmark program if the module does not load
  ~BenchHost();

  wfhost::Host& host() { return *host_; }
  PP_Instance instance() const { return instance_; }
  pp::Instance* instanceObject() const;
  // Waits until GL has finished everything queued on the instance's bound context, so that
  // a frame's cost includes its rasterization.
  void Finish();

 private:
  std::unique_ptr<wfhost::Host> host_;
  PP_Instance instance_ = 0;
};

// A pixel of the test pattern, not the black around it.
inline bool Lit(const wfhost::Rgba& pixel) { return pixel.r + pixel.g + pixel.b > 30; }

// Frame sizes in the benchmarks' argument lists.
struct FrameSize {
  int width;
  int height;
};

}  // namespace wf_bench

#endif  // WF_BENCH_BENCH_HOST_H_
