// SIGTERM and SIGINT while "Kel.His" is rewritten: the signal ends the program at the next wait,
// and the rewrite has none inside it, so the file is always the old table or the new one, whole,
// and no temporary file is left behind.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "game/matches.h"
#include "platform/record_file.h"
#include "platform/services.h"
#include "scores/high_scores.h"
#include "scores/score_list.h"
#include "support/fake_backend.h"

namespace jw {
namespace {

using test::KeyEnter;
using test::ReadFileBytes;
using test::WriteFileBytes;

// Ten records with the points -1 .. -10: a score of 0 beats the first of them, so every game
// of a session adds its entry and every rewrite gives a table of its own.
std::vector<uint8_t> OldTable() {
  std::vector<uint8_t> bytes;
  for (int k = 1; k <= TableSize; ++k) {
    const ScoreRecord r = MakeScoreRecord("OLD" + std::to_string(k), -k);
    const auto* p = reinterpret_cast<const uint8_t*>(&r);
    bytes.insert(bytes.end(), p, p + sizeof r);
  }
  return bytes;
}

// The table after n games of the session below: G1 .. Gn with 0 points, then the old records.
std::vector<uint8_t> TableAfter(int games) {
  std::vector<uint8_t> bytes;
  for (int g = 1; g <= games; ++g) {
    const ScoreRecord r = MakeScoreRecord(std::string("G").append(std::to_string(g)), 0);
    const auto* p = reinterpret_cast<const uint8_t*>(&r);
    bytes.insert(bytes.end(), p, p + sizeof r);
  }
  const std::vector<uint8_t> old = OldTable();
  bytes.insert(bytes.end(), old.begin(), old.end() - games * ScoreRecordSize);
  return bytes;
}

std::vector<std::string> Listing(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

class HardeningSignalsTest : public test::FakeBackendTest {
 protected:
  void TearDown() override {
    RecordFileWrite = ::write;
    FakeBackendTest::TearDown();
  }
};

// The signal that the write call sends to the program at write number signalAt of the rewrite.
int writesSoFar = 0, signalAt = 0, signalNumber = SIGTERM;
ssize_t SignallingWrite(int fd, const void* buffer, size_t size) {
  if (++writesSoFar == signalAt) ::kill(::getpid(), signalNumber);
  return ::write(fd, buffer, size);
}

// The line a signal's end leaves on stderr, as a death test's pattern.
std::string EndLine(int sig) {
  const char* cause = sig == SIGINT   ? "Ctrl\\+C \\(SIGINT\\)"
                      : sig == SIGHUP ? "the terminal closing \\(SIGHUP\\)"
                                      : "a request to stop \\(SIGTERM\\)";
  return std::string("jewelwell: ") + cause + " ended the game; the high-score table is whole\n";
}

// At every write of the rewrite in turn: the rewrite still completes, and the program ends at
// its next wait, the again prompt, with 128 + the signal and the line saying the table is whole.
TEST_F(HardeningSignalsTest, SignalDuringTheRewriteEndsTheProgramAfterIt) {
  for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
    for (int k = 1; k <= TableSize; ++k) {
      SCOPED_TRACE("signal " + std::to_string(sig) + " at write " + std::to_string(k));
      WriteFileBytes(HighScoreFile, OldTable());
      EXPECT_EXIT(
          {
            writesSoFar = 0;
            signalAt = k;
            signalNumber = sig;
            RecordFileWrite = SignallingWrite;
            scoring.Score = 0;
            keys_.Type("G1");
            keys_.Add(KeyEnter);
            UpdateHighScores(scoring.Score);
            std::fprintf(stderr, "rewritten\n");
            GetKey();
          },
          ::testing::ExitedWithCode(ExitForSignal(sig)), "^rewritten\n" + EndLine(sig) + "$");
      EXPECT_EQ(ReadFileBytes(HighScoreFile), TableAfter(1));
      EXPECT_EQ(Listing(dir_), std::vector<std::string>{HighScoreFile});
    }
  }
}

// Before the rewrite (while the name is typed) the program ends at once: the old table stays.
TEST_F(HardeningSignalsTest, SignalBeforeTheRewriteLeavesTheOldTable) {
  WriteFileBytes(HighScoreFile, OldTable());
  EXPECT_EXIT(
      {
        keys_.beforeKey = [](size_t taken) {
          if (taken == 1) ::kill(::getpid(), SIGTERM);
        };
        scoring.Score = 0;
        keys_.Type("G1");
        keys_.Add(KeyEnter);
        UpdateHighScores(scoring.Score);
      },
      ::testing::ExitedWithCode(ExitForSignal(SIGTERM)), "^" + EndLine(SIGTERM) + "$");
  EXPECT_EQ(ReadFileBytes(HighScoreFile), OldTable());
  EXPECT_EQ(Listing(dir_), std::vector<std::string>{HighScoreFile});
}

// The real program, a session of ten games that each rewrite the table, signalled at random
// moments: the table is always one of the eleven the session passes through.
TEST_F(HardeningSignalsTest, SignalAtRandomMomentsOfARealSessionLeavesAWholeTable) {
  // Ten games that each add an entry, then twenty that rewrite the full table as it is.
  constexpr int Games = 10, MoreGames = 20, Runs = 120;
  std::string script = "clock 12:00:00.00\n";
  for (int g = 1; g <= Games; ++g) {
    script +=
        "wait 2\nkey esc\nwait 1\ntype G" + std::to_string(g) + "\nkey enter\nwait 1\nkey a\n";
  }
  for (int g = 1; g <= MoreGames; ++g) script += "wait 2\nkey esc\nwait 1\nkey a\n";
  script += "wait 2\nkey esc\nwait 1\nkey e\nwait 5\n";
  WriteFileBytes("session.txt", std::vector<uint8_t>(script.begin(), script.end()));
  std::vector<std::vector<uint8_t>> tables;
  for (int g = 0; g <= Games; ++g) tables.push_back(TableAfter(g));

  // Runs a script, sending sig after delay (none when negative); returns the wait status and
  // how long the run took.
  auto run = [](const char* name, std::chrono::microseconds delay, int sig) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::execl(JEWELWELL_BINARY, "jewelwell", "--replay", name, "--headless", "--in-place", nullptr);
      ::_exit(127);
    }
    if (delay.count() >= 0) {
      std::this_thread::sleep_for(delay);
      ::kill(pid, sig);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return std::pair(status, std::chrono::duration_cast<std::chrono::microseconds>(
                                 std::chrono::steady_clock::now() - start));
  };

  // The signals fall between the end of the start-up, timed with a script that plays nothing,
  // and a little past the end of the session.
  const std::string nothing = "wait 1\n";
  WriteFileBytes("nothing.txt", std::vector<uint8_t>(nothing.begin(), nothing.end()));
  const auto startUp = run("nothing.txt", std::chrono::microseconds(-1), 0).second;
  std::filesystem::remove("nothing.txt");
  WriteFileBytes(HighScoreFile, OldTable());
  const auto [whole, session] = run("session.txt", std::chrono::microseconds(-1), 0);
  ASSERT_TRUE(WIFEXITED(whole) && WEXITSTATUS(whole) == 0) << "status " << whole;
  ASSERT_EQ(ReadFileBytes(HighScoreFile), tables[Games]);

  std::mt19937 random(20240607);
  std::uniform_int_distribution<long> moment(startUp.count() / 2,
                                             std::max(startUp.count(), session.count() * 11 / 10));
  int interrupted = 0, gamesSeen[Games + 1] = {};
  for (int n = 0; n < Runs; ++n) {
    WriteFileBytes(HighScoreFile, OldTable());
    const int sig = n % 2 == 0 ? SIGTERM : SIGINT;
    const int status = run("session.txt", std::chrono::microseconds(moment(random)), sig).first;
    // Killed before the handler was in, ended by the signal, or done before it came.
    const bool killed = WIFSIGNALED(status) && WTERMSIG(status) == sig;
    const bool broke = WIFEXITED(status) && WEXITSTATUS(status) == ExitForSignal(sig);
    const bool done = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    ASSERT_TRUE(killed || broke || done) << "run " << n << ": status " << status;
    interrupted += broke;
    const std::vector<uint8_t> now = ReadFileBytes(HighScoreFile);
    const auto found = std::find(tables.begin(), tables.end(), now);
    ASSERT_NE(found, tables.end()) << "run " << n << ": a table of " << now.size() << " bytes";
    ++gamesSeen[found - tables.begin()];
    ASSERT_EQ(Listing(dir_), (std::vector<std::string>{HighScoreFile, "session.txt"}))
        << "run " << n;
  }
  std::string seen;
  for (int g = 0; g <= Games; ++g) seen.append(" ").append(std::to_string(gamesSeen[g]));
  std::printf(
      "start-up %ld us, session %ld us; %d of %d runs ended by the signal; tables after "
      "0..10 games:%s\n",
      static_cast<long>(startUp.count()), static_cast<long>(session.count()), interrupted, Runs,
      seen.c_str());
  EXPECT_GT(interrupted, 0);
}

}  // namespace
}  // namespace jw
