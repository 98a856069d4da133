// std::cout, std::cerr and std::clog, once the program has them. A program
// that includes <iostream> in any of its files sets them up before main;
// the harness itself never does. So a program that writes nothing through
// them does not pay for setting them up and their locale at start (about
// 40 us for a static program), and has nothing in them for the harness to
// capture or flush.
#pragma once

#include <iosfwd>

namespace kiv::harness::detail {

struct StandardStreams {
  std::ostream& out;
  std::ostream& err;
  std::ostream& log;
};

// None while the program has not set up the standard streams.
const StandardStreams* standard_streams();

}  // namespace kiv::harness::detail
