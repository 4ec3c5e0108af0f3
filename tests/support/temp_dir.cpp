/*
 * Gives each test a private current directory and small helpers that read and write whole files
 * there by relative name. SetUp remembers the old directory, and TearDown returns to it before
 * deleting.
 */
#include "support/temp_dir.h"

#include <fstream>
#include <iterator>

#include "app/app_system.h"
#include "platform/path_text.h"

namespace jw::test {

void TempDirTest::SetUp() {
  oldDir_ = std::filesystem::current_path();
  // The X's are a pattern that MakeUniqueFolder replaces in place.
  std::string pattern = PathText(std::filesystem::temp_directory_path() / "jewelwell-test-XXXXXX");
  ASSERT_TRUE(MakeUniqueFolder(&pattern));
  dir_ = TextPath(pattern);
  std::filesystem::current_path(dir_);
}

void TempDirTest::TearDown() {
  std::filesystem::current_path(oldDir_);
  std::error_code ignored;
  // A test may have taken rights off its folder; without write access its entries could not be
  // removed.
  std::filesystem::permissions(dir_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(dir_, ignored);
}

// A file that cannot be opened gives an empty vector, the same as an empty file.
std::vector<uint8_t> ReadFileBytes(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFileBytes(const std::string& name, const std::vector<uint8_t>& bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> Bytes(const std::string& text) {
  return {text.begin(), text.end()};
}

std::string Text(const std::vector<uint8_t>& bytes) {
  return {bytes.begin(), bytes.end()};
}

}  // namespace jw::test
