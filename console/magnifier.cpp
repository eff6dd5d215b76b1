// The magnifier's settings (see magnifier.h).
#include "console/magnifier.h"

#include <algorithm>

#include "console/console.h"

namespace con {

namespace {

Magnifier magnifier;

}  // namespace

Magnifier& MagnifierState() { return magnifier; }

void InitMagnifier() { magnifier = Magnifier{}; }

void SetMagnifierColours(int text, int background, int cursor) {
  magnifier.textColour = text;
  magnifier.backgroundColour = background;
  magnifier.cursorColour = cursor;
}

void CreateMagnifierFont(int row, int factor) {
  // Factor 0 switches the magnifier off: DrawMagnifiedLine returns early, and the row and font
  // stay as they were.
  if (factor == 0) {
    magnifier.factor = 0;
    return;
  }
  magnifier.row = row;
  magnifier.factor = factor;
  magnifier.windowStart = 1;
  const Screen& s = ScreenState();
  magnifier.font = s.font;
  int cw = s.metrics.cellWidth, ch = s.metrics.cellHeight;
  // A font size that is not positive falls back to the measured cell: height 0 with 16-pixel cells
  // and factor 3 gives 48.
  magnifier.font.height = (s.font.height > 0 ? s.font.height : ch) * factor;
  magnifier.font.width = (s.font.width > 0 ? s.font.width : cw) * factor;
}

void DrawMagnifiedLine(const std::string& text, int cursor) {
  Magnifier& m = magnifier;
  if (m.factor <= 0) return;
  cursor = std::max(cursor, 1);
  // The window always holds the character under the cursor (the place where the next
  // character goes), which is drawn in the cursor's colour: that is where the caret stands.
  int width = 80 / m.factor;
  if (cursor < m.windowStart) m.windowStart = cursor;
  if (m.windowStart < 1) m.windowStart = 1;
  if (cursor > m.windowStart + width - 1) m.windowStart = cursor - width + 1;
  std::string visible;
  if (m.windowStart - 1 < static_cast<int>(text.size()))
    visible = text.substr(m.windowStart - 1, width);
  std::string padded = visible + std::string(80, ' ');
  const size_t k = static_cast<size_t>(cursor - m.windowStart);  // 0-based, under the cursor
  std::string before = padded.substr(0, k);
  std::string marked = padded.substr(k, 1);
  std::string after = padded.substr(k + 1, width);
  const Screen& s = ScreenState();
  int cw = s.metrics.cellWidth * m.factor;
  int y = (m.row - 1) * s.metrics.cellHeight;
  uint32_t bg = IndexColour(m.backgroundColour);
  plat::BeginDraw();
  if (!before.empty()) plat::DrawText(0, y, before, m.font, IndexColour(m.textColour), bg);
  if (!marked.empty())
    plat::DrawText(static_cast<int>(before.size()) * cw, y, marked, m.font,
                   IndexColour(m.cursorColour), bg);
  plat::DrawText(static_cast<int>(before.size() + marked.size()) * cw, y, after, m.font,
                 IndexColour(m.textColour), bg);
  plat::EndDraw();
}

}  // namespace con
