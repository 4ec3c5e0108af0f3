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

// From now on the program's exit out of a wait ends it without an error in the browser's console.
void EndWakeUpsQuietly();

// Makes the player's folder at path and reads in what the browser keeps of it. When the browser
// refuses storage (none, full, or it does not answer) the folder is there all the same, kept
// only for this visit, and the answer is false with the reason in why.
bool OpenPlayFolder(const std::string& path, std::string* why);
// Writes out each file of the folder changed since the browser's storage last had it; false,
// with the browser's reason in why, when file could not be kept.
bool SyncPlayFolder(const std::string& file, std::string* why);
// The lock that every tab of the site shares for the folder (FolderLockShared): false when
// seconds passed before it was had. Once had, what other tabs wrote meanwhile is read in.
bool TakePlayFolderLock(double seconds, int* error);
void ReleasePlayFolderLock();
// The file at path, as it is now, needs no room in storage: the site brings it every time.
void LeaveOutOfStorage(const std::string& path);
// Why the browser's storage holds an entry for path that was left out of the folder (it is not
// one the page writes) and that a write would replace; "" when there is none.
std::string HeldAsideInStorage(const std::string& path);
// Offers the player to save the file at path (or its entry left out of storage), which the game
// cannot use for why, as a download; once saved it goes, and the game starts it anew.
void OfferToSetAside(const std::string& path, const std::string& why);

// Hands the frame and palette to the page under the item's file name: the page keeps it as a
// picture (a replay's snapshot) or offers it as a PNG download (a screenshot).
void HandFrameToPage(const TimelineItem& item);

// Tells the page one line to show the player (storage refused, a picture that cannot be used).
void SayOnPage(const std::string& line);

}  // namespace jw
