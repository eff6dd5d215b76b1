#include "app/hexagram_text.h"

#include "platform/os/files.h"

namespace app {

// The folder must already end in a separator: "\winara\hexafala\" and 5 give
// "\winara\hexafala\ICH5.TXT".
std::string HexagramTextPath(const std::string& textFolder, int n) {
  return textFolder + "ICH" + std::to_string(n) + ".TXT";
}

// False means either that the file did not open or that it was too large; tooLarge tells them
// apart. A failed open leaves lines untouched, and an empty file succeeds with no lines.
bool ReadTextLines(const std::string& programPath, std::vector<std::string>& lines,
                   bool* tooLarge) {
  if (tooLarge) *tooLarge = false;
  plat::File f;
  if (!f.Open(programPath, plat::File::ForRead)) return false;
  lines.clear();
  std::string line;
  int64_t bytes = 0;
  while (f.ReadLine(line)) {
    // The added 1 stands for the line end, so a file of blank lines also reaches the limit.
    bytes += static_cast<int64_t>(line.size()) + 1;
    if (bytes > plat::kMaxWholeText) {  // also a file that grows while it is read
      lines.clear();
      if (tooLarge) *tooLarge = true;
      return false;
    }
    lines.push_back(line);
  }
  return true;
}

namespace {

// Skips leading blank lines and collects up to the next blank one, where pos stays. At the end of
// the text the paragraph is simply empty.
void ReadParagraph(const std::vector<std::string>& lines, size_t& pos,
                   std::vector<std::string>& paragraph) {
  paragraph.clear();
  while (pos < lines.size() && lines[pos].empty()) ++pos;
  while (pos < lines.size() && !lines[pos].empty()) paragraph.push_back(lines[pos++]);
}

}  // namespace

// Compares exactly seven characters, so the marker must have that length: "*JULGAM" finds
// "*JULGAMENTO". After a failed search the cursor stands at the end, and a later search from there
// fails too. True means the marker was found, even if no text follows it.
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

// Searches from the top, independent of the shared position. For k = '3' it finds the first line
// starting with "*3", takes the next non-blank line as the heading and the lines after it, up to a
// blank one, as the paragraph.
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

#include "app/consultation.h"
#include "speech/prompts.h"

namespace app {

namespace {

HexagramFile g_file;

bool StartsWith(const std::string& line, const std::string& prefix) {
  return line.compare(0, prefix.size(), prefix) == 0;
}

// Reads the next line of the open file; false at its end.
bool NextLine(std::string& line) {
  if (g_file.pos >= g_file.lines.size()) return false;
  line = g_file.lines[g_file.pos++];
  return true;
}

// A failed write is only noted in outputFile.failed. The Write functions can therefore return true
// after one, and the caller has to check the flag after closing.
void Out(const std::string& line) { ApplicationState().outputFile.WriteLine(line); }

// Keeps the first line and the judgement marker and drops what lies between, leaving the position
// at the start of the judgement's text.
void CopyTitleAndJudgementMarker() {
  std::string line;
  if (!NextLine(line)) return;
  Out(line);
  Out("");
  std::string last;
  bool any = false;
  while (NextLine(line)) {
    last = line;
    any = true;
    if (line == "*JULGAMENTO") break;
  }
  if (any) Out(last);
}

// Copies every following line up to, not including, the first that starts with the prefix.
void CopyUpTo(const std::string& prefix) {
  // The stopping line stays unread for the next step; without a match the rest of the file is
  // copied.
  while (g_file.pos < g_file.lines.size() && !StartsWith(g_file.lines[g_file.pos], prefix))
    Out(g_file.lines[g_file.pos++]);
}

}  // namespace

HexagramFile& HexagramFileState() { return g_file; }

void InitHexagramFile() { g_file = HexagramFile{}; }

bool OpenHexagramText(int n) {
  // Reset before reading, so a failed open leaves no text of the previous hexagram behind.
  g_file = HexagramFile{};
  bool tooLarge = false;
  if (!ReadTextLines(HexagramTextPath(ApplicationState().textFolder, n), g_file.lines, &tooLarge)) {
    if (tooLarge) {
      WriteLn("Arquivo de textos ICH" + std::to_string(n) +
              ".TXT grande demais.  Reinstale o programa");
      spc::PlayPrompt("ICARQDAN");
      return false;
    }
    WriteLn("Arquivo de texto n\xE3o encontrado.  Reinstale o programa.");
    spc::PlayPrompt("ICARQFAL");
    return false;
  }
  g_file.open = true;
  g_file.number = n;
  return true;
}

void CloseHexagramText() { g_file = HexagramFile{}; }

void ReportDamagedText(int n) {
  WriteLn("Arquivo de textos ICH" + std::to_string(n) + ".TXT danificado.  Reinstale o programa");
  spc::PlayPrompt("ICARQDAN");
}

bool JudgementParagraph(std::vector<std::string>& paragraph) {
  TextCursor cursor{&g_file.lines, g_file.pos};
  bool ok = SectionParagraph(cursor, "*JULGAM", paragraph);
  // The position is written back so that ImageParagraph searches on from the end of the judgement.
  g_file.pos = cursor.pos;
  if (!ok) ReportDamagedText(g_file.number);
  return ok;
}

bool ImageParagraph(std::vector<std::string>& paragraph) {
  TextCursor cursor{&g_file.lines, g_file.pos};
  bool ok = SectionParagraph(cursor, "*IMAGEM", paragraph);
  g_file.pos = cursor.pos;
  if (!ok) ReportDamagedText(g_file.number);
  return ok;
}

// With whole set, everything from the first line up to "*LINHAS" is copied; otherwise the part
// between title and judgement is left out.
bool WriteDiagnosticText(bool whole) {
  if (!OpenHexagramText(ApplicationState().c.diagnostic)) return false;
  Out("*DIAGNOSTICO");
  Out("");
  if (!whole) CopyTitleAndJudgementMarker();
  CopyUpTo("*LINHAS");
  CloseHexagramText();
  return true;
}

void WriteLineEntry(char k) {
  // Rewinds, because the entry is searched for from the top each time. If no marker matches, the
  // position ends past the last line and only the blank line is written.
  g_file.pos = 0;
  std::string line;
  while (NextLine(line)) {
    if (line.size() >= 2 && line[0] == '*' && line[1] == k) break;
  }
  CopyUpTo("*");
  Out("");
}

bool WriteMovingLinesText() {
  const Consultation& c = ApplicationState().c;
  if (!OpenHexagramText(c.diagnostic)) return false;
  std::string line;
  // The loop consumes the "*LINHAS" line itself, so the copy below takes the text between it and
  // the next marker.
  while (NextLine(line) && !StartsWith(line, "*LINHAS")) {
  }
  Out("*LINHAS M\xD3VEIS");
  Out("");
  CopyUpTo("*");
  if (c.movingCase == SomeMoving) {
    for (int i = 1; i <= 6; ++i)
      if (c.lines[i] == 6 || c.lines[i] == 9) WriteLineEntry(static_cast<char>('0' + i));
  } else if (c.movingCase == AllMoving) {
    WriteLineEntry('T');
  } else {
    Out("Nenhuma");
  }
  CloseHexagramText();
  return true;
}

bool WritePrognosticText(bool whole, bool always) {
  const Consultation& c = ApplicationState().c;
  if (!OpenHexagramText(c.prognostic)) return false;
  // The two are equal when no line moves, for instance. The short note then replaces the text
  // unless always is set, as it is for the reader program.
  if (c.diagnostic == c.prognostic && !always) {
    Out("");
    Out("Id\xEAntico ao diagn\xF3stico !");
    Out("");
    CloseHexagramText();
    return true;
  }
  Out("*PROGN\xD3STICO");
  Out("");
  if (!whole) CopyTitleAndJudgementMarker();
  CopyUpTo("*LINHAS");
  CloseHexagramText();
  return true;
}

}  // namespace app
