// What the programs say about files: bytes from a file or the command line shown safely, and
// the file, reason and number of the last failure, for the line that follows a runtime error.
// Kept apart from the services and the file module so that both may report through it.
#pragma once

#include <string>

namespace jw {

// text with every byte outside printable ASCII written as \xHH, for anything echoed from a file
// or the command line.
std::string Printable(const std::string& text);

// Notes that the file name failed with why, which gives the runtime error number. A failure the
// run goes on from (an absent picture) stays noted, so only a stop with the same number tells
// of it.
void NoteFileFailure(const std::string& name, const std::string& why, int number);
// Forgets the last failure: the file's next operation went well.
void NoteFileSuccess();
// The line that follows runtime error number when a file caused it, "jewelwell: FILE:
// Permission denied", or empty.
std::string FileFailureLine(int number);

}  // namespace jw
