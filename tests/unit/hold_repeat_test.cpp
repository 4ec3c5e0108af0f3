// A held control on the game's clock: its keys at the press, again 400 ms later and every 50 ms
// after that, until it is let go or another control is pressed; the times are the timeline's
// own, so a recording holds them exactly.
#include <gtest/gtest.h>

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
    timeline_.Delay(2000);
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

TEST_F(HoldRepeatTest, AnotherPressEndsTheHoldAndOnlyRepeatingControlsRepeat) {
  timeline_.Press(Keys(Command::MoveLeft), 0, 1);
  timeline_.Delay(470);
  timeline_.Press(Keys(Command::TurnOrAgain), 470 * Ms, 2);  // two keys, no repeat
  EXPECT_EQ(TypedInTwoSeconds(), "j0 j400 j450 k470 a470");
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
