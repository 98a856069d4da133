// Reading environment variables, replaceable in the harness's own tests.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kiv::harness::detail {

using Environment = std::function<std::optional<std::string>(std::string_view name)>;

Environment process_environment();

}  // namespace kiv::harness::detail
