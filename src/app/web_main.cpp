// jewelwell in a web page: the page starts the program on the player's first click or key with
// no arguments, or with --replay NAME --headless for a replay on the virtual clock. The game's
// files live in the player's folder, kept in the browser's storage. Every backend is wired the
// same way (app/play.h).
#include <emscripten.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/options.h"
#include "app/play.h"
#include "game/controls.h"
#include "picture/backgrounds.h"
#include "picture/convert.h"
#include "picture/inflated_png.h"
#include "picture/picture.h"
#include "platform/backend.h"
#include "platform/file_writer.h"
#include "platform/headless/headless_backend.h"
#include "platform/services.h"
#include "platform/web/web_backend.h"
#include "replay/replay_script.h"
#include "replay/script_writer.h"
#include "scores/high_scores.h"
#include "scores/score_list.h"
#include "screen/background.h"

namespace jw::app {

namespace {

// The five pictures that ship with the game: fetched from the site, or made by the game's own
// generator, the same bytes as the native build installs.
constexpr char BundleFolder[] = "/bundle";
// The player's folder, kept in the browser's storage.
constexpr char PlayFolder[] = "/play";
// A fresh folder for a replay's script, which the page puts there.
constexpr char ReplayFolder[] = "/replay";
// A replay's snapshots wait in the page, a whole screen each, until it ends: a script asking for
// more stops there.
constexpr int MaxPageSnapshots = 256;
// The recording of the visit, which the page offers as a download.
constexpr char VisitRecording[] = "/tmp/visit.rec";

constexpr mode_t BundledPictureMode = 0644;

}  // namespace

// Puts picture n (1..PictureCount) into the bundle, unless it is there already: the page fetches
// the site's copies once the start screen shows (KeepBundledPicture); one that has not come by
// the start (no network, and no offline copy) is made then by the game's own generator, the same
// bytes as the native build installs.
void MakeBundledPicture(int n) {
  const std::string path = std::string(BundleFolder) + "/" + PictureNames[n - 1];
  struct stat info;
  if (stat(path.c_str(), &info) == 0) return;
  mkdir(BundleFolder, 0777);
  const pic::Picture picture = pic::MakeBackground(n);
  // A page out of memory makes it again when a game needs it.
  std::string why;
  ReplaceFile(path, picture.data(), picture.size(), &why);
}

// The site's copy of picture n, fetched by the page, goes into the bundle when it is a picture.
void KeepBundledPicture(int n, const uint8_t* bytes, size_t size) {
  const std::string path = std::string(BundleFolder) + "/" + PictureNames[n - 1];
  struct stat info;
  if (stat(path.c_str(), &info) == 0) return;
  const std::vector<uint8_t> file(bytes, bytes + size);
  if (size != static_cast<size_t>(pic::PictureBytes) || !pic::CheckPicture(file, file.size()).shown)
    return;
  mkdir(BundleFolder, 0777);
  std::string why;
  ReplaceFile(path, bytes, size, &why);
}

namespace {

// A whole file copied in one read and one write (the library's copy goes a byte at a time here);
// a copy that fails leaves no file behind (the file module's new file), so the game finds no
// picture rather than a short one.
void CopyWhole(const std::filesystem::path& from, const std::filesystem::path& to) {
  std::error_code error;
  const uintmax_t size = std::filesystem::file_size(from, error);
  if (error) return;
  // Left uninitialised, as the read fills it: the page's vector clears one byte at a time.
  const std::unique_ptr<char[]> bytes(new char[size]);
  std::FILE* in = std::fopen(from.c_str(), "rb");
  if (!in) return;
  const bool read = std::fread(bytes.get(), 1, size, in) == size;
  std::fclose(in);
  if (read) CreateNewFile(to, bytes.get(), size, BundledPictureMode);
}

// Our pictures go in only where the player has none of that name.
void AddBundledPictures(const std::string& folder) {
  namespace fs = std::filesystem;
  for (int n = 1; n <= PictureCount; ++n) {
    const char* name = PictureNames[n - 1];
    const fs::path from = fs::path(BundleFolder) / name, to = fs::path(folder) / name;
    std::error_code error;
    if (fs::exists(to, error)) continue;
    MakeBundledPicture(n);
    CopyWhole(from, to);
    if (fs::exists(to, error)) LeaveOutOfStorage(to);
  }
}

// A table write that the browser's storage refuses after all (its quota is used up, it does not
// answer) leaves the table in the visit's memory: the game goes on with it, and the page says
// that it is no longer kept. Natively a failed sync stops the game. The folder is written out
// when its entry is synced, after the rename; the file's own sync before it has nothing to do.
int SyncOrSay(int fd) {
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISDIR(info.st_mode)) return 0;
  std::string why;
  if (!SyncPlayFolder(HighScoreFile, &why)) {
    SayOnPage("High scores can no longer be kept in this browser (" + why +
              "); they last until the page is closed.");
  }
  return 0;
}

// A table the game cannot read would stop every game at its end, and the page's player cannot
// move the file aside as a folder's owner can: it is offered to them as a download, after which
// the game starts a new table. The game itself reads the table as ever.
void OfferUnreadableTable() {
  const std::string path = std::string(PlayFolder) + "/" + HighScoreFile;
  std::string why = HeldAsideInStorage(path);
  if (why.empty()) {
    std::error_code error;
    const uintmax_t size = std::filesystem::file_size(path, error);
    if (error || size % ScoreRecordSize == 0) return;
    why = "the game cannot read it (it ends inside a record)";
  } else {
    why = "its entry in the browser's storage is not one this page wrote (" + why + ")";
  }
  OfferToSetAside(path, why);
}

bool Enter(const char* folder) {
  if (chdir(folder) == 0) return true;
  Complain(std::string("cannot play in ") + folder, std::strerror(errno));
  return false;
}

int PlayInPage() {
  std::string why;
  const bool kept = OpenPlayFolder(PlayFolder, &why);
  if (!kept) {
    SayOnPage("High scores cannot be kept in this browser (" + why +
              "); they last until the page is closed.");
  }
  AddBundledPictures(PlayFolder);
  OfferUnreadableTable();
  if (kept) {
    // The pictures that ship with the game come with the site: only the player's own files
    // take room in the browser's storage.
    FileWriterSync = SyncOrSay;
    FolderLockShared = {TakePlayFolderLock, ReleasePlayFolderLock};
  }
  if (!Enter(PlayFolder)) return ExitFailed;
  static std::optional<ScriptWriter> recorder;
  DeferredFile record;
  std::string error;
  int number = 0;
  std::FILE* out = nullptr;
  if (record.Name(VisitRecording, &error, &number) &&
      record.Begin(DeferredFile::From::Empty, &error, &number) &&
      (out = fdopen(record.Release(), "w")) != nullptr) {
    recorder.emplace(out);
    recorder->Line("# jewelwell recording; replay with: jewelwell --replay FILE [--headless]");
  }
  Play(OpenPage(LocalTimeOfDay(), GameControls()),
       {nullptr, HandFrameToPage, recorder ? &*recorder : nullptr});
}

// The page fetches a replay's script from its site and puts it in the replay folder under the
// name it was given, so a name must say the same file to both: one that leaves the folder (a
// ".." part) or that the site reads otherwise than the folder ("#", "?", a "%" escape) is refused.
constexpr char ReplayNameRule[] =
    "cannot read it: the page replays only files in its replay folder, named with no \"..\", "
    "\"#\", \"?\" or \"%\"";

bool ReplayNameFits(const std::string& name) {
  if (name.find_first_of("#?%") != std::string::npos) return false;
  for (size_t at = 0; at <= name.size();) {
    const size_t end = std::min(name.find('/', at), name.size());
    if (name.compare(at, end - at, "..") == 0) return false;
    at = end + 1;
  }
  return true;
}

// As jewelwell --replay NAME --headless: on the virtual clock, as fast as it goes, each
// snapshot handed to the page.
int ReplayInPage(const Options& options) {
  if (!options.headless) {
    Complain("--replay " + options.replay, "the page replays only with --headless");
    return ExitUsage;
  }
  if (!ReplayNameFits(options.replay)) {
    Complain(options.replay, ReplayNameRule);
    return ExitUsage;
  }
  if (!Enter(ReplayFolder)) return ExitFailed;
  // The script is read here; the replay then starts in the bundle, as a native one in a folder
  // that holds the pictures, and takes them into its private copy from there (the bundle is not
  // written: the page's snapshots go to the page).
  for (int n = 1; n <= PictureCount; ++n) MakeBundledPicture(n);
  Options fromBundle = options;
  fromBundle.dir = BundleFolder;
  static ReplayScript script;
  SnapshotOptions snapshots;
  if (const auto code = PrepareReplay(fromBundle, {}, &script, &snapshots)) {
    return *code;
  }
  // Too many snapshots are known before play: the replay still plays to its end, hands over the
  // first ones and ends with the error. The hand-over itself never ends the program, so the
  // delivery of the timeline's events needs no ASYNCIFY instrumentation (see cmake/web.cmake).
  if (script.events->SnapCount() > MaxPageSnapshots) {
    Complain(script.path, "more than " + std::to_string(MaxPageSnapshots) +
                              " snapshots; the page keeps at most that many (a whole screen "
                              "each): the first " +
                              std::to_string(MaxPageSnapshots) + " are handed over");
    FailExitCode(ExitUsage);
  }
  auto keep = [](const TimelineItem& item) {
    static int kept = 0;
    if (++kept <= MaxPageSnapshots) HandFrameToPage(item);
  };
  Play(std::make_unique<HeadlessBackend>(script.clock, script.endTime), {&script, keep, nullptr});
}

int Main(int argc, char** argv) {
  EndWakeUpsQuietly();
  // A new file's mode is 0666 & ~umask, and the umask the page's system reports would leave 0.
  umask(022);
  mkdir("/tmp", 0777);
  mkdir(ReplayFolder, 0777);
  const ParsedOptions parsed = ParseOptions(argc, argv);
  if (parsed.exitCode) return *parsed.exitCode;
  if (!parsed.options.replay.empty()) return ReplayInPage(parsed.options);
  return PlayInPage();
}

}  // namespace

}  // namespace jw::app

// The page's picture drop, through the same conversion as jewelwell-pic import, a row at a time:
// begin with the PNG's header, its palette and its transparency, feed the inflated image data
// as the browser inflates it, end, and take the 64000 bytes of the picture (kept here until the
// next drop). Each answers nullptr, or why the file cannot be used.
namespace {

struct PngDrop {
  jw::pic::CoverScreen cover;
  jw::pic::InflatedPng png;
  bool open = false;
  jw::pic::Picture picture;
  std::string problem;
};
PngDrop drop;

const char* Answer(bool ok) {
  if (ok) return nullptr;
  drop.open = false;
  return drop.problem.c_str();
}

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE const char* jw_web_png_begin(
    uint32_t width, uint32_t height, int depth, int type, int compression, int filter,
    int interlace, const uint8_t* bytes, int paletteSize, int transparencySize, const char* name) {
  const jw::pic::PngHeader header{width, height, depth, type, compression, filter, interlace};
  drop.cover = {};
  drop.png = {};
  drop.open = true;
  return Answer(drop.png.Begin(
      header, std::vector<uint8_t>(bytes, bytes + paletteSize),
      std::vector<uint8_t>(bytes + paletteSize, bytes + paletteSize + transparencySize), name,
      &drop.cover, &drop.problem));
}

extern "C" EMSCRIPTEN_KEEPALIVE const char* jw_web_png_feed(const uint8_t* bytes, int size) {
  if (!drop.open) return drop.problem.c_str();
  return Answer(drop.png.Feed(bytes, size_t(size), &drop.problem));
}

extern "C" EMSCRIPTEN_KEEPALIVE const char* jw_web_png_end() {
  if (!drop.open) return drop.problem.empty() ? "no picture begun" : drop.problem.c_str();
  const bool whole = drop.png.Finish(&drop.problem);
  if (whole) drop.picture = jw::pic::LumaToPicture(drop.cover.Luma(), false);
  drop.open = false;
  drop.cover = {};
  drop.png = {};
  return whole ? nullptr : drop.problem.c_str();
}

extern "C" EMSCRIPTEN_KEEPALIVE const uint8_t* jw_web_png_picture() {
  return drop.picture.data();
}

// Whether the game shows a dropped .pic file: nullptr when it does, else what is wrong.
extern "C" EMSCRIPTEN_KEEPALIVE const char* jw_web_check_picture(const uint8_t* bytes, int size) {
  const std::vector<uint8_t> file(bytes, bytes + size);
  if (!jw::pic::CheckPicture(file, file.size()).shown) {
    return "it is too short for a background picture (64000 bytes)";
  }
  return nullptr;
}

// How many bytes a background picture holds: the page reads no more of a dropped file.
extern "C" EMSCRIPTEN_KEEPALIVE int jw_web_picture_bytes() {
  return jw::pic::PictureBytes;
}

// The site's copy of picture n, which the page fetched while the start screen showed.
extern "C" EMSCRIPTEN_KEEPALIVE void jw_web_keep_picture(int n, const uint8_t* bytes, size_t size) {
  umask(022);  // before main, as in it: the page's system would give the file no mode at all
  if (n >= 1 && n <= jw::PictureCount) jw::app::KeepBundledPicture(n, bytes, size);
}

int main(int argc, char** argv) {
  // Whatever ends the program here also goes out through the exit steps.
  jw::ExitProgram(jw::app::Main(argc, argv));
}
