// A tree built at run time with a broken invariant stops the program with a
// message naming the command and the id; each is built in a child process. (Constant trees fail to
// compile instead; see broken_constant_tree.cpp.)
#include <array>
#include <string_view>

#include "kiv/argparse/arg.h"
#include "kiv/argparse/command.h"
#include "kiv/harness.h"

namespace {

using kiv::argparse::Action;
using kiv::argparse::Arg;
using kiv::argparse::Command;
using kiv::argparse::Group;
namespace kinds = kiv::argparse::kinds;

// Keeps the compiler from folding the builder calls into constants.
std::string_view runtime(std::string_view text) {
  // A volatile object has to be read on every call, so the compiler cannot assume the value and
  // must treat the returned text as unknown. Nothing sets it to false, so the text comes back
  // unchanged.
  static volatile bool keep = true;
  return keep ? text : std::string_view{};
}

const kiv::harness::Registered broken_arguments_stop =
    kiv::harness::test("tree_checks::broken_arguments_stop", [] {
      const std::string_view id = runtime("mode");
      // The arguments of a row are built in the test process itself, before any child starts. A
      // row can therefore only break rules that are checked when the arguments join a command, not
      // ones the Arg builder enforces.
      struct Case {
        std::array<Arg, 2> args;
        std::string_view pattern;
      };
      // The first argument is harmless alone or sets up the clash, and the second one carries the
      // id the message must name. The conflict row differs: it names 'colour', the id that is not
      // declared. In the second row, long_option() without a name turns the id a_b into a-b, which
      // then meets the explicit a-b.
      const Case cases[] = {
          {{Arg(id), Arg(id).long_option()}, "command 'setup', id 'mode': duplicate argument id"},
          {{Arg("a_b").long_option(), Arg(id).long_option("a-b")},
           "command 'setup', id 'mode': duplicate long option name"},
          {{Arg("x").long_option().short_option('m'), Arg(id).short_option('m')},
           "id 'mode': duplicate short option letter"},
          {{Arg("first"), Arg(id).required()},
           "id 'mode': required positional after an optional one"},
          {{Arg("words").trailing(), Arg(id)},
           "id 'mode': positional after a many-valued or trailing positional"},
          {{Arg("x"), Arg(id).long_option().conflicts_with("colour")},
           "id 'colour': conflict names an undeclared argument"},
          {{Arg("x"), Arg(id).value_kind(kinds::U32).default_value("-1")},
           "id 'mode': the default is not a value of the argument's type"},
          {{Arg("x"), Arg(id).value_kind(kinds::Flag)}, "id 'mode': a flag needs an option name"},
          {{Arg("x"), Arg(id).long_option().value_kind(kinds::Flag).action(Action::Set)},
           "id 'mode': a flag is stored with Action::SetTrue"},
          {{Arg("x"), Arg(id).long_option("help")}, "id 'mode': -h and --help are the built-in"},
      };
      for (const Case& c : cases) {
        KIV_CONTEXT(c.pattern);
        // The pattern is searched for within the message, so a row may leave out the command part
        // or the end of the text.
        kiv::harness::check_death(
            [&] { static_cast<void>(Command(runtime("setup")).args(c.args)); }, c.pattern);
      }
    });

const kiv::harness::Registered broken_commands_stop =
    kiv::harness::test("tree_checks::broken_commands_stop", [] {
      // The letter V clashes only with the flag that version("1.0") brings, so this needs both the
      // argument and the version on one command.
      const std::array args = {Arg(runtime("mode")).long_option().short_option('V')};
      kiv::harness::check_death(
          [&] { static_cast<void>(Command(runtime("kiv")).args(args).version("1.0")); },
          "command 'kiv', id 'mode': -V and --version are the built-in version flag");

      // The command below declares no arguments, so this member id has nothing to refer to.
      const std::array<std::string_view, 1> members = {runtime("nothing")};
      const std::array groups = {Group(runtime("Setup")).members(members)};
      kiv::harness::check_death(
          [&] { static_cast<void>(Command(runtime("setup")).groups(groups)); },
          "command 'setup', id 'nothing': group member is not an argument");

      // This member is a declared argument, so the membership rule holds and the group's own
      // settings are the only thing left to refuse: multiple(false) here, required() in the next
      // case.
      const std::array<std::string_view, 1> member = {runtime("mode")};
      const std::array mode = {Arg(runtime("mode"))};
      const std::array exclusive = {Group(runtime("Setup")).members(member).multiple(false)};
      kiv::harness::check_death(
          [&] { static_cast<void>(Command(runtime("setup")).args(mode).groups(exclusive)); },
          "command 'setup', id 'Setup': groups that are exclusive or required");
      const std::array required = {Group(runtime("Setup")).members(member).required()};
      kiv::harness::check_death(
          [&] { static_cast<void>(Command(runtime("setup")).args(mode).groups(required)); },
          "id 'Setup': groups that are exclusive or required");

      // The alias of the first command equals the name of the second. The message names the shared
      // word, deliver, and not send.
      const std::array subs = {Command(runtime("send")).alias("deliver"),
                               Command(runtime("deliver"))};
      kiv::harness::check_death(
          [&] { static_cast<void>(Command(runtime("kiv")).subcommands(subs)); },
          "command 'kiv', id 'deliver': duplicate subcommand name or alias");

      const std::array help = {Command(runtime("help"))};
      kiv::harness::check_death(
          [&] { static_cast<void>(Command(runtime("kiv")).subcommands(help)); },
          "id 'help': \"help\" is the built-in help subcommand");

      // Each builder call returns a new value, so the result is assigned back. The first four
      // aliases are added in the test process, which also shows that four are accepted; only the
      // fifth runs in a child.
      Command many_aliases(runtime("ring"));
      for (std::string_view alias : {"a", "b", "c", "d"}) many_aliases = many_aliases.alias(alias);
      kiv::harness::check_death([&] { static_cast<void>(many_aliases.alias(runtime("e"))); },
                                "command 'ring', id 'e': more aliases than");

      // The ids a to d are declared nowhere, which does no harm here because the argument never
      // joins a command. The fifth conflict is refused by the Arg builder itself.
      Arg many_conflicts(runtime("offline"));
      for (std::string_view other : {"a", "b", "c", "d"})
        many_conflicts = many_conflicts.conflicts_with(other);
      kiv::harness::check_death([&] { static_cast<void>(many_conflicts.conflicts_with("e")); },
                                "id 'offline': more conflicts than");
      // No command is involved in this case either, so the pattern can name only the id.
      kiv::harness::check_death(
          [&] { static_cast<void>(Arg(runtime("x")).long_option(runtime(""))); },
          "id 'x': a long option name must be non-empty");
    });

}  // namespace
