// tally: a small program of its own on the kiv argument parser. It adds
// numbers (`tally sum 1 2 3`) or counts words (`tally count a b a --unique`).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "kiv/argparse.h"

namespace tally {

struct Sum {
  std::vector<std::uint64_t> numbers;
};

struct Count {
  std::vector<std::string> words;
  bool unique = false;
};

using Request = std::variant<Sum, Count>;

// Parses a command line (program name first) into a request, or the
// parser's error: help and version requests included.
kiv::argparse::Result<Request> parse(std::span<const std::string_view> argv);

// The line the request prints, without its newline.
std::string answer(const Request& request);

}  // namespace tally
