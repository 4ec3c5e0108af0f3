// Every test reads scripts as the game does: their file lines name the game's own files, which
// the app hands the script reader before it reads one.
#include "app/replay_folder.h"
#include "replay/replay_script.h"

namespace {

[[maybe_unused]] const bool named = (jw::carriedFiles.names = jw::FolderFiles(), true);

}  // namespace
