// The listeners that add_listener registered, in their order. The list is
// never destroyed, so that it stays reachable until the process ends.
#pragma once

#include <vector>

#include "kiv/harness/listener.h"

namespace kiv::harness::detail {

const std::vector<Listener*>& registered_listeners();

}  // namespace kiv::harness::detail
