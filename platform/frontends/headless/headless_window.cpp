// The headless front end's window: an 80 x 25 grid of cells that remembers what was drawn, a
// caret, message boxes written to the transcript and a clipboard in memory.
#include <algorithm>

#include "platform/frontends/headless/headless_parts.h"

namespace plat::headless {

FakeWindow::FakeWindow(VirtualClock& c, Transcript& l) : clock(c), log(l) {
  for (auto& cell : cells) cell = Cell{' ', 0xC0C0C0, 0};
}

void FakeWindow::GetWorkArea(int& w, int& h) {
  w = workW;
  h = workH;
}

bool FakeWindow::CreateWindow(const WindowSpec& s) {
  spec = s;
  int h = s.font.height > 0 ? s.font.height : 16;
  int w = s.font.width > 0 ? s.font.width : std::max(1, h / 2);
  metrics = CellMetrics{w, h, std::max(1, h * 4 / 5), 0};
  created = true;
  for (auto& c : cells) c = Cell{' ', 0xC0C0C0, 0};
  Message m;
  m.message = WM_CREATE;
  DispatchMessage(m);
  if (focused) {
    Message f;
    f.message = WM_SETFOCUS;
    DispatchMessage(f);
  }
  invalid = true;
  return true;
}

void FakeWindow::DestroyWindow() {
  if (!created) return;
  created = false;
  caretVisible = false;
  Message m;
  m.message = WM_DESTROY;
  DispatchMessage(m);
}

bool FakeWindow::TakeInvalid() {
  bool was = invalid;
  invalid = false;
  if (was) ++paints;
  return was;
}

void FakeWindow::DrawRun(int col, int row, const uint8_t* chars, int n, uint32_t fg, uint32_t bg) {
  if (row < 0 || row >= 25) return;
  for (int i = 0; i < n; ++i) {
    int c = col + i;
    if (c < 0 || c >= 80) continue;
    cells[row * 80 + c] = Cell{chars[i], fg, bg};
  }
}

void FakeWindow::ScrollUp(int left, int top, int right, int bottom, uint32_t fill) {
  ++scrolls;
  left = std::max(0, left), right = std::min(79, right);
  top = std::max(0, top), bottom = std::min(24, bottom);
  for (int r = top; r < bottom; ++r)
    for (int c = left; c <= right; ++c) cells[r * 80 + c] = cells[(r + 1) * 80 + c];
  for (int c = left; c <= right; ++c) cells[bottom * 80 + c] = Cell{' ', fill, fill};
}

void FakeWindow::DrawText(int x, int y, const std::string& text, const FontSpec& font,
                          uint32_t fg, uint32_t bg) {
  texts.push_back(TextDrawing{x, y, text, font, fg, bg});
}

void FakeWindow::ShowCaret(int col, int row) {
  caretVisible = true;
  ++caretShows;
  caretCol = col;
  caretRow = row;
}

void FakeWindow::MessageBox(const std::string& text, const std::string& caption) {
  boxes.push_back(caption + ": " + text);
  log.Log(clock.Stamp() + " message " + Cp1252ToUtf8(text));
}

bool FakeWindow::ClipboardSetText(const std::string& t) {
  if (!clipboardAvailable) return false;
  clipboard = t;
  clipboardHasText = true;
  return true;
}

bool FakeWindow::ClipboardGetText(std::string& t, bool& hasText) {
  if (!clipboardAvailable) return false;
  hasText = clipboardHasText;
  if (hasText) t = clipboard;
  return true;
}

std::vector<std::string> FakeWindow::Text() const {
  std::vector<std::string> rows;
  for (int r = 0; r < 25; ++r) {
    std::string s;
    for (int c = 0; c < 80; ++c) {
      uint8_t ch = cells[r * 80 + c].ch;
      s += static_cast<char>(ch < 32 ? ' ' : ch);
    }
    rows.push_back(Cp1252ToUtf8(s));
  }
  return rows;
}

}  // namespace plat::headless
