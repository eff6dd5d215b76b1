#include "app/reader.h"

#include <algorithm>

#include "app/consultation.h"
#include "app/explanations.h"
#include "console/console.h"
#include "console/screen_reader.h"
#include "console/key_codes.h"
#include "editor/line_editor.h"
#include "platform/os/files.h"
#include "platform/core/platform.h"
#include "platform/core/utf8.h"
#include "speech/prompts.h"
#include "speech/speak_text.h"

namespace app {

namespace {

Reader g_reader;
constexpr int kFirstRow = 2;   // screen row of the first text row
constexpr int kTextRows = 23;  // rows 2 to 24; row 25 is the status line

// Folds case in Windows-1252: accented capitals 0xC0 to 0xDE lie 32 below their small letters, so
// 0xC3 becomes 0xE3. 0xD7 is the multiplication sign inside that range and has no small form.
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

// Said with the reader's own voice; while a screen reader has the text, shown on the status row
// instead, for the screen reader to read (it reads the screen, not what is only spoken).
void Say(const std::string& spoken, const std::string& shown) {
  if (con::TextGoesToScreenReader())
    Status(shown);
  else
    spc::SpeakText(spoken);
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
  con::ShowReadingAtCursor();
}

void SpeakRow() {
  spc::StopSpeech();
  const Reader& r = g_reader;
  if (r.rows.empty()) return;
  const std::string& text = r.rows[r.current];
  // An empty row or one of spaces only gets a beep, so that the listener still notices the move.
  if (text.find_first_not_of(' ') == std::string::npos) {
    spc::PlayBeep();
    return;
  }
  SpeakWithPauses(text);
}

// Reads from the current row to the end, until a key is pressed.
void ReadOn() {
  Reader& r = g_reader;
  // A screen reader that has the text reads on by its own command; the current row stays.
  if (con::TextGoesToScreenReader()) return Draw();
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
  // Leaves the present paragraph, then the blank rows after it. With rows "a", "b", "", "c" and
  // current 0, i stops at 2 and then at 3. When only blanks or the end follow, the current row
  // does not move.
  int i = r.current;
  while (i < n && !IsBlank(i)) ++i;
  while (i < n && IsBlank(i)) ++i;
  if (i < n) r.current = i;
}

void PreviousParagraph() {
  Reader& r = g_reader;
  // Starting one row up makes the key go to the top of the present paragraph from inside it, and
  // to the previous paragraph from its first row. At row 0, i is -1 and the max below brings it
  // back to 0.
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
    Say("N\xE3o encontrado", "N\xE3o encontrado");
    return;
  }
  r.current = found;
  Draw();
  SpeakRow();
}

void Help() {
  Say(
      "Setas para cima e para baixo: linha. Control com as setas: par\xE1grafo. Page Up e Page "
      "Down: p\xE1gina. Home e End: in\xED""cio e fim. Enter: ler daqui em diante. F3: procurar. "
      "Control F3: procurar de novo. Esc: fechar. Com um leitor de tela, escreva FALA igual a "
      "LEITOR na se\xE7\xE3o LEITORDETELA do Arauto.ini para que ele fale o texto.",
      "Setas: linha  Ctrl+setas: par\xE1grafo  PgUp/PgDn  Home/End  Enter  F3  Esc fecha");
}

}  // namespace

Reader& ReaderState() { return g_reader; }

void InitReader() { g_reader = Reader{}; }

std::vector<std::string> WrapLine(const std::string& line, size_t width) {
  std::vector<std::string> out;
  // A width of 0 would cut nothing from the line and the loop below would never end.
  if (width == 0) width = 1;
  // The rest of the line is [start, size): each row is cut from it in place, so the work grows
  // with the line's length, never with its square.
  size_t start = 0;
  while (line.size() - start > width) {
    // The last blank in the row's reach (not at its start); none: a hard cut at the width.
    size_t cut = width;
    // The scan begins one past the row's last character, so a blank right there gives a full row.
    // "um dois tres" at width 8 finds the blank at 7, giving "um dois" and "tres". The index is
    // valid because more than width characters remain.
    for (size_t i = start + width; i > start; --i) {
      if (line[i] == ' ') {
        cut = i - start;
        break;
      }
    }
    out.push_back(line.substr(start, cut));
    start += cut;
    // Only the one blank at the break is dropped; further blanks begin the next row, and after a
    // hard cut nothing is lost.
    if (start < line.size() && line[start] == ' ') ++start;
  }
  out.push_back(line.substr(start));
  return out;
}

bool LoadReaderFile(const std::string& programPath) {
  Reader& r = g_reader;
  r = Reader{};
  r.fileName = programPath;
  plat::File f;
  if (!f.Open(programPath, plat::File::ForRead)) return false;
  std::string whole;
  char buf[65536];
  size_t n;
  while ((n = f.Read(buf, sizeof buf)) > 0) {
    if (static_cast<int64_t>(whole.size() + n) > plat::kMaxWholeText) {  // also a growing file
      r.tooLarge = true;
      return false;
    }
    whole.append(buf, n);
  }
  // UTF-8 when the whole text is valid UTF-8 (a byte order mark is dropped), else
  // Windows-1252, as files of the older versions are.
  if (whole.compare(0, 3, "\xEF\xBB\xBF") == 0) whole.erase(0, 3);
  if (plat::IsValidUtf8(whole)) whole = plat::Utf8ToCp1252(whole);
  // Lines end with CR LF, LF or a lone CR.
  size_t from = 0;
  while (from < whole.size()) {
    size_t end = whole.find_first_of("\r\n", from);
    if (end == std::string::npos) end = whole.size();
    for (auto& row : WrapLine(whole.substr(from, end - from), 79)) r.rows.push_back(std::move(row));
    from = end;
    if (from < whole.size())
      from += whole.compare(from, 2, "\r\n") == 0 ? 2 : 1;
  }
  if (r.rows.empty()) r.rows.push_back(std::string());
  return true;
}

std::string ReaderTitle() {
  const Reader& r = g_reader;
  std::string name = r.fileName;
  size_t slash = name.find_last_of("/\\");
  if (slash != std::string::npos) name = name.substr(slash + 1);
  std::string what = name;
  if (name == "$.$$$") {
    what.clear();
    for (const std::string& row : r.rows) {
      size_t b = row.find_first_not_of(' ');
      if (b == std::string::npos) continue;
      size_t e = row.find_last_not_of(' ');
      what = row.substr(b, e - b + 1);
      break;
    }
  }
  std::string title = "Hexafala - Leitor";
  if (!what.empty()) title += " - " + what;
  return title;
}

int FindRow(const std::string& text, int from) {
  const Reader& r = g_reader;
  int n = static_cast<int>(r.rows.size());
  if (text.empty() || n == 0) return -1;
  std::string needle;
  for (unsigned char c : text) needle += static_cast<char>(Lower(c));
  for (int k = 1; k <= n; ++k) {
    // With 5 rows and from 3 the order is 4, 0, 1, 2, 3. The starting row comes last, so it is
    // returned when it holds the only match.
    int row = (from + k) % n;
    std::string hay;
    for (unsigned char c : r.rows[row]) hay += static_cast<char>(Lower(c));
    if (hay.find(needle) != std::string::npos) return row;
  }
  return -1;
}

namespace {

int LastRow() { return static_cast<int>(g_reader.rows.size()) - 1; }

void Down() { g_reader.current = std::min(LastRow(), g_reader.current + 1); }
void Up() { g_reader.current = std::max(0, g_reader.current - 1); }
void PageDown() { g_reader.current = std::min(LastRow(), g_reader.current + kTextRows); }
void PageUp() { g_reader.current = std::max(0, g_reader.current - kTextRows); }
void First() { g_reader.current = 0; }
void Last() { g_reader.current = LastRow(); }
void Find() { Search(true); }
void FindAgain() { Search(false); }

}  // namespace

// The extended flag is part of the lookup because the second byte of an extended key can equal the
// code of a plain one.
const std::vector<ReaderKey>& ReaderKeys() {
  // Moves redraw the screen and read the new row; the other commands speak for themselves.
  static const std::vector<ReaderKey> keys = {
      {false, keys::Esc, "Esc", nullptr, false},  // closes the reader
      {false, keys::Enter, "Enter", ReadOn, false},
      {false, keys::CtrlF, "Ctrl+F", Find, false},
      {true, keys::Down, "Down", Down, true},
      {true, keys::Up, "Up", Up, true},
      {true, keys::PageDown, "PgDn", PageDown, true},
      {true, keys::PageUp, "PgUp", PageUp, true},
      {true, keys::Home, "Home", First, true},
      {true, keys::End, "End", Last, true},
      {true, keys::CtrlDown, "Ctrl+Down", NextParagraph, true},
      {true, keys::CtrlUp, "Ctrl+Up", PreviousParagraph, true},
      {true, keys::F3, "F3", Find, false},
      {true, keys::CtrlF3, "Ctrl+F3", FindAgain, false},
      {true, keys::F1, "F1", Help, false},
  };
  return keys;
}

void RunReader() {
  con::ClrScr();
  Draw();
  ReadOn();
  for (;;) {
    uint8_t code = con::ReadKey();
    // Speech stops on any key, before the key is looked up, so a key without a command still
    // silences the reader.
    spc::StopSpeech();
    bool extended = code == keys::Extended;
    if (extended) code = con::ReadKey();
    const ReaderKey* found = nullptr;
    for (const ReaderKey& k : ReaderKeys()) {
      if (k.extended == extended && k.code == code) found = &k;
    }
    if (found == nullptr) continue;
    if (found->action == nullptr) return;
    found->action();
    if (found->moves) {
      Draw();
      SpeakRow();
    }
  }
}

}  // namespace app
