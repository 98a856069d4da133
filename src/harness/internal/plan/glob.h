// The globs of filter expressions: `*` (any run of bytes, `:` and `/`
// among them), `?` (any one byte), classes `[abc]`, `[a-z]`, `[!a-z]` or
// `[^a-z]` (a `]` first in a class is one of its bytes), and a backslash
// before any byte for the byte itself. A glob matches a whole text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "authoring/pattern_bytes.h"

namespace kiv::harness::detail {

class Glob {
 public:
  struct Error {
    std::size_t offset = 0;  // where in the glob
    std::string message;
  };

  static std::variant<Glob, Error> compile(std::string_view source);

  // At most the glob's length times the text's steps: a `*` that fails is
  // tried again only from the last `*` before it.
  bool matches(std::string_view text) const;

 private:
  struct Token {
    enum class Kind : std::uint8_t { byte, any, in_class, star };
    Kind kind = Kind::byte;
    unsigned char byte = 0;
    std::uint32_t set = 0;  // in_class: its index in classes_
  };

  Glob() = default;
  bool one(const Token& token, unsigned char byte) const;

  std::vector<Token> tokens_;
  std::vector<ByteSet> classes_;
};

}  // namespace kiv::harness::detail
