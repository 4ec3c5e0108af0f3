// The replay script parser on arbitrary text, up to past the longest line it takes. A script it
// takes must be in time order, and writing its timeline out again as a recording does must give
// back the same run; an error it gives shows only printable text.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "replay/replay_script.h"
#include "replay/script_writer.h"

namespace {

using jw::ReplayScript;
using jw::ScriptItem;

// The script a recording of the same run would write: the clock, every item at its moment, the end.
std::string Rewritten(const ReplayScript& script) {
  char* text = nullptr;
  size_t length = 0;
  std::FILE* out = open_memstream(&text, &length);
  FUZZ_CHECK(out != nullptr);
  {
    jw::ScriptWriter writer(out);
    writer.Clock(script.clock);
    for (const ScriptItem& item : ScriptItems(script)) writer.Item(item);
    writer.End(script.endTime);
  }
  std::fclose(out);
  std::string result(text, length);
  std::free(text);
  return result;
}

// The program sees a key's code and, for an extended key, its scan code: that is what must
// come back.
bool SameForTheProgram(const ScriptItem& a, const ScriptItem& b) {
  if (a.kind != b.kind || a.time != b.time) return false;
  if (a.kind == ScriptItem::Snap) return a.file == b.file;
  return a.ascii == b.ascii && (a.ascii != 0 || a.scan == b.scan);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ReplayScript script;
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (const auto error = jw::ParseReplayScript(text, &script)) {
    FUZZ_CHECK(error->line >= 1 && !error->message.empty());
    // An error echoes the line's bytes only as printable text.
    for (const char c : error->message) FUZZ_CHECK(c >= 32 && c < 127);
    return 0;
  }
  const std::vector<ScriptItem> items = ScriptItems(script);
  uint64_t last = 0;
  for (const ScriptItem& item : items) {
    FUZZ_CHECK(item.time >= last);
    last = item.time;
  }
  FUZZ_CHECK(script.endTime >= last);
  for (size_t i = 0; i < script.files.size(); ++i) {
    for (size_t j = i + 1; j < script.files.size(); ++j) {
      FUZZ_CHECK(script.files[i].name != script.files[j].name);
    }
  }

  ReplayScript again;
  const std::string rewritten = Rewritten(script);
  const auto error = jw::ParseReplayScript(rewritten, &again);
  if (error)
    std::fprintf(stderr, "%s\nline %d: %s\n", rewritten.c_str(), error->line,
                 error->message.c_str());
  FUZZ_CHECK(!error);
  FUZZ_CHECK(again.endTime == script.endTime);
  FUZZ_CHECK(again.clock.hours == script.clock.hours &&
             again.clock.minutes == script.clock.minutes &&
             again.clock.seconds == script.clock.seconds &&
             again.clock.hundredths == script.clock.hundredths);
  const std::vector<ScriptItem> againItems = ScriptItems(again);
  FUZZ_CHECK(againItems.size() == items.size());
  for (size_t i = 0; i < items.size(); ++i) {
    FUZZ_CHECK(SameForTheProgram(againItems[i], items[i]));
  }
  return 0;
}
