/*
 * Words logfile failures as io errors; the backtick goes to the escaper because backticks enclose
 * the path.
 */
#include "config/harness_error.h"

#include "kiv/text/quote.h"

namespace kiv::harness::detail {

HarnessError HarnessError::logfile(std::string_view doing, std::string_view path,
                                   const std::string& description) {
  return {Kind::io, "io error when " + std::string(doing) + " the logfile `" +
                        text::escaped(path, '`') + "`: " + description};
}

}  // namespace kiv::harness::detail
