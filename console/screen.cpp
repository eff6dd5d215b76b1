// The console window: the text buffers, output with deferred wrap, scrolling inside the text
// window, painting from the buffers, the caret, the clipboard and the window procedure.
#include <algorithm>
#include <cstring>
#include <ostream>
#include <streambuf>

#include "console/braille.h"
#include "console/config.h"
#include "console/console.h"
#include "console/magnifier.h"
#include "console/mouse.h"
#include "console/settings.h"
#include "console/wave_engine.h"
#include "platform/core/speech_poll.h"

namespace con {

namespace {

// The standard text device: a 128-byte buffer handed to ConsoleWrite when full or flushed.
class ConsoleBuf : public std::streambuf {
 public:
  ConsoleBuf() { setp(buf_, buf_ + sizeof buf_); }

 protected:
  int overflow(int c) override {
    // Emptying the buffer first makes room for c: the 129th byte finds 128 waiting, sends them off
    // and becomes the first of the next batch.
    HandOver();
    if (c != traits_type::eof()) {
      *pptr() = static_cast<char>(c);
      pbump(1);
    }
    // Returning eof would signal failure to the stream, so a call without a character answers 0.
    return c == traits_type::eof() ? 0 : c;
  }
  int sync() override {
    HandOver();
    return 0;
  }

 private:
  void HandOver() {
    auto n = static_cast<uint16_t>(pptr() - pbase());
    if (n) ConsoleWrite(reinterpret_cast<const uint8_t*>(pbase()), n);
    setp(buf_, buf_ + sizeof buf_);
    KeyPressed();
  }
  char buf_[128];
};

// The module's state: the screen (InitConsole resets it) and the standard text device, which
// lives as long as the program.
struct ScreenModule {
  Screen screen;
  ConsoleBuf buf;
  std::ostream out{&buf};
};
ScreenModule& S() {
  static ScreenModule m;
  return m;
}

// Dark grey (8), the line editor's selection, is a mid grey: at least 4.5:1 against the black
// background around it and against the white text on it, so that a low-vision user sees both.
constexpr uint32_t kPalette[16] = {0x000000, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0x8E008E,
                                   0x442222, 0xC0C0C0, 0x767676, 0x8080FF, 0x80FF80, 0x80FFFF,
                                   0xFF8080, 0xFF80FF, 0xFFFF00, 0xFFFFFF};

int WindowWidth() { return S().screen.right - S().screen.left + 1; }
int WindowHeight() { return S().screen.bottom - S().screen.top + 1; }

void FillCells(int c0, int c1, int row, uint8_t attr) {
  for (int c = c0; c <= c1; ++c) {
    S().screen.chars[row * kColumns + c] = ' ';
    S().screen.attrs[row * kColumns + c] = attr;
  }
}

void ShowConsoleCaret() {
  plat::ShowCaret(S().screen.left + S().screen.cursorColumn, S().screen.top + S().screen.cursorRow);
}

// Draws screen cells [l, r) of a screen row, one call per run of equal attributes.
void DrawCells(int l, int r, int row) {
  while (l < r) {
    int start = l;
    uint8_t attr = S().screen.attrs[row * kColumns + l];
    while (l < r && S().screen.attrs[row * kColumns + l] == attr) ++l;
    plat::DrawRun(start, row, &S().screen.chars[row * kColumns + start], l - start,
                  IndexColour(attr & 0x0F), IndexColour(attr >> 4));
  }
}

void Paint() {
  S().screen.painting = true;
  S().screen.metrics = plat::GetCellMetrics();  // the window scales its font to its size
  int c0, r0, c1, r1;
  plat::GetPaintCells(c0, r0, c1, r1);
  c0 = std::max(0, c0);
  r0 = std::max(0, r0);
  c1 = std::min(kColumns, c1);
  r1 = std::min(kRows, r1);
  plat::BeginDraw();
  for (int r = r0; r < r1; ++r) DrawCells(c0, c1, r);
  plat::EndDraw();
  S().screen.painting = false;
}

// Moves the cursor to the next row, scrolling the text window when it is on the last one.
void LineFeed(int& l, int& r) {
  PaintSpan(l, r, S().screen.cursorRow);
  l = r = 0;
  S().screen.cursorRow += 1;
  if (S().screen.cursorRow < WindowHeight()) return;
  S().screen.cursorRow = WindowHeight() - 1;
  for (int row = S().screen.top; row < S().screen.bottom; ++row) {
    std::memcpy(&S().screen.chars[row * kColumns + S().screen.left],
                &S().screen.chars[(row + 1) * kColumns + S().screen.left], WindowWidth());
    std::memcpy(&S().screen.attrs[row * kColumns + S().screen.left],
                &S().screen.attrs[(row + 1) * kColumns + S().screen.left], WindowWidth());
  }
  FillCells(S().screen.left, S().screen.right, S().screen.bottom, S().screen.currentAttribute);
  if (S().screen.scrollByCopy && plat::IsForeground()) {
    plat::BeginDraw();
    plat::ScrollUp(S().screen.left, S().screen.top, S().screen.right, S().screen.bottom,
                   IndexColour(S().screen.currentAttribute >> 4));
    plat::EndDraw();
  } else {
    plat::InvalidateWindow();
  }
  plat::UpdateWindow();
}

bool WindowProc(const plat::Message& m) {
  Screen& s = S().screen;
  switch (m.message) {
    case plat::WM_CREATE:
      std::memset(s.chars, ' ', sizeof s.chars);
      std::memset(s.attrs, s.currentAttribute, sizeof s.attrs);
      s.left = s.top = 0;
      s.right = kColumns - 1;
      s.bottom = kRows - 1;
      s.created = true;
      return true;
    case plat::WM_DESTROY:
      s.cursorColumn = s.cursorRow = 0;
      plat::PostQuitMessage(0);
      s.created = false;
      return true;
    case plat::WM_SETFOCUS:
      s.focused = true;
      if (s.reading) ShowConsoleCaret();
      MouseFocus(true);
      return true;
    case plat::WM_KILLFOCUS:
      if (s.reading) plat::HideCaret();
      s.focused = false;
      MouseFocus(false);
      return true;
    case plat::WM_PAINT:
      Paint();
      return true;
    case plat::WM_CLOSE:
      CloseConsole();
    case plat::WM_KEYDOWN:
      KeyDown(static_cast<uint8_t>(m.wParam));
      return true;
    case plat::WM_SYSKEYDOWN:
      // Only Alt+Left and Alt+Right are keys of the console; the rest keep their desktop meaning.
      if (m.wParam == plat::VK_LEFT || m.wParam == plat::VK_RIGHT) {
        KeyDown(static_cast<uint8_t>(m.wParam));
        return true;
      }
      return false;
    case plat::WM_CHAR:
      CharMessage(static_cast<uint8_t>(m.wParam));
      return true;
    case plat::WM_KEYUP:
      KeyUp(static_cast<uint8_t>(m.wParam));
      return true;
    case plat::WM_SILENCE:
      SilenceSpeech();
      return true;
    case plat::WM_LBUTTONDOWN:
    case plat::WM_RBUTTONDOWN:
    case plat::WM_MBUTTONDOWN:
    case plat::WM_MOUSEWHEEL:
      return MouseMessage(m.message, m.wParam, m.lParam);
    case plat::MM_WOM_DONE:
      if (!s.soundHandler) return false;
      s.soundHandler(m.wParam, m.lParam);
      if (s.speechPollHandler) s.speechPollHandler();
      return true;
    case plat::SpeechPollMessage:
      if (s.speechPollHandler) s.speechPollHandler();
      return true;
    default:
      if (s.brailleMessage && m.message == s.brailleMessage) {
        if (!s.brailleHandler) return false;
        uint8_t ch = 0, scan = 0;
        s.brailleHandler(m.wParam, m.lParam, ch, scan);
        if (ch == 0 && scan == 0) return true;
        PushKey(ch);
        if (ch == 0) PushKey(scan);
        return true;
      }
      return false;
  }
}

}  // namespace

Screen& ScreenState() { return S().screen; }

void InitConsole() {
  S().screen = Screen{};
  std::memset(S().screen.chars, ' ', sizeof S().screen.chars);
  std::memset(S().screen.attrs, S().screen.currentAttribute, sizeof S().screen.attrs);
  for (int i = 0; i < 16; ++i) S().screen.colourTable[i] = static_cast<uint8_t>(i);
  S().screen.brailleMessage = plat::RegisterWindowMessage("arLinBrl");
  // What a screen reader says on switching windows: the program's name, not its path.
  S().screen.title = "Hexafala";
  KeyboardState() = Keyboard{};
  InitBraille();
  InitMouse();
  plat::SetWindowProc(WindowProc);
}

void SetConsoleTitle(const std::string& title) { S().screen.title = title.substr(0, 79); }
const std::string& ConsoleTitle() { return S().screen.title; }

void OpenConsole() {
  if (S().screen.created) return;
  LoadConsoleSettings();
  plat::WindowSpec spec;
  spec.title = S().screen.title;
  spec.font = S().screen.font;
  spec.maximised = S().screen.showMaximised;
  spec.blockCaret = S().screen.blockCaret;
  if (!plat::CreateConsoleWindow(spec)) {
    plat::MessageBox("A janela do console n\xE3o p\xF4""de ser criada.", "Hexafala");
    plat::ExitProgram(1);
  }
  S().screen.metrics = plat::GetCellMetrics();
  plat::InvalidateWindow();
  plat::UpdateWindow();
  // The configured braille keyboard mode is switched on now, with its tones.
  int mode = KeyboardState().brailleMode;
  KeyboardState().brailleMode = 0;
  if (mode != 0) SetBrailleKeyboardMode(mode);
  if (OpenBrailleDisplay()) EnableBrailleKeys();
}

void ConsoleWrite(const uint8_t* bytes, uint16_t count) {
  OpenConsole();
  Screen& s = S().screen;
  int l = s.cursorColumn, r = s.cursorColumn;
  for (uint16_t i = 0; i < count; ++i) {
    uint8_t b = bytes[i];
    switch (b) {
      case 7:
        plat::MessageBeep(0);
        break;
      case 8:
        if (s.cursorColumn > 0) {
          s.cursorColumn -= 1;
          int at = (s.top + s.cursorRow) * kColumns + s.left + s.cursorColumn;
          s.chars[at] = ' ';
          s.attrs[at] = s.currentAttribute;
          l = std::min(l, s.cursorColumn);
        }
        break;
      case 10:
        LineFeed(l, r);
        s.cursorColumn = 0;
        break;
      case 13:
        s.cursorColumn = 0;
        l = 0;
        break;
      default:
        if (b < 32) break;
        if (s.cursorColumn == WindowWidth()) {
          s.cursorColumn = 0;
          LineFeed(l, r);
        }
        int at = (s.top + s.cursorRow) * kColumns + s.left + s.cursorColumn;
        s.chars[at] = b;
        s.attrs[at] = s.currentAttribute;
        s.cursorColumn += 1;
        r = std::max(r, s.cursorColumn);
        break;
    }
  }
  PaintSpan(l, r, s.cursorRow);
}

void ConsoleWrite(std::string_view text) {
  while (!text.empty()) {
    // The count is 16 bits wide, so 70000 bytes go out as 65535 and then 4465, the cursor carrying
    // over between the pieces.
    auto n = static_cast<uint16_t>(std::min<size_t>(text.size(), 0xFFFF));
    ConsoleWrite(reinterpret_cast<const uint8_t*>(text.data()), n);
    text.remove_prefix(n);
  }
}

void ConsoleWriteChar(uint8_t byte) { ConsoleWrite(&byte, 1); }

void PaintSpan(int l, int r, int row) {
  if (r <= l || !S().screen.created) return;
  r = std::min(r, WindowWidth());
  if (r <= l) return;
  bool acquired = !S().screen.painting;
  if (acquired) {
    plat::BeginDraw();
    if (S().screen.brailleRow) S().screen.brailleRow(S().screen.top + row + 1);
  }
  DrawCells(l + S().screen.left, r + S().screen.left, row + S().screen.top);
  if (acquired) plat::EndDraw();
}

void InvalidateConsole() {
  plat::InvalidateWindow();
  plat::UpdateWindow();
}

void GotoXY(int x, int y) { MoveCursor(x - 1, y - 1); }

void MoveCursor(int column, int row) {
  Screen& s = S().screen;
  s.cursorColumn = std::clamp(column, 0, s.right - s.left);
  s.cursorRow = std::clamp(row, 0, s.bottom - s.top);
  if (s.brailleRow) s.brailleRow(s.top + s.cursorRow + 1);
}

void ShowReadingAtCursor() {
  plat::SetReadingPosition(S().screen.left + S().screen.cursorColumn,
                           S().screen.top + S().screen.cursorRow);
}

int WhereX() { return S().screen.cursorColumn + 1; }
int WhereY() { return S().screen.cursorRow + 1; }

void ClrScr() {
  OpenConsole();
  Screen& s = S().screen;
  for (int r = s.top; r <= s.bottom; ++r) FillCells(s.left, s.right, r, s.currentAttribute);
  s.cursorColumn = s.cursorRow = 0;
  plat::InvalidateWindow();
  plat::UpdateWindow();
}

void ClrEol() {
  OpenConsole();
  Screen& s = S().screen;
  int c0 = s.left + std::min(s.cursorColumn, WindowWidth());
  if (c0 <= s.right) FillCells(c0, s.right, s.top + s.cursorRow, s.currentAttribute);
  PaintSpan(s.cursorColumn, WindowWidth(), s.cursorRow);
}

void TextBackground(uint8_t colour) {
  OpenConsole();
  if (S().screen.coloursFixed) return;
  S().screen.currentAttribute =
      static_cast<uint8_t>((S().screen.currentAttribute & 0x0F) | ((colour & 0x0F) << 4));
}

void SetWindow(int x1, int y1, int x2, int y2) {
  Screen& s = S().screen;
  // Callers pass 1 <= x1 <= x2 <= 80 and 1 <= y1 <= y2 <= 25; anything else is kept on the screen.
  s.left = std::clamp(x1 - 1, 0, kColumns - 1);
  s.top = std::clamp(y1 - 1, 0, kRows - 1);
  s.right = std::clamp(x2 - 1, s.left, kColumns - 1);
  s.bottom = std::clamp(y2 - 1, s.top, kRows - 1);
  s.cursorColumn = s.cursorRow = 0;
}

uint8_t CharAt(int x, int y) {
  int c = std::clamp(S().screen.left + x - 1, 0, kColumns - 1);
  int r = std::clamp(S().screen.top + y - 1, 0, kRows - 1);
  return S().screen.chars[r * kColumns + c];
}

uint8_t AttrAt(int x, int y) {
  int c = std::clamp(S().screen.left + x - 1, 0, kColumns - 1);
  int r = std::clamp(S().screen.top + y - 1, 0, kRows - 1);
  return S().screen.attrs[r * kColumns + c];
}

uint32_t IndexColour(int index) {
  if (index < 0 || index > 15) return 0;
  uint8_t entry = S().screen.colourTable[index];
  return entry < 16 ? kPalette[entry] : 0;
}

void CopyToClipboard(const char* text) {
  if (!plat::ClipboardOpen()) return;
  plat::ClipboardSetText(text ? std::string(text) : std::string());
}

void PasteFromClipboard(char* buffer, size_t size) {
  if (size == 0 || !plat::ClipboardOpen()) return;
  std::string text;
  bool hasText = false;
  if (!plat::ClipboardGetText(text, hasText)) return;
  if (!hasText) {
    buffer[0] = 0;
    return;
  }
  // The text ends at its first zero byte, as a zero-terminated clipboard text does.
  text = text.substr(0, std::strlen(text.c_str()));
  // n includes the final zero. With size 5, "abcdef" gives n = 5 and the fifth byte is overwritten
  // by the zero, leaving "abcd"; with size 10, "abc" gives n = 4.
  size_t n = std::min(size, text.size() + 1);
  std::memcpy(buffer, text.data(), std::min(n, text.size()));
  buffer[n - 1] = 0;
}

void CloseConsole() {
  Screen& s = S().screen;
  if (s.created && !s.closing) {
    s.closing = true;
    if (s.focused && s.reading) plat::HideCaret();
    // The queue is emptied; the messages still waiting are handled on the way.
    while (KeyPressed()) ReadKey();
    plat::SetWindowProc(nullptr);
    plat::DestroyConsoleWindow();
    s.created = false;
  }
  plat::ExitProgram(s.exitCode);
}

void InitLayer() {
  wav::InitWaveEngine();
  InitConfig();
  InitConsole();
  InitMagnifier();
}

void SetExitCode(int code) { S().screen.exitCode = code; }

std::ostream& Out() { return S().out; }

std::string ReadLine() {
  char buf[128];
  uint16_t n = ConsoleReadLine(buf, sizeof buf);
  std::string line(buf, n);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  return line;
}

}  // namespace con
