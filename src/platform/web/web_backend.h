// The browser page: the game's screen, keyboard, clock and folder in a web page, on the same
// logical clock as the other backends (platform/timeline.h). Built with emscripten only.
#pragma once

#include <memory>
#include <string>

#include "platform/timeline.h"

namespace jw {

// The page's game clock, starting at clock, with the page's keyboard, touch buttons and canvas.
// Its Run listens to the page's keys and buttons while the program runs; they type the keys
// that controls gives their commands. PrintScreen (and the page's button) appends a snap item
// named jewelwell-YYYYMMDD-HHMMSS.png; Alt+Enter toggles fullscreen.
std::unique_ptr<Timeline> OpenPage(TimeOfDay clock, const Controls& controls);

// Mounts the player's folder, kept in the browser's IndexedDB, at path and reads it in. When
// the browser refuses storage the folder is there all the same, kept only for this visit, and
// the answer is false with the browser's reason in why.
bool OpenPlayFolder(const std::string& path, std::string* why);
// Writes the folder out to the browser's storage now; false, with the browser's reason in why,
// when the browser refused it.
bool SyncPlayFolder(std::string* why = nullptr);

// Hands the frame and palette to the page under the item's file name: the page keeps it as a
// picture (a replay's snapshot) or offers it as a PNG download (a screenshot).
void HandFrameToPage(const TimelineItem& item);

// Tells the page one line to show the player (storage refused, a picture that cannot be used).
void SayOnPage(const std::string& line);

}  // namespace jw
