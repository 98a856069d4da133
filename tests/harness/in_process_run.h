// Runs a registry through the harness inside the test process, with a fixed
// clock (every duration is zero) and a given environment, and keeps what
// it prints.
#pragma once

#include <chrono>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "report/sink.h"
#include "run/run_context.h"

namespace harness_test {

struct RunOutput {
  int status = -1;
  std::string out;
  std::string err;
};

inline std::chrono::steady_clock::time_point fixed_now() {
  return {};
}

inline kiv::harness::detail::Environment environment_of(
    std::map<std::string, std::string> variables) {
  return [variables = std::move(variables)](std::string_view name) -> std::optional<std::string> {
    const auto found = variables.find(std::string(name));
    if (found == variables.end()) return std::nullopt;
    return found->second;
  };
}

// `args` without the program path, which is "selftest".
inline RunOutput run_in_process(std::span<const kiv::harness::TestCase> registry,
                                std::vector<std::string_view> args,
                                std::map<std::string, std::string> env = {}) {
  kiv::harness::detail::StringSink out;
  kiv::harness::detail::StringSink err;
  kiv::harness::detail::RunContext context;
  context.args = {"selftest"};
  context.args.insert(context.args.end(), args.begin(), args.end());
  context.environment = environment_of(std::move(env));
  context.out = &out;
  context.err = &err;
  context.clock = &fixed_now;
  RunOutput result;
  result.status = kiv::harness::detail::run_with(context, registry);
  result.out = std::move(out.text);
  result.err = std::move(err.text);
  return result;
}

}  // namespace harness_test
