#include "os/leaked_processes.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace kiv::harness::detail {
namespace {

// How long the killed processes get to end before the search stops
// waiting for them; SIGKILL ends a process at once unless the kernel holds
// it.
constexpr std::chrono::seconds end_allowance{2};
// Rounds of killing: a process forked between a search and its kill is
// the child of a killed one, and comes back to this process.
constexpr int rounds = 8;

struct ProcessEntry {
  pid_t pid = 0;
  pid_t parent = 0;
  pid_t group = 0;
  char state = '?';
  std::string name;
};

std::optional<pid_t> pid_of(const char* text) {
  pid_t pid = 0;
  if (*text == '\0') return std::nullopt;
  for (; *text != '\0'; ++text) {
    if (*text < '0' || *text > '9' || pid > 100'000'000) return std::nullopt;
    pid = pid * 10 + (*text - '0');
  }
  return pid;
}

// /proc/PID/stat: "PID (NAME) STATE PPID PGRP ...", where NAME may hold
// anything, parentheses too: it ends at the last ')'.
std::optional<ProcessEntry> read_entry(pid_t pid) {
  const std::string path = "/proc/" + std::to_string(pid) + "/stat";
  const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return std::nullopt;
  char buffer[512];
  ssize_t got = 0;
  while ((got = read(descriptor, buffer, sizeof buffer - 1)) < 0 && errno == EINTR) {
  }
  close(descriptor);
  if (got <= 0) return std::nullopt;
  const std::string_view text(buffer, static_cast<std::size_t>(got));
  const std::size_t open_at = text.find('(');
  const std::size_t close_at = text.rfind(')');
  if (open_at == std::string_view::npos || close_at == std::string_view::npos ||
      close_at < open_at) {
    return std::nullopt;
  }
  ProcessEntry entry;
  entry.pid = pid;
  entry.name = std::string(text.substr(open_at + 1, close_at - open_at - 1));
  std::string rest(text.substr(close_at + 1));
  long parent = 0;
  long group = 0;
  char state = '?';
  if (std::sscanf(rest.c_str(), " %c %ld %ld", &state, &parent, &group) != 3) return std::nullopt;
  entry.state = state;
  entry.parent = static_cast<pid_t>(parent);
  entry.group = static_cast<pid_t>(group);
  return entry;
}

std::vector<ProcessEntry> every_process() {
  std::vector<ProcessEntry> entries;
  DIR* directory = opendir("/proc");
  if (directory == nullptr) return entries;
  while (const dirent* item = readdir(directory)) {
    if (const auto pid = pid_of(item->d_name)) {
      if (auto entry = read_entry(*pid)) entries.push_back(std::move(*entry));
    }
  }
  closedir(directory);
  return entries;
}

// This process's descendants and the other members of its group, still
// running (a zombie has ended: its parent reaps it, or this process once
// the parent is killed).
std::vector<ProcessEntry> left_running() {
  const pid_t self = getpid();
  const pid_t group = getpgrp();
  std::vector<ProcessEntry> entries = every_process();
  std::unordered_map<pid_t, std::vector<std::size_t>> children;
  for (std::size_t i = 0; i < entries.size(); ++i) children[entries[i].parent].push_back(i);
  std::unordered_set<pid_t> found;
  std::vector<pid_t> pending{self};
  while (!pending.empty()) {
    const pid_t parent = pending.back();
    pending.pop_back();
    const auto it = children.find(parent);
    if (it == children.end()) continue;
    for (const std::size_t i : it->second) {
      if (found.insert(entries[i].pid).second) pending.push_back(entries[i].pid);
    }
  }
  std::vector<ProcessEntry> left;
  for (ProcessEntry& entry : entries) {
    if (entry.pid == self || entry.state == 'Z' || entry.state == 'X') continue;
    if (found.count(entry.pid) != 0 || entry.group == group) left.push_back(std::move(entry));
  }
  return left;
}

// Reaps the ended children; true when one is still running.
bool child_running() {
  for (;;) {
    const pid_t child = waitpid(-1, nullptr, WNOHANG);
    if (child > 0) continue;
    if (child < 0 && errno == EINTR) continue;
    return child == 0;
  }
}

void reap_until(std::chrono::steady_clock::time_point deadline) {
  while (child_running() && std::chrono::steady_clock::now() < deadline) {
    const timespec pause{0, 1'000'000};
    nanosleep(&pause, nullptr);
  }
}

}  // namespace

void become_subreaper() {
  prctl(PR_SET_CHILD_SUBREAPER, 1);
}

std::vector<LeakedProcess> end_leaked_processes() {
  std::vector<LeakedProcess> leaked;
  if (!child_running()) return leaked;  // the one system call of a case that left nothing
  const auto deadline = std::chrono::steady_clock::now() + end_allowance;
  std::unordered_set<pid_t> seen;
  for (int round = 0; round < rounds; ++round) {
    std::vector<ProcessEntry> left = left_running();
    bool killed = false;
    for (ProcessEntry& entry : left) {
      if (::kill(entry.pid, SIGKILL) != 0) continue;
      killed = true;
      if (seen.insert(entry.pid).second) leaked.push_back({entry.pid, std::move(entry.name)});
    }
    reap_until(deadline);
    if (!killed || !child_running()) break;
  }
  std::sort(leaked.begin(), leaked.end(),
            [](const LeakedProcess& a, const LeakedProcess& b) { return a.pid < b.pid; });
  return leaked;
}

std::string encode_leaked_processes(const std::vector<LeakedProcess>& processes) {
  std::string text;
  for (const LeakedProcess& process : processes) {
    text += std::to_string(process.pid) + ":" + std::to_string(process.name.size()) + ":" +
            process.name;
  }
  return text;
}

std::vector<LeakedProcess> decode_leaked_processes(std::string_view text) {
  std::vector<LeakedProcess> processes;
  const auto number = [&text]() -> std::optional<std::size_t> {
    const std::size_t colon = text.find(':');
    if (colon == 0 || colon == std::string_view::npos || colon > 10) return std::nullopt;
    std::size_t value = 0;
    for (const char digit : text.substr(0, colon)) {
      if (digit < '0' || digit > '9') return std::nullopt;
      value = value * 10 + static_cast<std::size_t>(digit - '0');
    }
    text.remove_prefix(colon + 1);
    return value;
  };
  while (!text.empty()) {
    const auto pid = number();
    const auto size = pid ? number() : std::nullopt;
    if (!size || *size > text.size()) break;
    processes.push_back({static_cast<pid_t>(*pid), std::string(text.substr(0, *size))});
    text.remove_prefix(*size);
  }
  return processes;
}

}  // namespace kiv::harness::detail
