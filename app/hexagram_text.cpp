#include "app/hexagram_text.h"

#include "platform/files.h"

namespace app {

std::string HexagramTextPath(const std::string& textFolder, int n) {
  return textFolder + "ICH" + std::to_string(n) + ".TXT";
}

bool ReadTextLines(const std::string& programPath, std::vector<std::string>& lines) {
  plat::File f;
  if (!f.Open(programPath, plat::File::ForRead)) return false;
  lines.clear();
  std::string line;
  while (f.ReadLine(line)) lines.push_back(line);
  return true;
}

namespace {

void ReadParagraph(const std::vector<std::string>& lines, size_t& pos,
                   std::vector<std::string>& paragraph) {
  paragraph.clear();
  while (pos < lines.size() && lines[pos].empty()) ++pos;
  while (pos < lines.size() && !lines[pos].empty()) paragraph.push_back(lines[pos++]);
}

}  // namespace

bool SectionParagraph(TextCursor& cursor, const std::string& marker7,
                      std::vector<std::string>& paragraph) {
  const auto& lines = *cursor.lines;
  paragraph.clear();
  while (cursor.pos < lines.size() && lines[cursor.pos].compare(0, 7, marker7) != 0) ++cursor.pos;
  if (cursor.pos >= lines.size()) return false;
  ++cursor.pos;
  ReadParagraph(lines, cursor.pos, paragraph);
  return true;
}

bool LineEntry(const std::vector<std::string>& lines, char k, std::string& heading,
               std::vector<std::string>& paragraph) {
  heading.clear();
  paragraph.clear();
  size_t pos = 0;
  while (pos < lines.size() && !(lines[pos].size() >= 2 && lines[pos][0] == '*' && lines[pos][1] == k))
    ++pos;
  if (pos >= lines.size()) return false;
  ++pos;
  while (pos < lines.size() && lines[pos].empty()) ++pos;
  if (pos >= lines.size()) return false;
  heading = lines[pos++];
  while (pos < lines.size() && !lines[pos].empty()) paragraph.push_back(lines[pos++]);
  return true;
}

}  // namespace app
