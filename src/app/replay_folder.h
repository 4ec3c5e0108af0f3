// A private folder for replaying a script: a copy of the current folder's table and pictures
// with the script's file lines applied on top (a line sets or removes its file; a picture it
// names by checksum is the current folder's if that is the one, else one of that checksum from
// elsewhere), so that a replay never changes the player's own table. Its name carries the
// owner's pid, so that a later run removes the folder of a run that was killed.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "replay/replay_script.h"

namespace jw {

// Makes the folder (first removing those of dead runs), fills it and changes into it. A picture
// the script names that is missing here or differs is taken from the first folder of elsewhere
// that has the script's (the player's own, the installed pictures); one that none has is left
// out, with one warning on stderr. Returns false with a reason when the folder cannot be made.
bool EnterReplayFolder(const ReplayScript& script,
                       const std::vector<std::filesystem::path>& elsewhere, std::string* error);
// Removes the folder and all in it, if one was made (an exit step).
void RemoveReplayFolder();

// The files of the game's folder that a recording carries: the high-score table (scores/), then
// the pictures (screen/).
const std::vector<std::string>& FolderFiles();

// The current folder's files as a recording carries them: the table's bytes, the pictures' sizes
// and checksums; anything that is not a readable plain file counts as absent.
std::vector<StartFile> DescribeFolder();
// The script line for one of them: "file NAME bytes HEX", "file NAME crc32 HEX SIZE" or
// "file NAME absent".
std::string StartFileLine(const StartFile& file);

}  // namespace jw
