// A type whose only printed form is an operator<< declared on <iosfwd>.
#pragma once

#include <iosfwd>
#include <string>

namespace lone {

struct Meters {
  int value = 0;
  bool operator==(const Meters&) const = default;
};

std::ostream& operator<<(std::ostream& stream, const Meters& meters);

// kiv::harness::diagnostic(value), computed in a file without <ostream>.
std::string shown(const Meters& value);

}  // namespace lone
