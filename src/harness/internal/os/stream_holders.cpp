#include "os/stream_holders.h"

#include <dirent.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <string>

#include "os/process_table.h"

namespace kiv::harness::detail {
namespace {

// How long the killed children get to end: SIGKILL ends a process at once
// unless the kernel holds it.
constexpr std::chrono::seconds end_allowance{2};

bool any_child() {
  siginfo_t info{};
  return waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) == 0;
}

}  // namespace

StreamHolders::StreamHolders() {
  for (const int descriptor : {STDOUT_FILENO, STDERR_FILENO}) {
    struct stat info {};
    if (fstat(descriptor, &info) != 0 || !(S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode))) {
      continue;
    }
    streams_.push_back({info.st_dev, info.st_ino});
  }
  if (streams_.empty()) return;
  int subreaper = 0;
  if (prctl(PR_GET_CHILD_SUBREAPER, &subreaper) == 0 && subreaper == 0) {
    made_subreaper_ = prctl(PR_SET_CHILD_SUBREAPER, 1) == 0;
  }
  since_ = ticks_since_boot();
}

StreamHolders::~StreamHolders() {
  if (made_subreaper_) prctl(PR_SET_CHILD_SUBREAPER, 0);
}

bool StreamHolders::holds_a_stream(pid_t pid) const {
  const std::string folder = "/proc/" + std::to_string(pid) + "/fd";
  DIR* directory = opendir(folder.c_str());
  if (directory == nullptr) return false;
  bool holds = false;
  while (const dirent* item = readdir(directory)) {
    if (item->d_name[0] == '.') continue;
    struct stat info {};
    if (fstatat(dirfd(directory), item->d_name, &info, 0) != 0) continue;
    holds = std::any_of(streams_.begin(), streams_.end(), [&](const Stream& stream) {
      return stream.device == info.st_dev && stream.inode == info.st_ino;
    });
    if (holds) break;
  }
  closedir(directory);
  return holds;
}

std::vector<LeakedProcess> StreamHolders::end() {
  std::vector<LeakedProcess> ended;
  if (streams_.empty() || !any_child()) return ended;
  const pid_t self = getpid();
  const std::vector<ProcessEntry> entries = every_process();
  const std::vector<pid_t> below = descendants_of(self, entries);
  std::vector<pid_t> children;
  for (const ProcessEntry& entry : entries) {
    // Started before the run: the program's own, not a case's.
    if (!entry.running() || entry.started < since_ ||
        std::find(below.begin(), below.end(), entry.pid) == below.end() ||
        !holds_a_stream(entry.pid) || ::kill(entry.pid, SIGKILL) != 0) {
      continue;
    }
    ended.push_back({entry.pid, entry.name});
    if (entry.parent == self) children.push_back(entry.pid);
  }
  const auto deadline = std::chrono::steady_clock::now() + end_allowance;
  for (const pid_t child : children) {
    while (waitpid(child, nullptr, WNOHANG) == 0 && std::chrono::steady_clock::now() < deadline) {
      const timespec pause{0, 1'000'000};
      nanosleep(&pause, nullptr);
    }
  }
  std::sort(ended.begin(), ended.end(),
            [](const LeakedProcess& a, const LeakedProcess& b) { return a.pid < b.pid; });
  return ended;
}

}  // namespace kiv::harness::detail
