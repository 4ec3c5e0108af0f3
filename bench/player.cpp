#include "player.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>

#include "app/replay_folder.h"
#include "game/board.h"
#include "game/game_loop.h"
#include "game/matches.h"
#include "platform/backend.h"
#include "platform/key_table.h"
#include "platform/services.h"
#include "platform/timeline.h"
#include "platform/video.h"
#include "replay/script_writer.h"
#include "scores/dialogs.h"
#include "screen/background.h"

namespace jw::bench {

namespace {

namespace fs = std::filesystem;

struct WorkloadDone {};

// The name dialog's box (text cells 5..36 by 10..16, background colour 9), as the player sees it:
// a row of blank cells inside it, all of the box's colour.
bool NameBoxShown() {
  constexpr int Y = 8 * (11 - 1) + 3, FromX = 8 * (6 - 1), ToX = 8 * (35 - 1);
  constexpr uint8_t NameBg = 9;
  for (int x = FromX; x < ToX; x += 7) {
    if (video.FrameBuffer[x + ScreenWidth * Y] != NameBg) return false;
  }
  return true;
}

class Player;
Player* playing = nullptr;

// A person at the keyboard: sees the screen and the stick, plans a few keys at a time with a
// reaction first, and types them a fraction of a second apart. Keys come in as the window's do
// (appended when the program looks for input), so the recording is what --record would write.
class Player final : public Timeline {
 public:
  Player(TimeOfDay clock, uint64_t endTime, uint32_t seed)
      : Timeline(clock, endTime), random_(seed) {}

  void GameEnded() {
    gameOver_ = true;
    ++games;
  }
  int games = 0;

 protected:
  void PumpInput() override {
    const uint64_t now = NowNs();
    if (now < busyUntil_) return;
    at_ = now;
    if (dialogs.PromptShown) return AnswerPrompt();
    if (gameOver_) {
      if (!nameTyped_ && NameBoxShown()) TypeName();
      return;  // the table is being read, or the prompt is yet to come
    }
    if (game.Paused) {
      Think(1000, 6000);
      Press("p");
      return;
    }
    PlayStick();
  }

  [[noreturn]] void Finish() override { throw WorkloadDone{}; }

 private:
  uint32_t Below(uint32_t n) { return random_() % n; }
  bool Chance(uint32_t percent) { return Below(100) < percent; }
  // A pause of a person's length, to the nanosecond, before the next key.
  void Think(uint32_t fromMs, uint32_t toMs) {
    at_ += (fromMs + Below(toMs - fromMs + 1)) * NsPerMs + Below(NsPerMs);
  }
  void Press(const char* name) {
    const BiosKey key = name[1] == 0 ? KeyForChar(static_cast<uint8_t>(name[0])) : *KeyByName(name);
    Append({TimelineItem::Key, at_, key.ascii, key.scan});
    busyUntil_ = at_;
  }

  void AnswerPrompt() {
    Think(400, 1500);
    if (!listed_ && Chance(15)) {
      Press("l");
      listed_ = true;
      return;  // reads the list, then answers
    }
    Press("a");
    gameOver_ = nameTyped_ = listed_ = false;
    newGame_ = true;
    lastY_ = 1000;
  }

  void TypeName() {
    static const char* const Names[] = {"ann", "bob",   "Kel", "mara",    "J. Doe", "zed",
                                        "pat", "Robin", "x",   "grandma", "Li",     "Sam the Man"};
    const std::string name = Names[Below(std::size(Names))];
    Think(600, 2000);
    for (size_t k = 0; k < name.size(); ++k) {
      if (k > 0) Think(90, 260);
      if (Chance(4)) {  // a slip, taken back
        Press("q");
        Think(150, 400);
        Press("backspace");
        Think(90, 200);
      }
      const char letter[2] = {name[k], 0};
      Press(name[k] == ' ' ? "space" : letter);
    }
    Think(200, 600);
    Press("enter");
    nameTyped_ = true;
  }

  // The column whose top jewel is lowest, mostly; now and then any column.
  int TargetColumn() {
    if (Chance(30)) return 1 + static_cast<int>(Below(7));
    int best = EntryColumn, bestTop = 0;
    for (int column = 1; column <= 7; ++column) {
      int top = TopRow;
      while (top < FloorRow && board(column, top) == CellEmpty) ++top;
      if (top > bestTop) best = column, bestTop = top;
    }
    return best;
  }

  void PlayStick() {
    const bool fresh = stick.StickY < lastY_ || (lastLanded_ && !stick.Landed);
    lastY_ = stick.StickY;
    lastLanded_ = stick.Landed;
    if (!fresh || stick.Landed) return;  // the plan for this stick is typed; it falls
    if (newGame_) {
      newGame_ = false;
      ChooseLevel();
    }
    Think(150, 380);
    if (Chance(2)) {  // a break
      Press("p");
      return;
    }
    if (Chance(1)) {  // gives the game up
      Press("esc");
      return;
    }
    for (uint32_t turns = Below(4); turns > 0; --turns) {
      Press("k");
      Think(110, 230);
    }
    const int target = TargetColumn();
    for (int x = stick.StickX; x != target; x += target < x ? -1 : 1) {
      Press(target < x ? "j" : "l");
      Think(80, 190);
    }
    if (Chance(85)) {  // drops it rather than waiting for it
      for (uint32_t steps = 6 + Below(14); steps > 0; --steps) {
        Press("space");
        Think(30, 75);
      }
    } else if (Chance(5)) {
      Press("n");
    }
  }

  // A person picks a speed to start at: often the slowest, else anything up to the fastest.
  void ChooseLevel() {
    uint32_t level = Chance(25) ? 0 : 1 + Below(10);
    Think(300, 900);
    for (; level > 0; --level) {
      Press("+");
      Think(90, 180);
    }
    if (Chance(12)) {
      Press("n");
      Think(200, 500);
    }
  }

  std::mt19937 random_;
  uint64_t busyUntil_ = 0, at_ = 0;
  bool gameOver_ = false, nameTyped_ = false, listed_ = false, newGame_ = true;
  int lastY_ = 1000;
  bool lastLanded_ = false;
};

// A private folder with the current folder's pictures, the current folder while it lives.
class PrivateFolder {
 public:
  PrivateFolder() : old_(fs::current_path()) {
    std::string name = (fs::temp_directory_path() / "jewelwell-player.XXXXXX").string();
    if (mkdtemp(name.data()) == nullptr) throw fs::filesystem_error("mkdtemp", std::error_code());
    dir_ = name;
    for (const char* picture : PictureNames) {  // the pictures only: the games start a table
      std::error_code missing;
      fs::copy_file(old_ / picture, dir_ / picture, missing);
    }
    fs::current_path(dir_);
  }
  ~PrivateFolder() {
    std::error_code ignored;
    fs::current_path(old_, ignored);
    fs::remove_all(dir_, ignored);
  }

 private:
  fs::path old_, dir_;
};

}  // namespace

RecordingStats WritePlayerRecording(std::FILE* out, uint64_t ticks, uint32_t seed) {
  PrivateFolder folder;
  std::mt19937 random(seed);
  const TimeOfDay clock{static_cast<uint8_t>(random() % 24), static_cast<uint8_t>(random() % 60),
                        static_cast<uint8_t>(random() % 60), static_cast<uint8_t>(random() % 100)};
  Player player(clock, TickTime(ticks), random());
  ScriptWriter writer(out);
  writer.Line("# jewelwell recording; replay with: jewelwell --replay FILE [--headless]");
  writer.Clock(clock);
  for (const StartFile& file : DescribeFolder()) writer.Line(StartFileLine(file));
  RecordingStats stats;
  player.onDeliver = [&](const TimelineItem& item) {
    writer.Item(item);
    ++stats.keys;
  };
  playing = &player;
  SetGameEndHook([](const GameEnd&) { playing->GameEnded(); });
  InstallBackend(&player);
  try {
    RunGame();
  } catch (const WorkloadDone&) {
  }
  writer.End(player.NowNs());
  stats.games = player.games;
  InstallBackend(nullptr);
  SetTimerHook(nullptr);
  SetGameEndHook(nullptr);
  RunExitSteps();
  ClearKeyboard();
  playing = nullptr;
  return stats;
}

}  // namespace jw::bench
