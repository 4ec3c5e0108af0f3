// jewelwell_bench: the benchmarks, run in a fresh temporary folder holding the game's pictures
// (the game reads and writes its files in the current folder). Two more modes serve bench/run:
//   jewelwell_bench --write-script FILE TICKS SEED   writes the long scripted game, carrying
//                                                    the current folder's files
//   jewelwell_bench --write-recording FILE TICKS SEED  writes a recording of a simulated
//                                                    player (bench/player.h); prints its counts
//   jewelwell_bench --bare-window                    a bare window, for start-up comparison
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "app/replay_folder.h"
#include "player.h"
#include "scripted_play.h"
#include "window_setup.h"

namespace {

namespace fs = std::filesystem;

// A temporary folder with the pictures, made the current folder for the benchmarks' lifetime.
class PlayFolder {
 public:
  PlayFolder() {
    std::string name = (fs::temp_directory_path() / "jewelwell-bench.XXXXXX").string();
    if (mkdtemp(name.data()) == nullptr) {
      std::perror("jewelwell_bench: mkdtemp");
      std::exit(1);
    }
    dir_ = name;
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(JEWELWELL_PICTURES_DIR, ignored)) {
      fs::copy_file(entry.path(), dir_ / entry.path().filename(), ignored);
    }
    old_ = fs::current_path();
    fs::current_path(dir_);
  }
  ~PlayFolder() {
    std::error_code ignored;
    fs::current_path(old_, ignored);
    fs::remove_all(dir_, ignored);
  }

 private:
  fs::path dir_, old_;
};

// The long game as a recording would carry it: after the clock, the current folder's files
// (the table and the pictures), so that it replays in a private folder seeded from them, as
// the recordings of the tests do.
std::string WithFolderFiles(const std::string& script) {
  const size_t afterClock = script.find('\n', script.find("clock ")) + 1;
  std::string files;
  for (const jw::StartFile& file : jw::DescribeFolder()) files += jw::StartFileLine(file) + "\n";
  return script.substr(0, afterClock) + files + script.substr(afterClock);
}

int WriteScript(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: jewelwell_bench --write-script FILE TICKS SEED\n");
    return 2;
  }
  std::ofstream out(argv[2], std::ios::binary);
  out << WithFolderFiles(
      jw::bench::LongGameScript(std::strtoull(argv[3], nullptr, 10),
                                static_cast<uint32_t>(std::strtoul(argv[4], nullptr, 10))));
  out.close();
  if (!out) {
    std::fprintf(stderr, "jewelwell_bench: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}

int WriteRecording(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: jewelwell_bench --write-recording FILE TICKS SEED\n");
    return 2;
  }
  std::FILE* out = std::fopen(argv[2], "w");
  if (!out) {
    std::perror(argv[2]);
    return 1;
  }
  const jw::bench::RecordingStats stats =
      jw::bench::WritePlayerRecording(out, std::strtoull(argv[3], nullptr, 10),
                                      static_cast<uint32_t>(std::strtoul(argv[4], nullptr, 10)));
  if (std::fclose(out) != 0) {
    std::fprintf(stderr, "jewelwell_bench: cannot write %s\n", argv[2]);
    return 1;
  }
  std::printf("games=%d\nkeys=%llu\n", stats.games, static_cast<unsigned long long>(stats.keys));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::string(argv[1]) == "--write-script") return WriteScript(argc, argv);
  if (argc >= 2 && std::string(argv[1]) == "--write-recording") return WriteRecording(argc, argv);
  if (argc >= 2 && std::string(argv[1]) == "--bare-window") return jw::bench::RunBareWindow();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
  {
    PlayFolder folder;
    benchmark::RunSpecifiedBenchmarks();
  }
  benchmark::Shutdown();
  return 0;
}
