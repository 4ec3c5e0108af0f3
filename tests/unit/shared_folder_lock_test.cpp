// The lock that others sharing the folder take too (the page's tabs): taken with the folder's
// own lock and let go with it, and a turn not had in time is no lock at all.
#include <gtest/gtest.h>

#include <vector>

#include "platform/file_writer.h"
#include "support/temp_dir.h"

namespace jw {
namespace {

std::vector<const char*> calls;
bool grant = true;

bool Take(double seconds, int* error) {
  calls.push_back(seconds == 2 ? "take 2 s" : "take");
  *error = 0;
  return grant;
}
void Release() {
  calls.push_back("release");
}

class SharedFolderLockTest : public test::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    calls.clear();
    grant = true;
    FolderLockShared = {Take, Release};
  }
  void TearDown() override {
    FolderLockShared = {};
    TempDirTest::TearDown();
  }
};

TEST_F(SharedFolderLockTest, IsTakenWithTheFolderLockAndLetGoWithIt) {
  {
    FolderLock lock;
    int error = -1;
    ASSERT_TRUE(lock.Take("Kel.His", 2, &error));
    EXPECT_EQ(calls, (std::vector<const char*>{"take 2 s"}));
  }
  EXPECT_EQ(calls, (std::vector<const char*>{"take 2 s", "release"}));
}

TEST_F(SharedFolderLockTest, NotHadInTimeIsNoLockAndNothingToLetGo) {
  grant = false;
  {
    FolderLock lock;
    int error = -1;
    EXPECT_FALSE(lock.Take("Kel.His", 2, &error));
    EXPECT_EQ(error, 0);  // a wait, not a failure
  }
  EXPECT_EQ(calls, (std::vector<const char*>{"take 2 s"}));
  // The folder's own lock went with it: another program has it at once.
  FolderLockShared = {};
  FolderLock other;
  int error = -1;
  EXPECT_TRUE(other.Take("Kel.His", 0, &error));
}

}  // namespace
}  // namespace jw
