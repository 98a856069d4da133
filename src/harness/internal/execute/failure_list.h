// A case's failures as one text, to pass them from a case's process to the
// scheduler: each failure is "LOCATION_SIZE MESSAGE_SIZE\n", then its
// location and its message, so that any bytes in them read back as they
// were.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "kiv/harness/listener.h"

namespace kiv::harness::detail {

// At most `limit` bytes (at least 256): the failures that fit whole, then,
// when some do not, one that says how many were left out.
std::string encoded_failures(const std::vector<CaseFailure>& failures, std::size_t limit);

// The failures `text` holds; a text that is not one of encoded_failures
// gives those before the fault and one that says so.
std::vector<CaseFailure> decoded_failures(std::string_view text);

}  // namespace kiv::harness::detail
