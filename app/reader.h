// The text reader: shows a text file, reads it aloud from the top, and lets the user move by
// line, paragraph and page, search, and close it with Esc.
#pragma once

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
// Loads the file (Windows-1252 text) and cuts it into rows; false when it cannot be read or is
// too large (tooLarge is then set).
bool LoadReaderFile(const std::string& programPath);
// Cuts one line of text into rows of at most `width` characters, at blanks where possible.
std::vector<std::string> WrapLine(const std::string& line, size_t width);
// Finds the next row after `from` (wrapping round) that contains text, ignoring case; -1 if none.
int FindRow(const std::string& text, int from);
// The reader's main loop; returns when the user closes it.
void RunReader();

}  // namespace app
