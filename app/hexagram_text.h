// Hexagram text files: "ICH" + number + ".TXT" in the texts folder, Windows-1252 lines with
// markers "*JULGAMENTO", "*IMAGEM", "*LINHAS", "*1" ... "*6" and "*T". These are the rules by
// which the screen takes the first paragraph of a section.
#pragma once

#include <string>
#include <vector>

namespace app {

// The file name of hexagram n in a folder that ends with a backslash.
std::string HexagramTextPath(const std::string& textFolder, int n);

// Reads every line of a text file (without line ends). False when it cannot be opened, or when
// it holds more than plat::kMaxWholeText bytes (tooLarge is then set, when given).
bool ReadTextLines(const std::string& programPath, std::vector<std::string>& lines,
                   bool* tooLarge = nullptr);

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

namespace app {

// The hexagram file in use: opened by OpenHexagramText, read from its first line.
struct HexagramFile {
  bool open = false;
  int number = 0;
  std::vector<std::string> lines;
  size_t pos = 0;
};
HexagramFile& HexagramFileState();
void InitHexagramFile();

// Opens the file of hexagram n; on failure writes the not-found message, plays its prompt and
// returns false.
bool OpenHexagramText(int n);
void CloseHexagramText();
// Writes the damaged-file message for hexagram n and plays its prompt.
void ReportDamagedText(int n);

// Screen rules on the open file, reading onward from its position: the judgement's and the
// image's first paragraphs. False (after the damaged-file message) when the marker is missing.
bool JudgementParagraph(std::vector<std::string>& paragraph);
bool ImageParagraph(std::vector<std::string>& paragraph);

// Copy operations into the application's output file. False only when the hexagram file cannot
// be opened.
bool WriteDiagnosticText(bool whole);
bool WriteMovingLinesText();
void WriteLineEntry(char k);
bool WritePrognosticText(bool whole, bool always);

}  // namespace app
