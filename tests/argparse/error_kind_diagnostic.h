// How failure reports show a parse error's kind: by its name, such as
// BadValue. Found by argument-dependent lookup, so it lives beside the type.
#pragma once

#include <string>

#include "kiv/argparse/parse_error.h"

namespace kiv::argparse {

inline void append_diagnostic(std::string& out, ParseErrorKind kind) {
  out += kind_name(kind);
}

}  // namespace kiv::argparse
