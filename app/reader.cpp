#include "app/reader.h"

#include <algorithm>

#include "app/consultation.h"
#include "app/explanations.h"
#include "console/console.h"
#include "editor/line_editor.h"
#include "platform/files.h"
#include "platform/platform.h"
#include "speech/prompts.h"
#include "speech/speak_text.h"

namespace app {

namespace {

Reader g_reader;
constexpr int kFirstRow = 2;   // screen row of the first text row
constexpr int kTextRows = 23;  // rows 2 to 24; row 25 is the status line

uint8_t Lower(uint8_t c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) return c + 32;
  return c;
}

void WaitForSpeech() {
  while (spc::IsSpeaking()) plat::WaitMessage();
}

void Status(const std::string& text) {
  con::GotoXY(1, 25);
  con::TextBackground(kTitle);
  Write(text.substr(0, 79));
  con::ClrEol();
  con::TextBackground(kPlain);
}

void Draw() {
  Reader& r = g_reader;
  con::GotoXY(1, 1);
  con::TextBackground(kTitle);
  Write(("Leitor ARAUTO - " + r.fileName).substr(0, 79));
  con::ClrEol();
  con::TextBackground(kPlain);
  int n = static_cast<int>(r.rows.size());
  if (r.current < r.top) r.top = r.current;
  if (r.current >= r.top + kTextRows) r.top = r.current - kTextRows + 1;
  // The current line in reverse video: the text's colours swapped, so that it stands out from
  // the background as much as the text itself does (21:1 for white on black).
  uint8_t& attribute = con::ScreenState().currentAttribute;
  const uint8_t plain = attribute;
  const uint8_t highlight = static_cast<uint8_t>((plain << 4) | (plain >> 4));
  for (int i = 0; i < kTextRows; ++i) {
    int row = r.top + i;
    con::GotoXY(1, kFirstRow + i);
    attribute = row == r.current ? highlight : plain;
    Write(row < n ? r.rows[row] : std::string());
    con::ClrEol();
  }
  attribute = plain;
  Status("Linha " + std::to_string(r.current + 1) + " de " + std::to_string(n) +
         "   Esc fecha, F1 ajuda");
  con::GotoXY(1, kFirstRow + (r.current - r.top));
}

void SpeakRow() {
  spc::StopSpeech();
  const Reader& r = g_reader;
  if (r.rows.empty()) return;
  const std::string& text = r.rows[r.current];
  if (text.find_first_not_of(' ') == std::string::npos) {
    spc::PlayBeep();
    return;
  }
  SpeakWithPauses(text);
}

// Reads from the current row to the end, until a key is pressed.
void ReadOn() {
  Reader& r = g_reader;
  while (!con::SpeechCut()) {
    Draw();
    if (!r.rows[r.current].empty()) {
      SpeakWithPauses(r.rows[r.current]);
      WaitForSpeech();
    }
    if (con::SpeechCut() || r.current + 1 >= static_cast<int>(r.rows.size())) break;
    r.current += 1;
  }
  Draw();
}

bool IsBlank(int row) {
  return g_reader.rows[row].find_first_not_of(' ') == std::string::npos;
}

void NextParagraph() {
  Reader& r = g_reader;
  int n = static_cast<int>(r.rows.size());
  int i = r.current;
  while (i < n && !IsBlank(i)) ++i;
  while (i < n && IsBlank(i)) ++i;
  if (i < n) r.current = i;
}

void PreviousParagraph() {
  Reader& r = g_reader;
  int i = r.current - 1;
  while (i > 0 && IsBlank(i)) --i;
  while (i > 0 && !IsBlank(i - 1)) --i;
  r.current = std::max(0, i);
}

void Search(bool ask) {
  Reader& r = g_reader;
  if (ask || r.search.empty()) {
    con::GotoXY(1, 25);
    con::TextBackground(kAsk);
    Write("Procurar: ");
    con::TextBackground(kPlain);
    con::ClrEol();
    spc::SpeakText("Procurar");
    std::string text;
    ed::EditLine(text);
    if (text.empty()) {
      Draw();
      return;
    }
    r.search = text;
  }
  int found = FindRow(r.search, r.current);
  if (found < 0) {
    Draw();
    spc::SpeakText("N\xE3o encontrado");
    return;
  }
  r.current = found;
  Draw();
  SpeakRow();
}

void Help() {
  spc::SpeakText(
      "Setas para cima e para baixo: linha. Control com as setas: par\xE1grafo. Page Up e Page "
      "Down: p\xE1gina. Home e End: in\xED""cio e fim. Enter: ler daqui em diante. F3: procurar. "
      "Control F3: procurar de novo. Esc: fechar.");
}

}  // namespace

Reader& ReaderState() { return g_reader; }

std::vector<std::string> WrapLine(const std::string& line, size_t width) {
  std::vector<std::string> out;
  std::string rest = line;
  while (rest.size() > width) {
    size_t cut = rest.rfind(' ', width);
    if (cut == std::string::npos || cut == 0) cut = width;
    out.push_back(rest.substr(0, cut));
    rest = rest.substr(cut);
    if (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
  }
  out.push_back(rest);
  return out;
}

bool LoadReaderFile(const std::string& programPath) {
  Reader& r = g_reader;
  r = Reader{};
  r.fileName = programPath;
  plat::File f;
  if (!f.Open(programPath, plat::File::ForRead)) return false;
  std::string line;
  while (f.ReadLine(line)) {
    for (auto& row : WrapLine(line, 79)) r.rows.push_back(row);
  }
  if (r.rows.empty()) r.rows.push_back(std::string());
  return true;
}

int FindRow(const std::string& text, int from) {
  const Reader& r = g_reader;
  int n = static_cast<int>(r.rows.size());
  if (text.empty() || n == 0) return -1;
  std::string needle;
  for (unsigned char c : text) needle += static_cast<char>(Lower(c));
  for (int k = 1; k <= n; ++k) {
    int row = (from + k) % n;
    std::string hay;
    for (unsigned char c : r.rows[row]) hay += static_cast<char>(Lower(c));
    if (hay.find(needle) != std::string::npos) return row;
  }
  return -1;
}

void RunReader() {
  Reader& r = g_reader;
  con::ClrScr();
  Draw();
  ReadOn();
  int n = static_cast<int>(r.rows.size());
  for (;;) {
    uint8_t key = con::ReadKey();
    spc::StopSpeech();
    if (key == 27) return;
    if (key == 13) {
      ReadOn();
      continue;
    }
    if (key == 6) {  // Ctrl+F
      Search(true);
      continue;
    }
    if (key != 0) continue;
    uint8_t code = con::ReadKey();
    switch (code) {
      case 80: r.current = std::min(n - 1, r.current + 1); break;             // Down
      case 72: r.current = std::max(0, r.current - 1); break;                 // Up
      case 81: r.current = std::min(n - 1, r.current + kTextRows); break;     // Page Down
      case 73: r.current = std::max(0, r.current - kTextRows); break;         // Page Up
      case 71: r.current = 0; break;                                          // Home
      case 79: r.current = n - 1; break;                                      // End
      case 114: NextParagraph(); break;                                       // Ctrl+Down
      case 113: PreviousParagraph(); break;                                   // Ctrl+Up
      case 61: Search(true); continue;                                        // F3
      case 96: Search(false); continue;                                       // Ctrl+F3
      case 59: Help(); continue;                                              // F1
      default: continue;
    }
    Draw();
    SpeakRow();
  }
}

}  // namespace app
