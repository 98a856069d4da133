/*
 * Parses a process's stat line into an entry, and works on a list of such entries as one snapshot.
 * The listing passes each numeric name in /proc to the parser, and the search for descendants
 * follows the parent links in that list without reading /proc again. Entries are read one after
 * another, so they may not describe the same instant.
 */
#include "os/process_table.h"

#include <dirent.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace kiv::harness::detail {
namespace {

std::optional<pid_t> pid_of(const char* text) {
  pid_t pid = 0;
  if (*text == '\0') return std::nullopt;
  for (; *text != '\0'; ++text) {
    // Checked before the digit is added: at most 100,000,000 goes on, which gives at most
    // 1,000,000,009 and still fits pid_t.
    if (*text < '0' || *text > '9' || pid > 100'000'000) return std::nullopt;
    pid = pid * 10 + (*text - '0');
  }
  return pid;
}

}  // namespace

// /proc/PID/stat: "PID (NAME) STATE PPID PGRP ...", where NAME may hold
// anything, parentheses too: it ends at the last ')'.
std::optional<ProcessEntry> process_entry(pid_t pid) {
  const std::string path = "/proc/" + std::to_string(pid) + "/stat";
  const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return std::nullopt;
  char buffer[1024];
  ssize_t got = 0;
  while ((got = read(descriptor, buffer, sizeof buffer - 1)) < 0 && errno == EINTR) {
  }
  close(descriptor);
  if (got <= 0) return std::nullopt;
  const std::string_view text(buffer, static_cast<std::size_t>(got));
  const std::size_t open_at = text.find('(');
  // For "12 (a) b) S 1 12" the first '(' and the last ')' give the name "a) b".
  const std::size_t close_at = text.rfind(')');
  if (open_at == std::string_view::npos || close_at == std::string_view::npos ||
      close_at < open_at) {
    return std::nullopt;
  }
  ProcessEntry entry;
  entry.pid = pid;
  entry.name = std::string(text.substr(open_at + 1, close_at - open_at - 1));
  // Copied because sscanf needs a terminating null, which the view into the buffer lacks.
  const std::string rest(text.substr(close_at + 1));
  long parent = 0;
  long group = 0;
  unsigned long long started = 0;
  // The state, the parent, the group, then 16 fields to the start time.
  if (std::sscanf(rest.c_str(),
                  " %c %ld %ld %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s "
                  "%llu",
                  &entry.state, &parent, &group, &started) != 4) {
    return std::nullopt;
  }
  entry.parent = static_cast<pid_t>(parent);
  entry.group = static_cast<pid_t>(group);
  entry.started = started;
  return entry;
}

std::vector<ProcessEntry> every_process() {
  std::vector<ProcessEntry> entries;
  DIR* directory = opendir("/proc");
  // An unreadable /proc gives an empty list, which a caller cannot tell from no processes.
  if (directory == nullptr) return entries;
  while (const dirent* item = readdir(directory)) {
    if (const auto pid = pid_of(item->d_name)) {
      if (auto entry = process_entry(*pid)) entries.push_back(std::move(*entry));
    }
  }
  closedir(directory);
  return entries;
}

std::vector<pid_t> descendants_of(pid_t root, const std::vector<ProcessEntry>& entries) {
  std::unordered_map<pid_t, std::vector<pid_t>> children;
  for (const ProcessEntry& entry : entries) children[entry.parent].push_back(entry.pid);
  std::unordered_set<pid_t> found;
  std::vector<pid_t> descendants;
  std::vector<pid_t> pending{root};
  while (!pending.empty()) {
    const pid_t parent = pending.back();
    pending.pop_back();
    const auto it = children.find(parent);
    if (it == children.end()) continue;
    for (const pid_t child : it->second) {
      // Entries read at different moments can link in a loop when a pid is reused; taking each pid
      // once ends the walk, and root is never its own descendant.
      if (child == root || !found.insert(child).second) continue;
      descendants.push_back(child);
      pending.push_back(child);
    }
  }
  return descendants;
}

std::uint64_t ticks_since_boot() {
  timespec now{};
  clock_gettime(CLOCK_BOOTTIME, &now);
  const auto hertz = static_cast<std::uint64_t>(sysconf(_SC_CLK_TCK));
  // Seconds and nanoseconds are scaled apart to keep the fraction: at 100 ticks a second, 5.25 s
  // is 500 + 25 = 525.
  return static_cast<std::uint64_t>(now.tv_sec) * hertz +
         static_cast<std::uint64_t>(now.tv_nsec) * hertz / 1'000'000'000;
}

}  // namespace kiv::harness::detail
