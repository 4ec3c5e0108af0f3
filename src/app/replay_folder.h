// A private folder for replaying a script: a copy of the current folder's table and pictures
// with the script's file lines applied on top (a line sets or removes its file; a picture it
// names must match the current folder's), so that a replay never changes the player's own
// table. Its name carries the owner's pid, so that a later run removes the folder of a run that
// was killed.
#pragma once

#include <string>
#include <vector>

#include "replay/replay_script.h"

namespace jw {

// Makes the folder (first removing those of dead runs), fills it and changes into it. Pictures
// here that differ from the script's are left out, with one warning on stderr. Returns false
// with a reason when the folder cannot be made.
bool EnterReplayFolder(const ReplayScript& script, std::string* error);
// Removes the folder and all in it, if one was made (an exit step).
void RemoveReplayFolder();

// The current folder's files as a recording carries them: the table's bytes, the pictures' sizes
// and checksums; anything that is not a readable plain file counts as absent.
std::vector<StartFile> DescribeFolder();
// The script line for one of them: "file Kel.His bytes ...", "file back1.pic absent", ...
std::string StartFileLine(const StartFile& file);

}  // namespace jw
