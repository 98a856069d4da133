// Thread mode runs the cases in the test process itself, so a process a
// case starts inherits the program's standard output and error. When they
// are a pipe or a socket (`program | cat`), one the case left running
// would keep the reader waiting long after the run. While a StreamHolders
// watches, the process is the subreaper of what its cases start (so that a
// daemonised one stays its descendant), and at the run's end the
// descendants started since that still hold either stream are killed.
// Where neither stream is a pipe or a socket nothing waits on them, and it
// does nothing.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <vector>

#include "os/leaked_processes.h"

namespace kiv::harness::detail {

class StreamHolders {
 public:
  StreamHolders();
  // Gives the subreaper role back, if it took it.
  ~StreamHolders();
  StreamHolders(const StreamHolders&) = delete;
  StreamHolders& operator=(const StreamHolders&) = delete;

  // Kills (SIGKILL) the holders, and reaps those that are children;
  // returns them by pid. One system call when the process has no child.
  std::vector<LeakedProcess> end();

 private:
  struct Stream {
    dev_t device = 0;
    ino_t inode = 0;
  };
  bool holds_a_stream(pid_t pid) const;

  std::vector<Stream> streams_;
  std::uint64_t since_ = 0;  // ticks since boot, when it began to watch
  bool made_subreaper_ = false;
};

}  // namespace kiv::harness::detail
