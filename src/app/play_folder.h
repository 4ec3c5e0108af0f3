// The player's own folder: where the window game plays unless --dir names another. It holds the
// high-score table and the background pictures, and is made on the first start with the
// pictures that came with the game.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace jw::app {

// $XDG_DATA_HOME/jewelwell, or $HOME/.local/share/jewelwell where XDG_DATA_HOME is unset, empty
// or relative (a relative one is ignored, as the XDG base directory rules say). Either argument
// may be null. Nothing, with why, when neither gives an absolute folder.
std::optional<std::filesystem::path> PlayFolderPath(const char* xdgDataHome, const char* home,
                                                    std::string* why);

// Where the pictures that came with a program at exe are: fromGames beside it (the installed
// layout: ../share/games/jewelwell from .../games), else the build tree's pictures folder beside
// it. Nothing when neither holds any of the game's pictures.
std::optional<std::filesystem::path> FindInstalledPictures(const std::filesystem::path& exe,
                                                           const std::filesystem::path& fromGames);

// Makes folder (and the folders above it) if it is not there, and copies in each of the game's
// picture names that pictures holds and folder has no file or link of. A copy appears whole or
// not at all, and nothing of the player's is replaced. False, with why, when the folder cannot
// be made; a picture that cannot be copied only adds a line to warnings.
bool PreparePlayFolder(const std::filesystem::path& folder,
                       const std::optional<std::filesystem::path>& pictures,
                       std::vector<std::string>* warnings, std::string* why);

// The player's own folder as the environment gives it (PlayFolderPath of XDG_DATA_HOME and
// HOME, or the user's home from the system's user list).
std::optional<std::filesystem::path> PlayersFolder(std::string* why);

// Where the window game plays without --dir: enters the player's own folder, made on the first
// start with the pictures that came with the program at program (fromGames beside it, as
// FindInstalledPictures looks). False after saying why not through say; a picture not copied
// is said and the game plays on.
using Say = void (*)(const std::string& what, const std::string& why);
bool EnterPlayersFolder(const std::filesystem::path& program,
                        const std::filesystem::path& fromGames, Say say);

// The current folder's absolute path; empty when it cannot be had.
std::string CurrentFolder();

}  // namespace jw::app
