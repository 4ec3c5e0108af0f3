// The game's words for a screen reader, made from its state: the level once when it rises, the
// pause and its end, the end of a game with its score, the name dialog, the Top Ten and the
// again prompt with its answers; the standing on every change of the status texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/game_loop.h"
#include "game/matches.h"
#include "game/views.h"
#include "game/words.h"
#include "scores/dialogs.h"
#include "scores/high_scores.h"
#include "support/fake_backend.h"

namespace jw {
namespace {

using Said = std::vector<std::string>;

class GameWordsTest : public test::FakeBackendTest {};

TEST_F(GameWordsTest, ALevelIsSaidOnceWhenItRises) {
  SayNewGame();
  EXPECT_EQ(keys_.said, (Said{"name: ", "top ten: ", "prompt: ", "play: A new game: Level 0."}));
  keys_.said.clear();
  scoring.Score = 12;
  game.JewelsCleared = 3;
  DrawStatus();
  EXPECT_EQ(keys_.said, Said{});  // the score alone is not said unasked
  EXPECT_EQ(keys_.standing, "Playing: score 12, level 0, 3 jewels cleared.");
  scoring.Level = 1;
  DrawStatus();
  scoring.Score = 20;
  DrawStatus();
  EXPECT_EQ(keys_.said, Said{"play: Level 1."});
  EXPECT_EQ(keys_.standing, "Playing: score 20, level 1, 3 jewels cleared.");
}

TEST_F(GameWordsTest, ThePauseIsSaidAndItsEnd) {
  std::vector<std::string> saidAtKey;
  keys_.beforeKey = [&](size_t) { saidAtKey = keys_.said; };
  keys_.Add({'x', 0});
  PauseGame();
  EXPECT_EQ(saidAtKey, Said{"play: Paused. Press any key to continue."});
  EXPECT_EQ(keys_.said.back(), "play: Playing again.");
}

TEST_F(GameWordsTest, TheEndOfAGameSaysItsScore) {
  scoring.Level = 4;
  scoring.Score = 345;
  game.JewelsCleared = 61;
  SayGameOver();
  EXPECT_EQ(keys_.said, Said{"play: Game over: score 345, level 4, 61 jewels cleared."});
  EXPECT_EQ(keys_.standing, "Game over: score 345, level 4, 61 jewels cleared.");
}

TEST_F(GameWordsTest, TheDialogsSayTheirTextsTheTopTenAndTheAnswersAsLists) {
  keys_.Type("Ann");
  keys_.Add(test::KeyEnter);
  UpdateHighScores(120);  // no table yet: the score takes the first place
  ASSERT_EQ(keys_.said.size(), 3u);
  EXPECT_EQ(keys_.said[0], "name: You have a high score. Enter your name, then press Enter.");
  EXPECT_EQ(keys_.said[1], "name: Your name: Ann.");
  std::string topTen = "top ten: Top Ten | Ann, 120 points";
  for (int k = 2; k <= 10; ++k) topTen += " | no name, 0 points";  // the places still free
  EXPECT_EQ(keys_.said[2], topTen);
  keys_.said.clear();

  keys_.Add({'e', 0});
  EXPECT_FALSE(AskAgain());
  EXPECT_EQ(keys_.said, Said{"prompt: Another game? Press a key: | A: again | E: enough | "
                             "L: list high scores"});
}

}  // namespace
}  // namespace jw
