#include "kiv/harness/registration.h"

#include "kiv/harness/add_case.h"

#include <algorithm>
#include <deque>
#include <memory>

#include "authoring/registration.h"

namespace kiv::harness {

// The implementation of the public names uses the library's internals.
using namespace detail;
namespace {

// A registered case, or a table whose rows are read when a run starts.
struct Source {
  TestCase shared;
  const void* rows = nullptr;
  detail::RowLister list_rows = nullptr;
  std::string_view row_separator;
};

// A function's static, so that registrations made by static initialisers
// of any file find it constructed. Room for many from the start: growing
// one at a time would copy the cases again and again into fresh pages.
std::vector<Source>& sources() {
  static std::vector<Source> registered = [] {
    std::vector<Source> room;
    room.reserve(1024);
    return room;
  }();
  return registered;
}

// What the cases added at run time own: their names, bodies and the texts
// of their settings. Deques, so that what a case points at stays put.
struct AddedStorage {
  std::deque<std::string> texts;
  std::deque<std::unique_ptr<AddedBody>> bodies;
  std::deque<std::size_t> places;  // each added case's index in sources()
};

AddedStorage& added() {
  static AddedStorage storage;
  return storage;
}

Outcome call_added_body(const void* body) {
  return static_cast<AddedBody*>(const_cast<void*>(body))->call();
}

class RowCases final : public detail::RowSink {
 public:
  RowCases(const TestCase& shared, std::string_view separator, GatheredCases& storage)
      : shared_(shared), separator_(separator), storage_(storage) {}

  void add(std::string_view row_name, const void* row, const SuiteHooks* own_suite) override {
    if (row_name.empty()) unnamed_ = true;
    std::string& name = storage_.row_names.emplace_back(shared_.name);
    name += separator_;
    name += row_name;
    TestCase made = shared_;
    made.name = name;
    made.row = row;
    if (own_suite != nullptr) made.suite = own_suite;
    storage_.cases.push_back(made);
  }

  void add_tag(std::string_view tag) override { storage_.cases.back().tags.add(tag); }

  bool saw_unnamed_row() const { return unnamed_; }

 private:
  const TestCase& shared_;
  std::string_view separator_;
  GatheredCases& storage_;
  bool unnamed_ = false;
};

}  // namespace

Registered::Registered(const TestCase& test_case) {
  sources().push_back({test_case, nullptr, nullptr, {}});
}

Registered::Registered(const TableCases& table) {
  sources().push_back({table.shared, table.rows, table.list_rows, table.row_separator});
}

std::size_t detail::add_run_time_case(std::string name, std::unique_ptr<AddedBody> body,
                                      const SourceLocation& where) {
  TestCase made;
  made.name = added().texts.emplace_back(std::move(name));
  made.source_path = where.file;
  made.start_line = where.line;
  made.start_col = where.column;
  made.end_line = where.line;
  made.end_col = where.column;
  made.row_function = &call_added_body;
  made.row = added().bodies.emplace_back(std::move(body)).get();
  added().places.push_back(sources().size());
  sources().push_back({made, nullptr, nullptr, {}});
  return added().places.size() - 1;
}

TestCase& detail::added_case(std::size_t index) {
  return sources()[added().places[index]].shared;
}

std::string_view detail::kept_text(std::string_view text) {
  return added().texts.emplace_back(text);
}

std::variant<std::span<const TestCase>, GatheringError> detail::cases_of_run(
    std::span<const TestCase> registry, GatheredCases& storage) {
  if (sources().empty()) return registry;
  storage.cases.reserve(registry.size() + sources().size());
  storage.cases.assign(registry.begin(), registry.end());
  for (const Source& source : sources()) {
    if (source.list_rows == nullptr) {
      if (source.shared.name.empty()) return GatheringError{"a case is added with an empty name"};
      storage.cases.push_back(source.shared);
      continue;
    }
    RowCases rows(source.shared, source.row_separator, storage);
    source.list_rows(source.rows, rows);
    if (rows.saw_unnamed_row()) {
      return GatheringError{"the table `" + std::string(source.shared.name) +
                            "` has a row with an empty name"};
    }
  }
  const auto by_name = [](const TestCase& a, const TestCase& b) { return a.name < b.name; };
  // Cases registered in order need no sorting (nor its buffer).
  if (!std::is_sorted(storage.cases.begin(), storage.cases.end(), by_name)) {
    std::stable_sort(storage.cases.begin(), storage.cases.end(), by_name);
  }
  return std::span<const TestCase>(storage.cases);
}

}  // namespace kiv::harness
