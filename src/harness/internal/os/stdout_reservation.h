// A report that is a document (JSON events, a JUnit file) on standard
// output must not have what cases print mixed into it. While a
// StdoutReservation is in force the harness writes the document to its own
// copy of descriptor 1, and descriptor 1 itself (C stdio, std::cout,
// write(1, ...), the programs cases start) goes to standard error.
#pragma once

#include <cstdio>

namespace kiv::harness::detail {

class StdoutReservation {
 public:
  StdoutReservation() = default;
  // Puts descriptor 1 back and flushes what is pending on both sides.
  ~StdoutReservation();
  StdoutReservation(const StdoutReservation&) = delete;
  StdoutReservation& operator=(const StdoutReservation&) = delete;

  // The stream for the document from now on; nullptr (and nothing changed)
  // when the descriptors cannot be had.
  std::FILE* reserve();

 private:
  std::FILE* document_ = nullptr;
};

}  // namespace kiv::harness::detail
