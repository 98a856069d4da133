#include "os/leaked_processes.h"

#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <unordered_set>

#include <optional>

#include "os/process_table.h"

namespace kiv::harness::detail {
namespace {

// How long the killed processes get to end before the search stops
// waiting for them; SIGKILL ends a process at once unless the kernel holds
// it.
constexpr std::chrono::seconds end_allowance{2};
// Rounds of killing: a process forked between a search and its kill is
// the child of a killed one, and comes back to this process.
constexpr int rounds = 8;

struct SparedProcess {
  pid_t pid = 0;
  std::uint64_t started = 0;  // so that a reused pid is not spared
};

struct LeakSearch {
  bool on = false;
  std::vector<SparedProcess> spared;
};

// Only the child of a process mode writes it, on the thread of its cases.
LeakSearch& search() {
  static LeakSearch* const state = new LeakSearch;  // never destroyed
  return *state;
}

// The spared processes among `entries`, and their descendants.
std::unordered_set<pid_t> spared_among(const std::vector<ProcessEntry>& entries) {
  std::unordered_set<pid_t> spared;
  for (const SparedProcess& kept : search().spared) {
    const bool same = std::any_of(entries.begin(), entries.end(), [&](const ProcessEntry& entry) {
      return entry.pid == kept.pid && entry.started == kept.started;
    });
    if (!same) continue;
    spared.insert(kept.pid);
    for (const pid_t below : descendants_of(kept.pid, entries)) spared.insert(below);
  }
  return spared;
}

// This process's descendants and the other members of its group, still
// running (a zombie has ended: its parent reaps it, or this process once
// the parent is killed), but the spared.
std::vector<ProcessEntry> left_running(const std::vector<ProcessEntry>& entries) {
  const pid_t self = getpid();
  const pid_t group = getpgrp();
  const std::vector<pid_t> below = descendants_of(self, entries);
  const std::unordered_set<pid_t> descendants(below.begin(), below.end());
  const std::unordered_set<pid_t> spared = spared_among(entries);
  std::vector<ProcessEntry> left;
  for (const ProcessEntry& entry : entries) {
    if (entry.pid == self || !entry.running() || spared.count(entry.pid) != 0) continue;
    if (descendants.count(entry.pid) != 0 || entry.group == group) left.push_back(entry);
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

// Whether a killed process has ended: reaped here when it is a child,
// else gone from /proc or a zombie that waits for its parent.
bool has_ended(pid_t pid) {
  const pid_t got = waitpid(pid, nullptr, WNOHANG);
  if (got == pid) return true;
  if (got == 0) return false;
  const std::optional<ProcessEntry> entry = process_entry(pid);
  return !entry || !entry->running();
}

void wait_for_end(const std::vector<pid_t>& killed,
                  std::chrono::steady_clock::time_point deadline) {
  for (const pid_t pid : killed) {
    while (!has_ended(pid) && std::chrono::steady_clock::now() < deadline) {
      const timespec pause{0, 1'000'000};
      nanosleep(&pause, nullptr);
    }
  }
}

}  // namespace

void become_subreaper() {
  prctl(PR_SET_CHILD_SUBREAPER, 1);
  search().on = true;
}

void spare_running_processes() {
  if (!search().on || !child_running()) return;
  const std::vector<ProcessEntry> entries = every_process();
  for (const ProcessEntry& entry : left_running(entries)) {
    search().spared.push_back({entry.pid, entry.started});
  }
}

std::vector<LeakedProcess> end_leaked_processes() {
  std::vector<LeakedProcess> leaked;
  // The one system call of a case that left nothing.
  if (!search().on || !child_running()) return leaked;
  const auto deadline = std::chrono::steady_clock::now() + end_allowance;
  std::unordered_set<pid_t> seen;
  for (int round = 0; round < rounds; ++round) {
    std::vector<ProcessEntry> left = left_running(every_process());
    std::vector<pid_t> killed;
    for (ProcessEntry& entry : left) {
      if (::kill(entry.pid, SIGKILL) != 0) continue;
      killed.push_back(entry.pid);
      if (seen.insert(entry.pid).second) leaked.push_back({entry.pid, std::move(entry.name)});
    }
    wait_for_end(killed, deadline);
    // Reaps the killed descendants that came back to this process.
    if (killed.empty() || !child_running()) break;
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
