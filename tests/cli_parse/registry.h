// The test registry: the cases of the kiv grammar, sorted by name.
#pragma once

#include <span>

#include "kiv/harness/test_case.h"

namespace cli_parse {

std::span<const kiv::harness::TestCase> registry();

}  // namespace cli_parse
