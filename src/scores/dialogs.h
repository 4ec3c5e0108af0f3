// The end-of-game dialogs: the name, the Top Ten, the again prompt, and the line input.
#pragma once

namespace jw {

// True for another game, false to stop.
bool AskAgain();
void ShowTopTen();

}  // namespace jw
