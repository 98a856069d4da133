// A file that shows a value through an operator<< declared on <iosfwd>
// alone: the header that prints values must need no <ostream> of its own,
// and the operator is defined in diagnostic_test.cpp, which has it.
#include "kiv/harness/diagnostic.h"

#if defined(__GLIBCXX__) && defined(_GLIBCXX_OSTREAM)
#error "kiv/harness/diagnostic.h includes <ostream>"
#endif

#include <string>

#include "streamed_without_ostream.h"

std::string lone::shown(const Meters& value) {
  return kiv::harness::diagnostic(value);
}
