// The memory a process mode shares with a case's process to collect its
// results, for the test programs whose cases overwrite it: the large
// shared anonymous mappings (the capture file is not mapped; the case
// queue is one page). Thread mode has none.
#pragma once

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

inline std::vector<std::pair<char*, std::size_t>> results_areas() {
  std::vector<std::pair<char*, std::size_t>> areas;
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    std::istringstream fields(line);
    std::string range, permissions, offset, device, inode, path;
    fields >> range >> permissions >> offset >> device >> inode;
    std::getline(fields >> std::ws, path);
    if (permissions != "rw-s" || path.rfind("/dev/zero", 0) != 0) continue;
    const std::size_t dash = range.find('-');
    const std::uintptr_t begin = std::stoull(range.substr(0, dash), nullptr, 16);
    const std::uintptr_t end = std::stoull(range.substr(dash + 1), nullptr, 16);
    if (end - begin >= (std::size_t{16} << 20)) {
      areas.emplace_back(reinterpret_cast<char*>(begin), end - begin);
    }
  }
  return areas;
}
