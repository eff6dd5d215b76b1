// Hexagram text files: "ICH" + number + ".TXT" in the texts folder, Windows-1252 lines with
// markers "*JULGAMENTO", "*IMAGEM", "*LINHAS", "*1" ... "*6" and "*T". These are the rules by
// which the screen takes the first paragraph of a section.
#pragma once

#include <string>
#include <vector>

namespace app {

// The file name of hexagram n in a folder that ends with a backslash.
std::string HexagramTextPath(const std::string& textFolder, int n);

// Reads every line of a text file (without line ends). False when it cannot be opened.
bool ReadTextLines(const std::string& programPath, std::vector<std::string>& lines);

// A reader over a file's lines that never goes past the end.
struct TextCursor {
  const std::vector<std::string>* lines = nullptr;
  size_t pos = 0;
};

// The first paragraph after the first line (from the cursor on) whose first 7 characters are
// `marker7` ("*JULGAM", "*IMAGEM"): empty lines after the marker are skipped, and the paragraph
// runs to the first empty line or the end of the file. False when no such marker line is found
// (the file is damaged). The cursor is left after the paragraph.
bool SectionParagraph(TextCursor& cursor, const std::string& marker7,
                      std::vector<std::string>& paragraph);

// The entry of line key k ('1' ... '6' or 'T'), searched from the top of the file: its heading
// (the first non-empty line after the marker) and its first paragraph. False when the marker is
// missing or nothing follows it.
bool LineEntry(const std::vector<std::string>& lines, char k, std::string& heading,
               std::vector<std::string>& paragraph);

}  // namespace app
