/*
 * Compiles a glob into tokens, one for each byte, wildcard or class, and matches a text against
 * them without recursion. Classes become byte sets in a table of their own, which tokens refer to
 * by index. Matching goes back only to the last star it passed, so a failed attempt costs no
 * deeper search.
 */
#include "plan/glob.h"

namespace kiv::harness::detail {
namespace {

// The byte at `at` of a class, a backslash taking the next one as it is;
// false at the end of the glob.
bool class_byte(std::string_view source, std::size_t& at, unsigned char& byte) {
  if (at < source.size() && source[at] == '\\') ++at;
  if (at >= source.size()) return false;
  byte = static_cast<unsigned char>(source[at++]);
  return true;
}

}  // namespace

std::variant<Glob, Glob::Error> Glob::compile(std::string_view source) {
  Glob glob;
  std::size_t at = 0;
  while (at < source.size()) {
    const char c = source[at];
    if (c == '*') {
      // Stars side by side match what one does.
      if (glob.tokens_.empty() || glob.tokens_.back().kind != Token::Kind::star) {
        glob.tokens_.push_back({Token::Kind::star});
      }
      ++at;
    } else if (c == '?') {
      glob.tokens_.push_back({Token::Kind::any});
      ++at;
    } else if (c == '\\') {
      // The offset is that of the lone backslash, counted from the glob's start.
      if (at + 1 == source.size()) return Error{at, "a `\\` ends the glob with nothing to escape"};
      glob.tokens_.push_back({Token::Kind::byte, static_cast<unsigned char>(source[at + 1])});
      at += 2;
    } else if (c == '[') {
      const std::size_t start = at++;
      const bool negated = at < source.size() && (source[at] == '!' || source[at] == '^');
      if (negated) ++at;
      ByteSet set{};
      bool first = true;
      bool closed = false;
      while (at < source.size()) {
        // A `]` right after `[` or `[!` is a member, so `[]a]` holds `]` and `a`, and `[]` is
        // unclosed.
        if (source[at] == ']' && !first) {
          closed = true;
          ++at;
          break;
        }
        first = false;
        unsigned char low = 0;
        // Leaving the loop here keeps `closed` false, so a class cut off after a backslash is
        // reported as unclosed.
        if (!class_byte(source, at, low)) break;
        unsigned char high = low;
        // A `-` just before the closing `]` is a plain member: `[a-]` holds `a` and `-`.
        if (at + 1 < source.size() && source[at] == '-' && source[at + 1] != ']') {
          ++at;
          if (!class_byte(source, at, high)) break;
          if (high < low) return Error{start, "a range of the class `[` here runs backwards"};
        }
        add_range(set, low, high);
      }
      if (!closed) return Error{start, "the class `[` here has no closing `]`"};
      if (negated) invert(set);
      glob.tokens_.push_back(
          {Token::Kind::in_class, 0, static_cast<std::uint32_t>(glob.classes_.size())});
      glob.classes_.push_back(set);
    } else {
      glob.tokens_.push_back({Token::Kind::byte, static_cast<unsigned char>(c)});
      ++at;
    }
  }
  return glob;
}

bool Glob::one(const Token& token, unsigned char byte) const {
  switch (token.kind) {
    case Token::Kind::byte:
      return token.byte == byte;
    case Token::Kind::any:
      return true;
    case Token::Kind::in_class:
      return has_byte(classes_[token.set].data(), byte);
    case Token::Kind::star:
      // matches() handles stars itself before it asks about a single byte.
      break;
  }
  return false;
}

// With `*ab` on `aab`, the star first takes nothing, `a` matches and `b` fails on the second `a`.
// The star then takes one byte and `ab` matches the rest.
bool Glob::matches(std::string_view text) const {
  constexpr std::size_t none = static_cast<std::size_t>(-1);
  std::size_t token = 0;
  std::size_t at = 0;
  std::size_t star = none;  // the last `*` passed, and where its run ends now
  std::size_t star_end = 0;
  while (at < text.size()) {
    if (token < tokens_.size() && tokens_[token].kind == Token::Kind::star) {
      star = token++;
      star_end = at;
    } else if (token < tokens_.size() &&
               one(tokens_[token], static_cast<unsigned char>(text[at]))) {
      ++token;
      ++at;
    } else if (star != none) {
      // The last `*` takes one byte more; the tokens after it start again.
      token = star + 1;
      at = ++star_end;
    } else {
      return false;
    }
  }
  while (token < tokens_.size() && tokens_[token].kind == Token::Kind::star) ++token;
  // The text is used up, so only trailing stars, which can match nothing, may have been left over.
  return token == tokens_.size();
}

}  // namespace kiv::harness::detail
