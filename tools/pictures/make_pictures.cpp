// Makes the game's five background pictures, back1.pic .. back5.pic, into the folder given on
// the command line.
#include <filesystem>
#include <iostream>
#include <string>

#include "picture/backgrounds.h"
#include "screen/background.h"

// Returns 2 for a wrong command line and 1 when a picture cannot be made or written. Work stops at
// the first failure, and pictures already written stay in the folder.
int main(int argc, char** argv) {
  using namespace jw::pic;
  constexpr char Program[] = "jewelwell_make_pictures";
  if (argc != 2) {
    std::cerr << Program << ": one folder to write the pictures into, please\n"
              << "usage: " << Program << " FOLDER\n";
    return 2;
  }
  std::filesystem::path folder = argv[1];
  try {
    std::filesystem::create_directories(folder);
    for (int n = 0; n < jw::PictureCount; ++n) {
      const std::string name = jw::PictureNames[n];
      // Names count from 0 but backgrounds from 1, so PictureNames[0] goes with MakeBackground(1).
      Picture picture = MakeBackground(n + 1);
      // An empty string means no faults; testing before the write keeps a faulty picture off the
      // disk.
      if (std::string faults = RampFaults(picture); !faults.empty()) {
        std::cerr << Program << ": " << name << ": should use exactly the shades 64..127, but"
                  << faults << "\n";
        return 1;
      }
      WriteFileAtomically((folder / name).string(), picture);
    }
  } catch (const std::exception& error) {
    std::cerr << Program << ": " << error.what() << "\n";
    return 1;
  }
  return 0;
}
