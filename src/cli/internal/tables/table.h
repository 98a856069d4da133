// The words a command table is written in (see record_table.h):
// `field` for a field filled from one argument, `nested_commands` for the
// one field of a command that holds a nested command set.
#pragma once

#include "kiv/argparse/arg.h"
#include "tables/field_types.h"
#include "tables/record_table.h"

namespace kiv::cli {

using kiv::argparse::Arg;

// A field filled from one argument.
template <class Record, class T>
struct Field {
  T Record::*member;
  Arg arg;
};

// The one field of a command whose record holds a nested command set.
template <class Record, class Set>
struct NestedCommands {
  using SetType = Set;
  Set Record::*member;
};

// The argument as the member's type completes it: value type, storage and
// whether it is required.
template <class Record, class T>
constexpr Field<Record, T> field(T Record::*member, Arg arg) {
  return {member, FieldType<T>::declare(arg)};
}

template <class Record, class Set>
constexpr NestedCommands<Record, Set> nested_commands(Set Record::*member) {
  return {member};
}

}  // namespace kiv::cli
