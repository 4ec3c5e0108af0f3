// A held control on the game's clock: its keys at the press, again 400 ms later and every 50 ms
// after that, until its holder lets it go, whatever else is pressed meanwhile; the times are the
// timeline's own, so a recording holds them exactly.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/controls.h"
#include "platform/timeline.h"

namespace jw {
namespace {

class HoldRepeatTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallBackend(&timeline_);
    timeline_.onDeliver = [this](const TimelineItem& item) {
      if (item.kind != TimelineItem::Key) return;
      if (!typed_.empty()) typed_ += ' ';
      typed_ += static_cast<char>(item.ascii == ' ' ? '_' : item.ascii);
      typed_ += std::to_string(item.time / NsPerMs);
    };
  }
  void TearDown() override {
    InstallBackend(nullptr);
    ClearKeyboard();
  }
  static const CommandKeys& Keys(Command command) {
    return GameControls()[static_cast<size_t>(command)];
  }
  // The keys typed within the first two seconds, as letter and millisecond ("j0 j400 ...").
  std::string TypedInTwoSeconds() {
    timeline_.Delay(static_cast<uint32_t>(2000 - timeline_.NowNs() / NsPerMs));
    return typed_;
  }

  Timeline timeline_{{}, NoEnd};
  std::string typed_;
};

constexpr uint64_t Ms = NsPerMs;

TEST_F(HoldRepeatTest, AHeldControlRepeatsUntilItIsLetGo) {
  timeline_.Press(Keys(Command::MoveLeft), 0, 1);
  timeline_.Release(1, 600 * Ms);  // the repeat due at the moment it is let go does not come
  EXPECT_EQ(TypedInTwoSeconds(), "j0 j400 j450 j500 j550");
}

TEST_F(HoldRepeatTest, LetGoBeforeTheDelayItTypesOnce) {
  timeline_.Press(Keys(Command::Down), 100 * Ms, 1);
  timeline_.Release(1, 499 * Ms);
  EXPECT_EQ(TypedInTwoSeconds(), "_100");
}

TEST_F(HoldRepeatTest, OnlyItsOwnHolderLetsItGo) {
  timeline_.Press(Keys(Command::MoveRight), 0, 7);
  timeline_.Release(8, 420 * Ms);  // another finger, another pad
  timeline_.Release(7, 520 * Ms);
  EXPECT_EQ(TypedInTwoSeconds(), "l0 l400 l450 l500");
}

// A held control's repeats from firstMs until the two seconds are over.
std::string Repeats(char key, uint64_t firstMs) {
  std::string out;
  for (uint64_t ms = firstMs; ms < 2000; ms += 50)
    out += " " + std::string(1, key) + std::to_string(ms);
  return out;
}

TEST_F(HoldRepeatTest, AnotherPressLeavesTheHoldRepeatingAndOnlyRepeatingControlsRepeat) {
  timeline_.Press(Keys(Command::MoveLeft), 0, 1);
  timeline_.Delay(470);
  timeline_.Press(Keys(Command::TurnOrAgain), 470 * Ms, 2);  // two keys, no repeat
  timeline_.Release(2, 480 * Ms);
  EXPECT_EQ(TypedInTwoSeconds(), "j0 j400 j450 k470 a470" + Repeats('j', 500));
}

TEST_F(HoldRepeatTest, EachHolderRepeatsOnItsOwnAndANewPressByItTakesThePlaceOfTheOld) {
  timeline_.Press(Keys(Command::MoveLeft), 0, 1);
  timeline_.Delay(420);
  timeline_.Press(Keys(Command::Down), 420 * Ms, 2);
  timeline_.Release(1, 500 * Ms);
  timeline_.Delay(880);
  timeline_.Press(Keys(Command::MoveRight), 1300 * Ms, 2);  // the same finger, slid across
  EXPECT_EQ(TypedInTwoSeconds(),
            "j0 j400 _420 j450 _820 _870 _920 _970 _1020 _1070 _1120 _1170 "
            "_1220 _1270 l1300 l1700 l1750 l1800 l1850 l1900 l1950");
}

TEST_F(HoldRepeatTest, PressesNeverLetGoHoldOnlyTheNewestFewAndNothingOnceAllAreLetGo) {
  constexpr uint32_t Presses = 1000;
  for (uint32_t finger = 0; finger < Presses; ++finger) {
    timeline_.Press(Keys(Command::MoveRight), finger * Ms / 4, finger);  // the last at 249.75 ms
  }
  timeline_.ReleaseAll(700 * Ms);
  // Each press typed once, and the newest holds repeated at about 650 and 700 ms, then nothing.
  TypedInTwoSeconds();
  EXPECT_EQ(std::count(typed_.begin(), typed_.end(), 'l'), Presses + 2 * MaxHolds);
  EXPECT_EQ(typed_.substr(typed_.rfind(' ')), " l699");
}

TEST_F(HoldRepeatTest, RepeatsComeBetweenTheOtherEventsInTimeOrder) {
  timeline_.Press(Keys(Command::MoveLeft), 0, 1);
  timeline_.Append({TimelineItem::Key, 425 * Ms, 'x', 45});
  timeline_.Append({TimelineItem::Key, 450 * Ms, 'y', 21});  // at a repeat's moment: first
  timeline_.Release(1, 501 * Ms);
  EXPECT_EQ(TypedInTwoSeconds(), "j0 j400 x425 y450 j450 j500");
}

}  // namespace
}  // namespace jw
