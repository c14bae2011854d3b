// Text for a file descriptor (stdout), written by a thread of its own, so that an output that is
// not read (`serve | less` not scrolled, a pipe nobody drains) holds up none of the threads that
// print: the main loop, the network thread, engine threads. While the writer is stuck, text
// beyond 1 MiB is dropped and counted; a line says how many once it moves again.
//
// Threads: Write from any thread; the writer thread only writes.
#ifndef WFHOST_OUTPUT_WRITER_H_
#define WFHOST_OUTPUT_WRITER_H_

#include <memory>
#include <string>

namespace wfhost {

class OutputWriter {
 public:
  explicit OutputWriter(int fd);
  // Waits up to a second for what is queued; a writer still stuck after that is left behind (it
  // holds its own share of the state), so the process can end.
  ~OutputWriter();
  OutputWriter(const OutputWriter&) = delete;
  OutputWriter& operator=(const OutputWriter&) = delete;

  // Queues the text as it is (the caller adds line ends); never waits for the reader.
  void Write(std::string text);

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace wfhost

#endif  // WFHOST_OUTPUT_WRITER_H_
