// ReadLine and AskAgain on arbitrary keys.
//
// Input: one byte choosing the dialog (even: ReadLine, odd: AskAgain), one byte taken as the
// line's limit (signed, so limits outside 1..25 come too), then the keys.
#include <algorithm>

#include "fuzz_support.h"
#include "game/game_loop.h"
#include "platform/services.h"
#include "scores/dialogs.h"
#include "scores/high_scores.h"
#include "scores/score_list.h"

namespace {

jw::fuzz::ByteKeys keys;

void CheckLine(const std::string& text, int limit) {
  FUZZ_CHECK(text.size() <= static_cast<size_t>(std::clamp(limit, 1, jw::NameCapacity)));
  FUZZ_CHECK(text.empty() || text[0] != ' ');
  for (const char c : text) FUZZ_CHECK(c != 0 && c != 8 && c != 13);
  // Enter ends the line, also as the scan code of an extended key.
  FUZZ_CHECK(keys.LastCode() == 13);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  jw::fuzz::SetUpFuzzing(&keys);
  // A table for L to list.
  std::vector<uint8_t> table;
  for (int k = 0; k < jw::TableSize; ++k) {
    const jw::ScoreRecord r = jw::MakeScoreRecord("NAME" + std::to_string(k), 1000 - 100 * k);
    const auto* p = reinterpret_cast<const uint8_t*>(&r);
    table.insert(table.end(), p, p + sizeof r);
  }
  jw::fuzz::WriteWholeFile(jw::HighScoreFile, table.data(), table.size());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  jw::fuzz::ResetGameState();
  const bool again = (data[0] & 1) != 0;
  const int limit = static_cast<int8_t>(data[1]);
  keys.Start(data + 2, size - 2);
  try {
    if (again) {
      const bool more = jw::AskAgain();
      FUZZ_CHECK(jw::dialogs.PromptShown);
      FUZZ_CHECK(keys.LastCode() >= 0 && jw::UpperChar(keys.LastCode()) == (more ? 'A' : 'E'));
    } else {
      std::string text = "left over";
      jw::ReadLine(22, 14, text, limit, 11, 9);
      CheckLine(text, limit);
    }
  } catch (const jw::fuzz::OutOfInput&) {
  } catch (const jw::fuzz::Stopped&) {
    FUZZ_CHECK(false);  // neither dialog has a way to fail
  }
  return 0;
}
