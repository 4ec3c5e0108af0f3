/*
 * Turns the words of a command line into one of three jobs on background pictures and reports the
 * outcome as an exit code. RunPicTool is the entry: it answers a leading --help and --version
 * itself, lets ParseOptions check everything else, then hands the resulting Options to Import,
 * Export or Check. Failures travel up to it as exceptions, UsageError for a wrong command line and
 * PicError for trouble with a file, and become messages on err.
 */
#include "pic/commands.h"

#include <charconv>
#include <optional>

#include "picture/convert.h"
#include "picture/picture.h"
#include "picture/png_io.h"
#include "platform/messages.h"

namespace jw::pic {
namespace {

constexpr const char* ProgramName = "jewelwell-pic";

constexpr const char* Usage =
    "usage: jewelwell-pic import IMAGE.png OUT.pic [--dither]\n"
    "       jewelwell-pic export IN.pic OUT.png [--tint 1..6] [--mask]\n"
    "       jewelwell-pic check IN.pic\n"
    "       jewelwell-pic --help | --version\n";

constexpr const char* Help =
    "\n"
    "Makes and inspects jewelwell's background pictures back1.pic .. back5.pic: 320x200\n"
    "palette indices stored column by column, shown in the game's tint on 64..127.\n"
    "\n"
    "  import   any PNG, scaled to cover the screen and cropped at the centre, as shades\n"
    "           of the tint ramp (Rec. 709 luma; transparency over black); --dither uses\n"
    "           ordered 8x8 dithering instead of rounding\n"
    "  export   the picture as the game shows it, as a 320x200 PNG; --tint 1..6 picks\n"
    "           red, yellow, magenta, green, cyan or blue (default red); --mask blacks\n"
    "           out the well and the panels, which cover the picture in play\n"
    "  check    the file's size, whether the game shows it, and how many bytes lie\n"
    "           outside 64..127 and so ignore the tint; exit code 1 if the game\n"
    "           would stop on it\n";

// files keeps the command-line order, so for import and export the first is the input and the
// second the output. ParseOptions has checked the count, so the commands index it directly.
struct Options {
  std::string command;
  std::vector<std::string> files;
  bool dither = false, mask = false;
  int tint = 1;
};

// Kept apart from PicError because it also brings up the usage text and ends in ExitUsage.
struct UsageError {
  std::string message;
};

// from_chars stops at the first character that does not fit, so the end has to be compared too:
// "3x" parses as 3 but stops one short and is refused. Empty text and numbers too large for an int
// come back as an error code.
int ParseTint(const std::string& text) {
  int tint = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), tint);
  if (error != std::errc() || end != text.data() + text.size() || tint < 1 || tint > TintCount) {
    throw UsageError{"--tint takes a number from 1 to 6, not '" + text + "'"};
  }
  return tint;
}

// Reads the words after the command; returns nothing when --help was asked for.
std::optional<Options> ParseOptions(const std::vector<std::string>& args) {
  Options options;
  // args must not be empty here; RunPicTool checks that first.
  options.command = args[0];
  size_t wanted = options.command == "check" ? 1 : 2;
  if (options.command != "import" && options.command != "export" && options.command != "check") {
    throw UsageError{"unknown command '" + options.command + "'"};
  }
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    bool exporting = options.command == "export";
    if (arg == "--help" || arg == "-h") return std::nullopt;
    // Options are tied to their command, so --mask after import falls through to the unknown
    // option error.
    if (arg == "--dither" && options.command == "import") {
      options.dither = true;
    } else if (arg == "--mask" && exporting) {
      options.mask = true;
    } else if (arg == "--tint" && exporting) {
      // The next word is taken as the value whatever it looks like, so "--tint --help" fails in
      // ParseTint instead of showing the help.
      if (++i == args.size()) throw UsageError{"--tint needs a number from 1 to 6"};
      options.tint = ParseTint(args[i]);
    } else if (arg.starts_with("--tint=") && exporting) {
      options.tint = ParseTint(arg.substr(7));
    } else if (arg.size() > 1 && arg[0] == '-') {
      throw UsageError{"unknown option '" + arg + "' for " + options.command};
    } else {
      options.files.push_back(arg);
    }
  }
  // Counted only after the loop, so options may stand before, between or after the files.
  if (options.files.size() != wanted) {
    throw UsageError{options.command + " takes " + (wanted == 1 ? "one file" : "two files")};
  }
  return options;
}

std::string ShortPicture(const std::string& path, size_t bytes) {
  return path + ": " + std::to_string(bytes) + " bytes, shorter than " +
         std::to_string(PictureBytes) + ": the game stops with error 100";
}

int Import(const Options& options) {
  Picture picture = ImportPng(options.files[0], options.dither);
  // Reached only once the conversion has succeeded, so an unusable image leaves an existing output
  // file as it was.
  WriteFileAtomically(options.files[1], picture);
  return ExitOk;
}

int Export(const Options& options) {
  size_t fileBytes = 0;
  Picture picture = ReadPictureFile(options.files[0], &fileBytes);
  // PictureToRgb indexes the picture by screen position without looking at its size, so a short
  // one must not get past here.
  if (picture.size() < PictureBytes) throw PicError(ShortPicture(options.files[0], fileBytes));
  std::vector<uint8_t> rgb = PictureToRgb(picture, options.tint, options.mask);
  WriteFileAtomically(options.files[1], EncodePngRgb(ScreenWidth, ScreenHeight, rgb));
  return ExitOk;
}

// A file that is too short is a finding here, not an exception: the verdict goes to out and the
// exit code marks the failure.
int Check(const Options& options, std::ostream& out) {
  const std::string& path = options.files[0];
  size_t fileBytes = 0;
  const Picture picture = ReadPictureFile(path, &fileBytes);
  PictureReport report = CheckPicture(picture, fileBytes);
  out << path << ": " << report.fileBytes << " bytes\n";
  if (!report.shown) {
    out << "not shown: shorter than " << PictureBytes << " bytes, the game stops with error 100\n";
    return ExitFailed;
  }
  if (report.fileBytes == PictureBytes) {
    out << "shown: exactly " << PictureBytes << " bytes\n";
  } else {
    // With 64000 picture bytes, a file of 64010 is reported as having 10 ignored bytes.
    out << "shown: the " << report.fileBytes - PictureBytes << " bytes past " << PictureBytes
        << " are ignored\n";
  }
  out << "outside " << RampFirst << ".." << RampLast
      << ", so not tinted: " << report.outsideRampShown << " of the " << ShownBytes
      << " shown bytes, " << report.outsideRampAll << " of all " << PictureBytes << "\n";
  return ExitOk;
}

}  // namespace

int RunPicTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
    out << Usage << Help;
    return ExitOk;
  }
  try {
    if (args.empty()) throw UsageError{"no command given"};
    // Has to come before ParseOptions, which would refuse --version as an unknown command.
    if (args[0] == "--version") {
      if (args.size() > 1) throw UsageError{"--version takes nothing after it"};
      out << ProgramName << " " << JEWELWELL_VERSION << "\n";
      return ExitOk;
    }
    std::optional<Options> options = ParseOptions(args);
    // Help asked for after a command, as in "check --help", needs no files and counts as success.
    if (!options) {
      out << Usage << Help;
      return ExitOk;
    }
    if (options->command == "import") return Import(*options);
    if (options->command == "export") return Export(*options);
    // Only check is left, since ParseOptions refuses any other command.
    return Check(*options, out);
  } catch (const UsageError& error) {
    // The message may quote the user's own words, so it goes through Printable first.
    err << ProgramName << ": " << Printable(error.message) << "\n" << Usage;
    return ExitUsage;
  } catch (const PicError& error) {
    err << ProgramName << ": " << Printable(error.what()) << "\n";
    return ExitFailed;
  } catch (const std::bad_alloc&) {
    err << ProgramName << ": out of memory\n";
    return ExitFailed;
  }
}

}  // namespace jw::pic
