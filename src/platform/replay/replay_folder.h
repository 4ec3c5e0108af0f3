// A private folder for replaying a recording: seeded with the recording's high-score table and
// with the pictures of the current folder that match the recording's, so that a replay never
// changes the player's own table.
#pragma once

#include <string>
#include <vector>

#include "platform/replay/replay_script.h"

namespace jw {

// Makes the folder, fills it and changes into it. Pictures here that differ from the
// recording's are left out, with one warning on stderr. Returns false with a reason when the
// folder cannot be made.
bool EnterReplayFolder(const ReplayScript& script, std::string* error);
// Removes the folder and all in it, if one was made (an exit step).
void RemoveReplayFolder();

// The current folder's files as a recording carries them: the table's bytes, the pictures' sizes
// and checksums; anything that is not a readable plain file counts as absent.
std::vector<StartFile> DescribeFolder();
// The script line for one of them: "file Kel.His bytes ...", "file back1.pic absent", ...
std::string StartFileLine(const StartFile& file);

}  // namespace jw
