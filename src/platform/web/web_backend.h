// The browser page: the game's screen, keyboard, clock and folder in a web page, on the same
// logical clock as the other backends (platform/timeline.h). Built with emscripten only.
#pragma once

#include <functional>
#include <string>

#include "platform/script_writer.h"
#include "platform/timeline.h"

namespace jw {

struct PageOptions {
  // What a snapshot does (PrintScreen or the page's button): by default the frame goes to the
  // page, which offers it as a PNG download.
  std::function<void(const TimelineItem&)> onSnap;
  // Write a recording of the visit here.
  ScriptWriter* recorder = nullptr;
};

// Plays in the page with the game's files in the current directory: runs entry (the whole
// program after the platform is up) on the page's keyboard and clock. Returns when it returns.
int RunInPage(const PageOptions& options, void (*entry)());

// Mounts the player's folder, kept in the browser's IndexedDB, at path and reads it in. When
// the browser refuses storage the folder is there all the same, kept only for this visit, and
// the answer is false with the browser's reason in why.
bool OpenPlayFolder(const std::string& path, std::string* why);
// Writes the folder out to the browser's storage now (after files were put there directly).
void SyncPlayFolder();

// Hands the frame and palette to the page under a file name: the page keeps it as a picture.
void HandFrameToPage(const TimelineItem& item);

// Tells the page one line to show the player (storage refused, a picture that cannot be used).
void SayOnPage(const std::string& line);

}  // namespace jw
