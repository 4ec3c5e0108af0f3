/*
 * Writes a frame of colour indices and its 6-bit palette to a PNG file, reads them back and
 * compares, then checks that failures return false. Tests on the SnapshotTest fixture use relative
 * names and count on the current folder being empty at the start, since they compare its whole
 * listing.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "replay/png_snapshot.h"
#include "screen/frame_buffer.h"
#include "support/temp_dir.h"

namespace jw {
namespace {

class SnapshotTest : public test::TempDirTest {};

// The iterator gives names in no set order, so comparing the result with a list is sound for a
// single entry; sort first for more.
std::vector<std::string> FilesHere() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

// 255/63 is 85/21, whose multiples never end in one half, so ties cannot arise: 1 gives 4.05,
// hence 4, and 32 gives 129.52, hence 130.
TEST(SnapshotComponentTest, SixBitComponentsRoundToEightBits) {
  for (int v = 0; v < 64; ++v) {
    EXPECT_EQ(Component8(static_cast<uint8_t>(v)), std::lround(v * 255.0 / 63)) << v;
  }
}

TEST_F(SnapshotTest, IndicesAndPaletteComeBack) {
  std::vector<uint8_t> frame(ScreenBytes);
  // The k / 320 term keeps rows from repeating every four: row 4 starts with 4, not 0.
  for (int k = 0; k < ScreenBytes; ++k) frame[k] = static_cast<uint8_t>((k * 7 + k / 320) % 256);
  uint8_t palette[256][3];
  for (int i = 0; i < 256; ++i) {
    // Components stay within 0 to 63 and differ by channel, as in {1, 5, 62} for entry 1, so
    // swapped channels show.
    palette[i][0] = i % 64;
    palette[i][1] = (i * 5) % 64;
    palette[i][2] = 63 - i % 64;
  }
  std::string error;
  ASSERT_TRUE(WritePngSnapshot("shot.png", frame.data(), palette, &error)) << error;
  EXPECT_EQ(FilesHere(), std::vector<std::string>{"shot.png"});

  std::vector<uint8_t> indices;
  std::array<std::array<uint8_t, 3>, 256> palette8;
  ASSERT_TRUE(ReadPngSnapshot("shot.png", &indices, &palette8, &error)) << error;
  EXPECT_EQ(indices, frame);
  for (int i = 0; i < 256; ++i) {
    for (int c = 0; c < 3; ++c) ASSERT_EQ(palette8[i][c], Component8(palette[i][c])) << i;
  }
}

TEST_F(SnapshotTest, FailedSnapshotLeavesNothingBehind) {
  std::vector<uint8_t> frame(ScreenBytes, 3);
  uint8_t palette[256][3] = {};
  std::filesystem::create_directory("taken");  // the rename over a folder fails
  std::string error;
  EXPECT_FALSE(WritePngSnapshot("taken", frame.data(), palette, &error));
  EXPECT_NE(error.find("taken"), std::string::npos);
  EXPECT_EQ(FilesHere(), std::vector<std::string>{"taken"});
  EXPECT_FALSE(WritePngSnapshot("no/such/folder/shot.png", frame.data(), palette, &error));
  EXPECT_FALSE(ReadPngSnapshot("missing.png", nullptr, nullptr, &error));
  EXPECT_EQ(FilesHere(), std::vector<std::string>{"taken"});
}

TEST_F(SnapshotTest, ReaderRefusesAFileThatIsNoPicture) {
  // The first four bytes match the PNG signature and the rest do not.
  test::WriteFileBytes("junk.png", {0x89, 'P', 'N', 'G', 1, 2, 3});
  std::string error;
  EXPECT_FALSE(ReadPngSnapshot("junk.png", nullptr, nullptr, &error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace jw
