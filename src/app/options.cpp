/*
 * Turns the command line into an Options value, or into an exit code when the program should stop
 * at once. One table drives both the parsing and the --help text, so an option's name, wording and
 * effect stay together. ParseOptions first reads every argument through that table, then answers
 * --help or --version, and only then checks the rules on which options may be combined. Each way
 * out that ends the program has already printed its text, so the caller only has to exit with the
 * code.
 */
#include "app/options.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/messages.h"
#include "scores/high_scores.h"

namespace jw::app {

namespace {

// Written by hand, unlike the option list in Help(), so a new option has to be added here as well
// as to the table.
const char Usage[] =
    "usage: jewelwell [--dir DIR] [--fullscreen] [--no-aspect] [--arrows] [--record FILE]\n"
    "       jewelwell --replay FILE [--dir DIR] [--fullscreen] [--no-aspect]\n"
    "       jewelwell --replay FILE --headless [--verify] [--quiet] [--in-place] [--dir DIR]\n"
    "       jewelwell --help | --version\n";

// One option: its name (and the word for its value), its lines in --help, and what it sets.
struct Option {
  const char* name;
  const char* value;  // nullptr for an option without one
  std::string help;   // its lines in --help, after the name; more than one when it has '\n's
  std::string Options::*text = nullptr;  // where the value goes,
  // Must be set wherever text is: ParseOptions makes a std::string of it when the value is
  // missing.
  const char* missing = nullptr;         // and the message when there is none
  bool Options::*flag = nullptr;         // or the switch it sets
  // False for a switch that turns something off: --no-aspect clears aspect, which starts out true.
  bool flagValue = true;
};

// The order here is the order in --help. An entry with neither text nor flag is taken by
// ParseOptions for --help unless it is --version, so another such option needs a branch of its own
// there.
const std::vector<Option>& OptionTable() {
  static const std::vector<Option> table = {
      {"--dir", "DIR",
       "play in DIR (high scores and pictures live there); default: the\n"
       "window game's own folder $XDG_DATA_HOME/jewelwell, a replay here",
       &Options::dir, "--dir needs a folder"},
      {"--fullscreen", nullptr, "start in fullscreen (Alt+Enter toggles it)", nullptr, nullptr,
       &Options::fullscreen},
      {"--no-aspect", nullptr, "show square pixels instead of the 4:3 shape of the screen", nullptr,
       nullptr, &Options::aspect, false},
      {"--arrows", nullptr, "the arrow keys type J, L, K and space (left, right, turn, down)",
       nullptr, nullptr, &Options::arrows},
      {"--record", "FILE", "write a recording of the games to FILE", &Options::record,
       "--record needs a file"},
      {"--replay", "FILE",
       "play back a recording or replay script (jewelwell-replay(5)); in\n"
       "the window Space pauses, F switches to 8x speed and back, Esc stops",
       &Options::replay, "--replay needs a file"},
      {"--headless", nullptr, "with --replay: run without a window, on a virtual clock", nullptr,
       nullptr, &Options::headless},
      {"--verify", nullptr, "with --replay --headless: compare each snapshot with the file on disk",
       nullptr, nullptr, &Options::verify},
      {"--quiet", nullptr, "with --replay --headless: leave out the line about each game", nullptr,
       nullptr, &Options::quiet},
      {"--in-place", nullptr,
       std::string("with --replay: play a script without file lines in the play folder\n"
                   "itself, so its ") +
           HighScoreFile +
           " is rewritten (by default a replay plays in a\n"
           "private copy of the folder's table and pictures)",
       nullptr, nullptr, &Options::inPlace},
      {"--help", nullptr, "show this help"},
      {"--version", nullptr, "show the version"},
  };
  return table;
}

// The options that go together only with others, in the order they are checked.
struct Rule {
  bool (*broken)(const Options& options);
  const char* message;
};
// Only the first broken rule is reported. --verify and --quiet need test only headless, because
// the first rule has by then made sure that headless comes with a replay.
constexpr Rule Rules[] = {
    {[](const Options& o) { return o.headless && o.replay.empty(); },
     "--headless needs --replay FILE"},
    {[](const Options& o) { return !o.record.empty() && !o.replay.empty(); },
     "--record and --replay do not go together"},
    {[](const Options& o) { return o.inPlace && o.replay.empty(); },
     "--in-place needs --replay FILE"},
    {[](const Options& o) { return o.verify && !o.headless; },
     "--verify needs --replay FILE --headless"},
    {[](const Options& o) { return o.quiet && !o.headless; },
     "--quiet needs --replay FILE --headless"},
    {[](const Options& o) { return o.arrows && !o.replay.empty(); },
     "--arrows is for play: a replay holds the keys the game received"},
};

constexpr size_t HelpIndent = 18;  // where the lines of an option's help begin

std::string Help() {
  std::string help = "jewelwell: a falling-jewel puzzle game.\n\nOptions:\n";
  for (const Option& option : OptionTable()) {
    std::string head = std::string("  ") + option.name;
    if (option.value) head += std::string(" ") + option.value;
    // Pads the name to the help column: "  --dir DIR" is 11 characters, so 7 spaces follow.
    // Capping the length at 17 keeps the unsigned subtraction from wrapping and leaves at least
    // one space after a longer name.
    help += head + std::string(HelpIndent - std::min(head.size(), HelpIndent - 1), ' ');
    for (const char c : option.help)
      help += c == '\n' ? "\n" + std::string(HelpIndent, ' ') : std::string(1, c);
    help += "\n";
  }
  return help +
         "\n"
         "Keys: J left, L right, K rotate, space down, N preview, + faster, P pause, Esc quit;\n"
         "Alt+Enter fullscreen, PrintScreen saves the screen as jewelwell-DATE-TIME.png here.\n";
}

// Prints message as it stands, so text from the command line has to go through Printable before it
// gets here.
ParsedOptions UsageError(const std::string& message) {
  std::fprintf(stderr, "jewelwell: %s\n%s", message.c_str(), Usage);
  return {{}, ExitUsage};
}

ParsedOptions Done(int code) {
  return {{}, code};
}

}  // namespace

void Complain(const std::string& what, const std::string& why) {
  std::fprintf(stderr, "jewelwell: %s: %s\n", Printable(what).c_str(), Printable(why).c_str());
}

ParsedOptions ParseOptions(int argc, char** argv) {
  Options options;
  bool help = false, version = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const auto& table = OptionTable();
    const auto option = std::find_if(table.begin(), table.end(), [&](const Option& o) {
      return arg == o.name || (arg == "-h" && std::string(o.name) == "--help");
    });
    if (option == table.end()) {
      return UsageError((arg.starts_with("-") ? "unknown option '" : "unexpected argument '") +
                        Printable(arg) + "'");
    }
    if (option->text) {
      if (i + 1 >= argc) return UsageError(option->missing);
      // Takes the next argument whatever it looks like, so "--dir --quiet" names a folder
      // "--quiet". A repeated option keeps its last value.
      options.*option->text = argv[++i];
    } else if (option->flag) {
      options.*option->flag = option->flagValue;
    } else {
      (arg == "--version" ? version : help) = true;
    }
  }
  // Comes before the rules, so "--headless --help" still shows the help and exits with 0; an
  // unknown option or a missing value has already ended the parse with an error.
  if (help) {
    std::fputs(Usage, stdout);
    std::fputs("\n", stdout);
    std::fputs(Help().c_str(), stdout);
    return Done(0);
  }
  if (version) {
    std::printf("jewelwell %s\n", JEWELWELL_VERSION);
    return Done(0);
  }
  for (const Rule& rule : Rules) {
    if (rule.broken(options)) return UsageError(rule.message);
  }
  return {options, std::nullopt};
}

}  // namespace jw::app
