/*
 * Turns a program's records into text and back, a header line and then one line per case. What
 * word_of and append_name write, verdict_of and read_name take back, so a change to one side needs
 * its match in the other. Reading is strict: one bad line makes the whole file a StateFileProblem,
 * not a shorter list. Nothing here takes a lock, so a caller that reads, merges and writes must
 * hold its own across all three steps.
 */
#include "run/state_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>

#include "kiv/text/quote.h"
#include "os/os_text.h"

namespace kiv::harness::detail {
namespace {

constexpr std::string_view header = "kiv-test-state 1";

// Both directions search this one table, so a new verdict needs a row here: without it word_of
// would write it as "unfinished" and the real verdict would be lost on reading.
constexpr std::array<std::pair<RecordedVerdict, std::string_view>, 7> verdict_words{{
    {RecordedVerdict::passed, "passed"},
    {RecordedVerdict::failed, "failed"},
    {RecordedVerdict::timed_out, "timed-out"},
    {RecordedVerdict::crashed, "crashed"},
    {RecordedVerdict::interrupted, "interrupted"},
    {RecordedVerdict::ignored, "ignored"},
    {RecordedVerdict::unfinished, "unfinished"},
}};

std::string_view word_of(RecordedVerdict verdict) {
  for (const auto& [each, word] : verdict_words) {
    if (each == verdict) return word;
  }
  return "unfinished";
}

std::optional<RecordedVerdict> verdict_of(std::string_view word) {
  for (const auto& [verdict, each] : verdict_words) {
    if (each == word) return verdict;
  }
  return std::nullopt;
}

// Escapes byte by byte, without regard to encoding: a line feed becomes \x0a and the byte 0xe9
// becomes \xe9 (0xe9 >> 4 is 14, 'e'; 0xe9 & 0xf is 9). An escaped line feed is what keeps a
// record on one line.
void append_name(std::string& out, std::string_view name) {
  constexpr std::string_view digits = "0123456789abcdef";
  out += '"';
  for (const char c : name) {
    // Where char is signed, a byte from 0x80 up would be negative and index outside `digits`; the
    // cast prevents that.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20 || byte > 0x7e) {
      out += "\\x";
      out += digits[byte >> 4];
      out += digits[byte & 0xf];
    } else {
      out += c;
    }
  }
  out += '"';
}

// Gives -1 for anything but a digit append_name writes, upper-case letters included.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The name that `quoted` (the rest of a line) holds, or nothing when it is
// not a name as append_name writes one.
std::optional<std::string> read_name(std::string_view quoted) {
  if (quoted.size() < 2 || quoted.front() != '"' || quoted.back() != '"') return std::nullopt;
  quoted = quoted.substr(1, quoted.size() - 2);
  std::string name;
  for (std::size_t i = 0; i < quoted.size(); ++i) {
    const char c = quoted[i];
    // append_name escapes quotes inside a name, so a bare one here means the line was not written
    // by it.
    if (c == '"') return std::nullopt;
    if (c != '\\') {
      name += c;
      continue;
    }
    // A backslash with nothing after it: in "a\" the last quote was already taken off as the
    // closing one.
    if (i + 1 >= quoted.size()) return std::nullopt;
    const char escaped = quoted[++i];
    if (escaped == '"' || escaped == '\\') {
      name += escaped;
    } else if (escaped == 'x' && i + 2 < quoted.size() && hex_digit(quoted[i + 1]) >= 0 &&
               hex_digit(quoted[i + 2]) >= 0) {
      // For \xe9 this is 14 * 16 + 9 = 233, the byte 0xe9 again; the loop's own ++i then steps
      // past the second digit.
      name += static_cast<char>(hex_digit(quoted[i + 1]) * 16 + hex_digit(quoted[i + 2]));
      i += 2;
    } else {
      return std::nullopt;
    }
  }
  return name;
}

// Splits at the first two spaces only, since the name, which comes last, may hold spaces itself:
// in `failed 1250000 "a b"` the rest after the second space is `"a b"`.
std::optional<CaseRecord> read_line(std::string_view line) {
  const std::size_t first = line.find(' ');
  if (first == std::string_view::npos) return std::nullopt;
  const std::size_t second = line.find(' ', first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  CaseRecord record;
  const auto verdict = verdict_of(line.substr(0, first));
  if (!verdict) return std::nullopt;
  record.verdict = *verdict;
  const std::string_view duration = line.substr(first + 1, second - first - 1);
  if (duration != "-") {
    std::int64_t nanoseconds = 0;
    const auto [end, error] =
        std::from_chars(duration.data(), duration.data() + duration.size(), nanoseconds);
    // from_chars stops at the first character that is no digit and still succeeds, so `12x` is
    // caught by the check on `end`; a number too big for 64 bits sets `error`, and a minus sign
    // parses, hence the last check.
    if (error != std::errc() || end != duration.data() + duration.size() || nanoseconds < 0) {
      return std::nullopt;
    }
    record.duration = std::chrono::nanoseconds(nanoseconds);
  }
  auto name = read_name(line.substr(second + 1));
  if (!name) return std::nullopt;
  record.name = std::move(*name);
  return record;
}

std::string quoted_path(const std::string& path) {
  std::string out;
  text::append_quoted(out, path);
  return out;
}

// write may take only part of the text, so the loop goes on with the remainder. A return of 0
// counts as failure, as retrying it could loop for ever.
bool write_all(int descriptor, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = ::write(descriptor, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

}  // namespace

bool to_rerun(RecordedVerdict verdict) {
  return verdict != RecordedVerdict::passed && verdict != RecordedVerdict::ignored;
}

std::string state_file_path(const std::string& state_dir, std::string_view program) {
  return state_dir + "/" + std::string(program) + ".state";
}

std::variant<StateRecords, StateFileProblem> read_state_file(const std::string& path) {
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) {
    // No file yet is the normal state before a first recorded run, not a problem.
    if (errno == ENOENT) return StateRecords{};
    return StateFileProblem{"cannot read the state file " + quoted_path(path) + ": " +
                            describe_os_error(errno)};
  }
  std::string text;
  std::array<char, 65536> buffer{};
  int error = 0;
  for (;;) {
    const ssize_t got = ::read(descriptor, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    // Kept in a variable because the close below may change errno.
    if (got < 0) error = errno;
    if (got <= 0) break;
    text.append(buffer.data(), static_cast<std::size_t>(got));
  }
  ::close(descriptor);
  if (error != 0) {
    return StateFileProblem{"cannot read the state file " + quoted_path(path) + ": " +
                            describe_os_error(error)};
  }
  StateRecords records;
  std::size_t line_number = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    // A line without its line feed is a file cut short.
    if (end == std::string::npos) {
      return StateFileProblem{"the state file " + quoted_path(path) + " ends inside line " +
                                  std::to_string(line_number + 1),
                              true};
    }
    const std::string_view line(text.data() + start, end - start);
    ++line_number;
    start = end + 1;
    if (line_number == 1) {
      if (line != header) {
        return StateFileProblem{"the state file " + quoted_path(path) + " has no known header",
                                true};
      }
      continue;
    }
    auto record = read_line(line);
    if (!record) {
      return StateFileProblem{"the state file " + quoted_path(path) + " is malformed at line " +
                                  std::to_string(line_number),
                              true};
    }
    records.cases.push_back(std::move(*record));
  }
  return records;
}

std::optional<std::string> write_state_file(const std::string& path, const StateRecords& records) {
  std::string text(header);
  text += '\n';
  for (const CaseRecord& record : records.cases) {
    text += word_of(record.verdict);
    text += ' ';
    text += record.duration ? std::to_string(record.duration->count()) : "-";
    text += ' ';
    append_name(text, record.name);
    text += '\n';
  }
  // The process's id keeps two writers that do not share the lock apart.
  const std::string temporary = path + ".tmp." + std::to_string(::getpid());
  const int descriptor = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (descriptor < 0) {
    return "cannot write the state file " + quoted_path(path) + ": " + describe_os_error(errno);
  }
  int error = 0;
  // A write that returns 0 need not set errno; EIO stands in for a zero, since `error` left at 0
  // would let the rename put a partial file in place.
  if (!write_all(descriptor, text)) error = errno != 0 ? errno : EIO;
  // The data must reach the disk before the rename, or a system crash could leave the new name on
  // incomplete contents.
  if (error == 0 && ::fsync(descriptor) != 0) error = errno;
  // Closes even after a failure, so the descriptor does not leak, but the first error is the one
  // kept.
  if (::close(descriptor) != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(temporary.c_str(), path.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(temporary.c_str());
    return "cannot write the state file " + quoted_path(path) + ": " + describe_os_error(error);
  }
  return std::nullopt;
}

std::unordered_map<std::string, std::chrono::nanoseconds> recorded_durations(
    const std::string& state_dir, std::string_view program) {
  std::unordered_map<std::string, std::chrono::nanoseconds> durations;
  auto read = read_state_file(state_file_path(state_dir, program));
  if (auto* records = std::get_if<StateRecords>(&read)) {
    for (CaseRecord& record : records->cases) {
      // Cases without a duration get no entry, so that a caller can tell them from a case that
      // took no time. Should a name occur twice, the later line wins.
      if (record.duration) durations[std::move(record.name)] = *record.duration;
    }
  }
  return durations;
}

}  // namespace kiv::harness::detail
