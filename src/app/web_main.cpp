// jewelwell in a web page: the page starts the program on the player's first click or key
// (no arguments), or with --replay NAME for a replay on the virtual clock. The game's files
// live in the player's folder, kept in the browser's storage.
#include <emscripten.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "game/game_loop.h"
#include "pic/convert.h"
#include "pic/picture.h"
#include "platform/headless/replay_folder.h"
#include "platform/headless/replay_script.h"
#include "platform/script_writer.h"
#include "platform/services.h"
#include "platform/timeline.h"
#include "platform/web/web_backend.h"

namespace {

constexpr int ExitUsage = 2;
// Where the site's files are: the five pictures that ship with the game.
constexpr char BundleFolder[] = "/bundle";
constexpr char PlayFolder[] = "/play";
// A fresh folder for each replay, holding the pictures that ship with the game; the page puts
// the script there too.
constexpr char ReplayFolder[] = "/replay";
// The recording of the visit, which the page offers as a download.
constexpr char VisitRecording[] = "/tmp/visit.rec";

const char* const BundledPictures[] = {"back1.pic", "back2.pic", "back3.pic", "back4.pic",
                                       "back5.pic"};

// Our pictures go in only where the player has none of that name.
void AddBundledPictures(const std::string& folder) {
  namespace fs = std::filesystem;
  for (const char* name : BundledPictures) {
    const fs::path from = fs::path(BundleFolder) / name, to = fs::path(folder) / name;
    std::error_code error;
    if (fs::exists(to, error) || !fs::exists(from, error)) continue;
    fs::copy_file(from, to, error);
  }
}

int PlayInPage() {
  std::string why;
  const bool kept = jw::OpenPlayFolder(PlayFolder, &why);
  if (!kept) {
    jw::SayOnPage("High scores cannot be kept in this browser (" + why +
                  "); they last until the page is closed.");
  }
  AddBundledPictures(PlayFolder);
  if (kept) jw::SyncPlayFolder();
  if (chdir(PlayFolder) != 0) {
    std::fprintf(stderr, "jewelwell: cannot play in %s: %s\n", PlayFolder, std::strerror(errno));
    return 1;
  }
  static std::optional<jw::ScriptWriter> recorder;
  jw::PageOptions page;
  if (std::FILE* record = std::fopen(VisitRecording, "w")) {
    recorder.emplace(record);
    recorder->Line("# jewelwell recording; replay with: jewelwell --replay FILE [--headless]");
    page.recorder = &*recorder;
  }
  return jw::RunInPage(page, jw::RunGame);
}

// As jewelwell --replay NAME --headless: on the virtual clock, as fast as it goes, with each
// snapshot handed to the page.
int ReplayInPage(const std::string& name) {
  if (chdir(ReplayFolder) != 0) {
    std::fprintf(stderr, "jewelwell: cannot play in %s: %s\n", ReplayFolder, std::strerror(errno));
    return 1;
  }
  AddBundledPictures(ReplayFolder);
  static jw::ReplayScript script;
  if (auto error = jw::LoadReplayScript(name, &script)) {
    if (error->line == 0) {
      std::fprintf(stderr, "jewelwell: %s: %s\n", name.c_str(), error->message.c_str());
    } else {
      std::fprintf(stderr, "jewelwell: %s:%d: %s\n", name.c_str(), error->line,
                   error->message.c_str());
    }
    return ExitUsage;
  }
  if (!script.files.empty()) {
    std::string error;
    if (!jw::EnterReplayFolder(script, &error)) {
      std::fprintf(stderr, "jewelwell: %s\n", error.c_str());
      return 1;
    }
  }
  static jw::Timeline clock(script.clock, script.endTime);
  for (const jw::TimelineItem& item : script.items) clock.Append(item);
  clock.onSnap = jw::HandFrameToPage;
  jw::InstallBackend(&clock);
  jw::RunGame();
  jw::ExitProgram(0);
}

}  // namespace

// The page's picture drop, through the same conversion as jewelwell-pic import: RGBA pixels in,
// the 64000 bytes of a background picture out (owned here until the next call).
extern "C" EMSCRIPTEN_KEEPALIVE const uint8_t* jw_web_picture_from_rgba(const uint8_t* rgba,
                                                                       int width, int height) {
  static jw::pic::Picture picture;
  jw::pic::RgbaImage image;
  image.width = width;
  image.height = height;
  image.pixels.assign(rgba, rgba + static_cast<size_t>(width) * height * 4);
  picture = jw::pic::ImportImage(image, false);
  return picture.data();
}

// Whether the game shows a dropped .pic file: 0 when it does, else what is wrong as a line.
extern "C" EMSCRIPTEN_KEEPALIVE const char* jw_web_check_picture(const uint8_t* bytes, int size) {
  const std::vector<uint8_t> file(bytes, bytes + size);
  const jw::pic::PictureReport report = jw::pic::CheckPicture(file);
  if (!report.shown) return "it is too short for a background picture (64000 bytes)";
  return nullptr;
}

namespace {

int Run(int argc, char** argv) {
  // A new file's mode is 0666 & ~umask; the umask the browser's system reports would leave 0.
  umask(022);
  mkdir("/tmp", 0777);
  mkdir(ReplayFolder, 0777);
  if (argc == 3 && std::strcmp(argv[1], "--replay") == 0) return ReplayInPage(argv[2]);
  if (argc != 1) {
    std::fprintf(stderr, "jewelwell: the page runs with no options or with --replay NAME\n");
    return ExitUsage;
  }
  return PlayInPage();
}

}  // namespace

// The program ends by exiting, also after a wait has given the page back to the browser (its
// return from main is then no longer the page's call).
int main(int argc, char** argv) {
  std::exit(Run(argc, argv));
}
