// jewelwell-pic: makes background pictures for the game from PNG images and shows them again.
#include <iostream>

#include "pic/commands.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return jw::pic::RunPicTool(args, std::cout, std::cerr);
}
