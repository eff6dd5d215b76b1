// The text reader: shows a text file, reads it aloud from the top, and lets the user move by
// line, paragraph and page, search, and close it with Esc.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace app {

struct Reader {
  std::string fileName;
  std::vector<std::string> rows;  // the text cut into screen rows of at most 79 characters
  int current = 0;                // the row being read
  int top = 0;                    // the first row shown
  std::string search;             // the last text searched for
  bool tooLarge = false;          // the file was refused: more than plat::kMaxWholeText bytes
};

Reader& ReaderState();

// A key of the reader: one byte, or the second byte of an extended key (see console/key_codes.h),
// its name as the README's key table writes it, and what it does. A key that moves the reading
// row is followed by a redraw and the new row read aloud; a key without an action closes the
// reader.
struct ReaderKey {
  bool extended;
  uint8_t code;
  const char* name;
  void (*action)();
  bool moves;
};
// The reader's keys, in the order the README lists them; any other key only stops the speech.
const std::vector<ReaderKey>& ReaderKeys();
void InitReader();
// Loads the file (Windows-1252 text) and cuts it into rows; false when it cannot be read or is
// too large (tooLarge is then set).
bool LoadReaderFile(const std::string& programPath);
// The reader window's title: "Hexafala - Leitor - " and what it shows: the text's first line
// for the program's temporary file, else the file's name.
std::string ReaderTitle();
// Cuts one line of text into rows of at most `width` characters, at blanks where possible.
std::vector<std::string> WrapLine(const std::string& line, size_t width);
// Finds the next row after `from` (wrapping round) that contains text, ignoring case; -1 if none.
int FindRow(const std::string& text, int from);
// The reader's main loop; returns when the user closes it.
void RunReader();

}  // namespace app
