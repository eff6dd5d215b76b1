// The SDL front end's window: the console's 80 x 25 cells drawn with SDL2_ttf, the caret,
// message boxes and the clipboard.
//
// Drawing goes to an off-screen target of exactly 80 x 25 cells, which is copied to the window
// when a frame is presented (at the end of a drawing sequence, at most every few milliseconds,
// and whenever the program is about to wait). The caret is drawn over the presented frame only.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/clients/atspi/atspi_window.h"
#include "platform/core/bounded_wait.h"
#include "platform/core/report.h"
#include "platform/frontends/sdl/sdl_parts.h"

namespace plat::sdlfe {

namespace {

// A frame is presented at most this often while drawing goes on (waits present at once).
constexpr uint64_t kPresentIntervalUs = 15000;
// The longest a new window stays hidden while the program works without waiting.
constexpr uint64_t kShowDelayUs = 100000;

}  // namespace

void SdlWindow::Close() {
  DestroyResources();
  CloseGlyphSet(cells_);
  CloseGlyphSet(large_);
}

void SdlWindow::ShowIfDue() {
  if (showPending_ && MonotonicMicros() - createdUs_ >= kShowDelayUs) ShowPendingWindow();
}

void SdlWindow::PresentIfDue() {
  if (dirty_ && MonotonicMicros() - lastPresentUs_ >= kPresentIntervalUs) Present();
}

void SdlWindow::PresentIfDirty() {
  if (dirty_) Present();
}

void SdlWindow::RebuildResources() {
  if (!window_) return;
  DestroyResources();
  if (!CreateResources()) ReportError(Utf8ToCp1252(SDL_GetError()));
  RequestPaint();
}

void SdlWindow::GetWorkArea(int& width, int& height) {
  SDL_Rect r;
  if (videoReady_ && SDL_GetDisplayUsableBounds(0, &r) == 0 && r.w > 0 && r.h > 0) {
    width = r.w;
    height = r.h;
  } else {
    width = 1024;
    height = 734;
  }
}

bool SdlWindow::CreateWindow(const WindowSpec& spec) {
  if (window_) return true;
  if (!OpenFont(spec.font)) return false;
  fontSpec_ = spec.font;
  fontHeight_ = metrics_.cellHeight;
  blockCaret_ = spec.blockCaret;
  int w = kCols * metrics_.cellWidth, h = kRows * metrics_.cellHeight;
  SDL_Rect usable{0, 0, w, h};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = SDL_Rect{0, 0, w, h};
  int x = spec.maximised ? usable.x : static_cast<int>(SDL_WINDOWPOS_UNDEFINED);
  int y = spec.maximised ? usable.y : static_cast<int>(SDL_WINDOWPOS_UNDEFINED);
  std::string title = Cp1252ToUtf8(spec.title);
  window_ = SDL_CreateWindow(title.c_str(), x, y, w, h, SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
  if (!window_) {
    ReportError("a janela n\xE3o p\xF4""de ser criada: " + Utf8ToCp1252(SDL_GetError()));
    return false;
  }
  // Any size: the font follows the window (FitToWindow), down to letters 8 pixels high.
  SDL_SetWindowMinimumSize(window_, kCols * 4, kRows * 8);
  atspi::WindowOpened(ProgramName(), spec.title);
  Message m;
  m.message = WM_CREATE;
  DispatchMessage(m);
  // The window appears, with its first frame, when the program first waits (for a key, a sound
  // or a delay), or once it has been busy for kShowDelayUs. Mapping and filling a large window
  // costs tens of milliseconds, and the user should not wait that long for the first word: the
  // opening prompt starts first. The renderer and the screen texture (about 15 ms for a large
  // window) are made then too; until then the console's drawing waits in its own buffers, and
  // the window is painted from them as it appears.
  showPending_ = true;
  createdUs_ = MonotonicMicros();
  maximisePending_ = spec.maximised;
  invalid_ = true;
  dirty_ = true;
  return true;
}

void SdlWindow::ShowPendingWindow() {
  if (!showPending_) return;
  showPending_ = false;
  if (!renderer_) {
    if (CreateResources()) {
      invalid_ = true;
      UpdateWindow();  // the whole console, from its buffers
    } else {
      ReportError("a janela n\xE3o pode ser desenhada: " + Utf8ToCp1252(SDL_GetError()));
      DestroyResources();
    }
  }
  SDL_ShowWindow(window_);
  if (maximisePending_) SDL_MaximizeWindow(window_);
  SDL_RaiseWindow(window_);
  Placed();
  Present();
}

void SdlWindow::Placed() {
  if (!window_) return;
  int x = 0, y = 0;
  SDL_GetWindowPosition(window_, &x, &y);
  atspi::WindowPlaced(x, y, metrics_.cellWidth, metrics_.cellHeight);
}

void SdlWindow::DestroyWindow() {
  if (!window_) return;
  caretVisible_ = false;
  Message m;
  m.message = WM_DESTROY;
  DispatchMessage(m);
  DestroyResources();
  SDL_DestroyWindow(window_);
  window_ = nullptr;
  atspi::WindowClosed();
  focused_ = false;
  showPending_ = false;
}

bool SdlWindow::TakeInvalid() {
  bool was = invalid_;
  invalid_ = false;
  return was;
}

void SdlWindow::BeginDraw() {
  ++drawDepth_;
  paintPosted_ = false;
}

void SdlWindow::EndDraw() {
  if (drawDepth_ > 0) --drawDepth_;
  if (drawDepth_ == 0 && dirty_ && MonotonicMicros() - lastPresentUs_ >= kPresentIntervalUs)
    Present();
}

void SdlWindow::DrawRun(int col, int row, const uint8_t* chars, int n, uint32_t fg, uint32_t bg) {
  if (!window_ || !renderer_ || !chars || row < 0 || row >= kRows || n <= 0) return;
  int c0 = std::max(0, col), c1 = std::min(kCols, col + n);
  if (c0 >= c1) return;
  const int cw = metrics_.cellWidth, ch = metrics_.cellHeight;
  SDL_SetRenderTarget(renderer_, screen_);
  SetColour(bg);
  SDL_Rect run{c0 * cw, row * ch, (c1 - c0) * cw, ch};
  SDL_RenderFillRect(renderer_, &run);
  for (int c = c0; c < c1; ++c) {
    cellFg_[row * kCols + c] = fg;
    cellBg_[row * kCols + c] = bg;
    cellChar_[row * kCols + c] = chars[c - col];
    SDL_Texture* glyph = Glyph(cells_, renderer_, chars[c - col]);
    if (!glyph) continue;
    SDL_SetTextureColorMod(glyph, (fg >> 16) & 0xFF, (fg >> 8) & 0xFF, fg & 0xFF);
    SDL_Rect cell{c * cw, row * ch, cw, ch};
    SDL_RenderCopy(renderer_, glyph, nullptr, &cell);
  }
  Drawn();
}

void SdlWindow::ScrollUp(int left, int top, int right, int bottom, uint32_t fill) {
  if (!window_ || !renderer_) return;
  left = std::max(0, left);
  right = std::min(kCols - 1, right);
  top = std::max(0, top);
  bottom = std::min(kRows - 1, bottom);
  if (left > right || top > bottom) return;
  const int cw = metrics_.cellWidth, ch = metrics_.cellHeight;
  if (bottom > top) {
    // A texture cannot be drawn onto itself: the moving part goes through the scratch target,
    // made the first time it is needed (a screen-sized texture is not free to make).
    if (!scratch_) {
      scratch_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET,
                                   kCols * cw, kRows * ch);
      if (!scratch_) {
        RequestPaint();
        return;
      }
    }
    SDL_Rect from{left * cw, (top + 1) * ch, (right - left + 1) * cw, (bottom - top) * ch};
    SDL_Rect to{left * cw, top * ch, from.w, from.h};
    SDL_SetRenderTarget(renderer_, scratch_);
    SDL_RenderCopy(renderer_, screen_, &from, &from);
    SDL_SetRenderTarget(renderer_, screen_);
    SDL_RenderCopy(renderer_, scratch_, &from, &to);
    for (int r = top; r < bottom; ++r)
      for (int c = left; c <= right; ++c) {
        cellFg_[r * kCols + c] = cellFg_[(r + 1) * kCols + c];
        cellBg_[r * kCols + c] = cellBg_[(r + 1) * kCols + c];
        cellChar_[r * kCols + c] = cellChar_[(r + 1) * kCols + c];
      }
  }
  for (int c = left; c <= right; ++c) {
    cellBg_[bottom * kCols + c] = fill;
    cellChar_[bottom * kCols + c] = ' ';
  }
  SDL_SetRenderTarget(renderer_, screen_);
  SetColour(fill);
  SDL_Rect last{left * cw, bottom * ch, (right - left + 1) * cw, ch};
  SDL_RenderFillRect(renderer_, &last);
  Drawn();
}

void SdlWindow::DrawPixels(int x, int y, int w, int h, const std::vector<uint32_t>& pixels) {
  if (!window_ || !renderer_ || w <= 0 || h <= 0 || pixels.size() < static_cast<size_t>(w) * h)
    return;
  SDL_Texture* t =
      SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STATIC, w, h);
  if (!t) return;
  SDL_UpdateTexture(t, nullptr, pixels.data(), w * 4);
  SDL_SetRenderTarget(renderer_, screen_);
  SDL_Rect to{x, y, w, h};
  SDL_RenderCopy(renderer_, t, nullptr, &to);
  SDL_DestroyTexture(t);
  Drawn();
}

void SdlWindow::DrawText(int x, int y, const std::string& text, const FontSpec& font, uint32_t fg,
              uint32_t bg) {
  if (!window_ || !renderer_ || text.empty()) return;
  const FontSpec& have = large_.spec;
  if (!large_.font || have.face != font.face || have.width != font.width ||
      have.height != font.height || have.weight != font.weight) {
    int ch = font.height != 0 ? std::abs(font.height) : metrics_.cellHeight;
    if (!OpenGlyphSet(large_, font, std::clamp(ch, 4, 2000))) return;
  }
  SDL_SetRenderTarget(renderer_, screen_);
  SetColour(bg);
  SDL_Rect line{x, y, static_cast<int>(text.size()) * large_.cw, large_.ch};
  SDL_RenderFillRect(renderer_, &line);
  for (size_t i = 0; i < text.size(); ++i) {
    SDL_Texture* glyph = Glyph(large_, renderer_, static_cast<uint8_t>(text[i]));
    if (!glyph) continue;
    SDL_SetTextureColorMod(glyph, (fg >> 16) & 0xFF, (fg >> 8) & 0xFF, fg & 0xFF);
    SDL_Rect cell{x + static_cast<int>(i) * large_.cw, y, large_.cw, large_.ch};
    SDL_RenderCopy(renderer_, glyph, nullptr, &cell);
  }
  Drawn();
}

void SdlWindow::ShowCaret(int col, int row) {
  caretVisible_ = true;
  caretCol_ = std::clamp(col, 0, kCols - 1);
  caretRow_ = std::clamp(row, 0, kRows - 1);
  Present();
}

void SdlWindow::HideCaret() {
  if (!caretVisible_) return;
  caretVisible_ = false;
  Present();
}

namespace {

// The lines of a message box: the caption, a blank line, the text cut at blanks into lines of
// at most `width` characters, a blank line and how to close it.
std::vector<std::string> BoxLines(const std::string& text, const std::string& caption,
                                  size_t width) {
  std::vector<std::string> lines = {caption, ""};
  std::string rest = text;
  while (!rest.empty()) {
    size_t cut = rest.size() <= width ? rest.size() : rest.rfind(' ', width);
    if (cut == std::string::npos || cut == 0) cut = std::min(width, rest.size());
    lines.push_back(rest.substr(0, cut));
    rest.erase(0, cut);
    while (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
  }
  lines.push_back("");
  lines.push_back("Enter fecha esta mensagem.");
  return lines;
}

constexpr uint32_t kBoxText = 0xFFFFFF, kBoxBack = 0x0000FF, kBoxCaption = 0xFFFF00;

}  // namespace

// A message box drawn in the window itself, in the console's font and colours (white on blue,
// the caption in yellow), over the screen; Enter, Esc, Space or a click closes it. The keys
// that close it go no further.
void SdlWindow::MessageBox(const std::string& text, const std::string& caption) {
  if (window_ && showPending_) ShowPendingWindow();
  if (!window_ || !renderer_) {
    ReportOnStandardError(caption + ": " + text);
    return;
  }
  box_ = BoxLines(text, caption, kCols - 8);
  atspi::MessageShown(caption, text);
  Present();
  bool done = false;
  while (!done) {
    // A signal asked the program to end: the box goes, and the close it posted is read.
    if (StopRequested()) break;
    SDL_Event e;
    if (!SDL_WaitEventTimeout(&e, 200)) continue;
    switch (e.type) {
      case SDL_KEYDOWN:
        switch (e.key.keysym.sym) {
          case SDLK_RETURN: case SDLK_KP_ENTER: case SDLK_ESCAPE: case SDLK_SPACE:
            done = true;
            break;
          default:
            break;
        }
        break;
      case SDL_MOUSEBUTTONUP:
        done = true;
        break;
      case SDL_QUIT:
        SDL_PushEvent(&e);  // for the event loop, once the box is gone
        done = true;
        break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
          SDL_PushEvent(&e);
          done = true;
        } else if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
          FitToWindow();
          Placed();
          Present();
        } else if (e.window.event == SDL_WINDOWEVENT_EXPOSED) {
          Present();
        }
        break;
      default:
        break;
    }
  }
  SDL_FlushEvent(SDL_TEXTINPUT);  // the closing key types nothing
  atspi::MessageClosed();
  box_.clear();
  Present();
}

void SdlWindow::DrawBox() {
  if (box_.empty()) return;
  const int cw = metrics_.cellWidth, ch = metrics_.cellHeight;
  // Always the same place across the screen, columns 3 to 78 (the text from column 5), so
  // that a screen magnifier finds it where it found the last one.
  const int cols = kCols - 4, rows = static_cast<int>(box_.size()) + 2;
  const int col0 = 2, row0 = std::max(0, (kRows - rows) / 2);
  SetColour(kBoxBack);
  SDL_Rect back{col0 * cw, row0 * ch, cols * cw, rows * ch};
  SDL_RenderFillRect(renderer_, &back);
  for (size_t i = 0; i < box_.size(); ++i) {
    const uint32_t fg = i == 0 ? kBoxCaption : kBoxText;
    for (size_t j = 0; j < box_[i].size(); ++j) {
      SDL_Texture* glyph = Glyph(cells_, renderer_, static_cast<uint8_t>(box_[i][j]));
      if (!glyph) continue;
      SDL_SetTextureColorMod(glyph, (fg >> 16) & 0xFF, (fg >> 8) & 0xFF, fg & 0xFF);
      SDL_Rect cell{(col0 + 2 + static_cast<int>(j)) * cw, (row0 + 1 + static_cast<int>(i)) * ch,
                    cw, ch};
      SDL_RenderCopy(renderer_, glyph, nullptr, &cell);
    }
  }
}

bool SdlWindow::ClipboardSetText(const std::string& cp1252) {
  if (!videoReady_) return false;
  return SDL_SetClipboardText(Cp1252ToUtf8(cp1252).c_str()) == 0;
}

bool SdlWindow::ClipboardGetText(std::string& cp1252, bool& hasText) {
  if (!videoReady_) return false;
  hasText = false;
  if (!SDL_HasClipboardText()) return true;
  char* t = SDL_GetClipboardText();
  if (!t) return true;
  cp1252 = Utf8ToCp1252(t);
  SDL_free(t);
  hasText = true;
  return true;
}

bool SdlWindow::OpenFont(const FontSpec& spec) {
  int workW, workH;
  GetWorkArea(workW, workH);
  int ch = spec.height != 0 ? std::abs(spec.height) : workH * 28 / 734;
  if (!OpenGlyphSet(cells_, spec, std::clamp(ch, 8, 200))) {
    ReportError("nenhuma fonte p\xF4""de ser aberta para a janela do console");
    return false;
  }
  metrics_.cellWidth = cells_.cw;
  metrics_.cellHeight = cells_.ch;
  metrics_.ascent = std::min(cells_.ch - 2, cells_.top + TTF_FontAscent(cells_.font));
  metrics_.overhang = 0;
  return true;
}

bool SdlWindow::CreateResources() {
  renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_TARGETTEXTURE);
  if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (!renderer_) return false;
  int w = kCols * metrics_.cellWidth, h = kRows * metrics_.cellHeight;
  screen_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET, w, h);
  if (!screen_) return false;
  SDL_SetRenderTarget(renderer_, screen_);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  std::fill(std::begin(cellFg_), std::end(cellFg_), 0xC0C0C0u);
  std::fill(std::begin(cellBg_), std::end(cellBg_), 0u);
  std::fill(std::begin(cellChar_), std::end(cellChar_), static_cast<uint8_t>(' '));
  return true;
}

void SdlWindow::DestroyResources() {
  DropTextures(cells_);
  DropTextures(large_);
  if (screen_) SDL_DestroyTexture(screen_);
  if (scratch_) SDL_DestroyTexture(scratch_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  screen_ = scratch_ = nullptr;
  renderer_ = nullptr;
}

void SdlWindow::SetColour(uint32_t rgb) {
  SDL_SetRenderDrawColor(renderer_, (rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF, 255);
}

void SdlWindow::Drawn() {
  dirty_ = true;
  if (drawDepth_ == 0 && MonotonicMicros() - lastPresentUs_ >= kPresentIntervalUs) Present();
}

void SdlWindow::Present() {
  if (showPending_) return;  // drawn when the window appears
  dirty_ = false;
  lastPresentUs_ = MonotonicMicros();
  if (!window_ || !renderer_) return;
  // What the cells hold (not the message box drawn over them, which is told as an alert).
  atspi::ScreenChanged(cellChar_, caretVisible_ ? caretCol_ : -1, caretRow_);
  SDL_SetRenderTarget(renderer_, nullptr);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_Rect all{0, 0, kCols * metrics_.cellWidth, kRows * metrics_.cellHeight};
  SDL_RenderCopy(renderer_, screen_, nullptr, &all);
  if (caretVisible_) {
    const int at = caretRow_ * kCols + caretCol_;
    const int cw = metrics_.cellWidth, ch = metrics_.cellHeight;
    SetColour(cellFg_[at]);
    if (blockCaret_) {
      // The whole cell in the text's colour, its character in the background's.
      SDL_Rect cell{caretCol_ * cw, caretRow_ * ch, cw, ch};
      SDL_RenderFillRect(renderer_, &cell);
      if (SDL_Texture* glyph = Glyph(cells_, renderer_, cellChar_[at])) {
        const uint32_t bg = cellBg_[at];
        SDL_SetTextureColorMod(glyph, (bg >> 16) & 0xFF, (bg >> 8) & 0xFF, bg & 0xFF);
        SDL_RenderCopy(renderer_, glyph, nullptr, &cell);
      }
    } else {
      // A bar over the lower third of the cell: found at a glance, and the letter still read.
      const int h = std::max(2, (ch + 2) / 3);
      SDL_Rect caret{caretCol_ * cw, caretRow_ * ch + ch - h, cw, h};
      SDL_RenderFillRect(renderer_, &caret);
    }
  }
  DrawBox();
  SDL_RenderPresent(renderer_);
}

void SdlWindow::FitToWindow() {
  if (!window_) return;
  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  if (w <= 0 || h <= 0) return;
  // The tallest cells for which 80 x 25 of them fit: first by the height, then narrowed by the
  // font's width for that height.
  const int now = metrics_.cellHeight;
  auto fits = [&](int cw, int ch) { return kCols * cw <= w && kRows * ch <= h; };
  int target = std::clamp(h / kRows, 8, 200);
  if (metrics_.cellWidth > 0)
    target = std::min(target, std::max(8, w * now / (kCols * metrics_.cellWidth)));
  if (target == now && fits(metrics_.cellWidth, now)) return;
  FontSpec spec = fontSpec_;
  spec.height = 0;
  GlyphSet fitted;
  for (int ch = target; ch >= 8; --ch) {
    // A width asked for in the settings grows and shrinks with the height.
    if (fontSpec_.width != 0)
      spec.width = std::max(2, std::abs(fontSpec_.width) * ch /
                                   std::max(1, std::abs(fontSpec_.height ? fontSpec_.height
                                                                         : fontHeight_)));
    if (!OpenGlyphSet(fitted, spec, ch)) return;
    if (fits(fitted.cw, fitted.ch)) break;
  }
  if (fitted.ch == now && fitted.cw == metrics_.cellWidth) {
    CloseGlyphSet(fitted);
    return;
  }
  DestroyResources();
  CloseGlyphSet(cells_);
  cells_ = fitted;  // takes over the font; the glyph textures are made anew
  metrics_.cellWidth = cells_.cw;
  metrics_.cellHeight = cells_.ch;
  metrics_.ascent = std::min(cells_.ch - 2, cells_.top + TTF_FontAscent(cells_.font));
  if (!showPending_ && !CreateResources()) {
    ReportError("a janela n\xE3o pode ser desenhada: " + Utf8ToCp1252(SDL_GetError()));
    DestroyResources();
  }
  invalid_ = true;
  RequestPaint();
}

// The window must be drawn again from the console's buffers.
void SdlWindow::RequestPaint() {
  if (!window_) return;
  invalid_ = true;
  if (paintPosted_) return;
  paintPosted_ = true;
  Message m;
  m.message = WM_PAINT;
  QueuePush(m);
}

}  // namespace plat::sdlfe
