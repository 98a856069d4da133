// Where the harness's console text goes: a standard stream, a file, or a
// string in the harness's own tests.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace kiv::harness::detail {

class Sink {
 public:
  virtual ~Sink() = default;
  // Writes all of `bytes` and flushes; returns 0 or the errno of the failure.
  virtual int write(std::string_view bytes) = 0;
};

// Writes through C stdio, so that text a case prints with capture off lands
// in order with the harness's own lines.
class StdioSink final : public Sink {
 public:
  // `broken_errno`: fail every write with it (standard output found closed).
  explicit StdioSink(std::FILE* file, int broken_errno = 0) : file_(file), broken_(broken_errno) {}
  int write(std::string_view bytes) override;
  // Writes to `file` from now on.
  void redirect(std::FILE* file) { file_ = file; }

 private:
  std::FILE* file_;
  int broken_;
};

class StringSink final : public Sink {
 public:
  int write(std::string_view bytes) override {
    text.append(bytes);
    return 0;
  }
  std::string text;
};

}  // namespace kiv::harness::detail
