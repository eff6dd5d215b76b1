// The console's screen as an accessible text (accessible_text.h).
#include "platform/core/accessible_text.h"

#include <algorithm>

namespace plat::a11y {

namespace {

// The code points of 0x80 to 0x9F; 0 where the code page leaves the byte unused.
constexpr char16_t kHigh[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

bool IsWordChar(char32_t c) { return c != U' ' && c != U'\n' && c != 0xA0; }

// Whether a unit of this kind begins (or, for the end kinds, ends) at position p.
bool IsBoundary(const std::u32string& t, int p, Boundary b) {
  const int n = static_cast<int>(t.size());
  switch (b) {
    case Boundary::Char:
      return true;
    case Boundary::WordStart:
      return p < n && IsWordChar(t[p]) && (p == 0 || !IsWordChar(t[p - 1]));
    case Boundary::WordEnd:
      return p > 0 && IsWordChar(t[p - 1]) && (p == n || !IsWordChar(t[p]));
    case Boundary::SentenceStart:
    case Boundary::LineStart:
      return p % kLineLength == 0;
    case Boundary::SentenceEnd:
    case Boundary::LineEnd:
      return p % kLineLength == kCols;
  }
  return false;
}

}  // namespace

char32_t CellChar(uint8_t byte) {
  if (byte < 0x20 || byte == 0x7F) return U' ';
  if (byte >= 0x80 && byte < 0xA0) return kHigh[byte - 0x80] ? kHigh[byte - 0x80] : U' ';
  return byte;
}

std::u32string ScreenChars(const uint8_t* cells) {
  std::u32string out;
  out.reserve(kLength);
  for (int r = 0; r < kRows; ++r) {
    for (int c = 0; c < kCols; ++c) out.push_back(CellChar(cells[r * kCols + c]));
    out.push_back(U'\n');
  }
  return out;
}

std::string Utf8Of(const std::u32string& chars, int start, int end) {
  const int n = static_cast<int>(chars.size());
  start = std::clamp(start, 0, n);
  end = std::clamp(end, start, n);
  std::string out;
  out.reserve(static_cast<size_t>(end - start));
  for (int i = start; i < end; ++i) {
    char32_t c = chars[i];
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

Range UnitAt(const std::u32string& chars, int offset, Boundary b) {
  const int n = static_cast<int>(chars.size());
  if (offset < 0 || offset > n || n == 0) return {};
  if (offset == n) offset = n - 1;  // the caret after the last character
  if (b == Boundary::Char) return {offset, offset + 1};
  // From the last boundary at or before the offset to the first one after it.
  int start = offset;
  while (start > 0 && !IsBoundary(chars, start, b)) --start;
  int end = offset + 1;
  while (end < n && !IsBoundary(chars, end, b)) ++end;
  return {start, end};
}

Range UnitAt(const std::u32string& chars, int offset, Granularity g) {
  switch (g) {
    case Granularity::Char: return UnitAt(chars, offset, Boundary::Char);
    case Granularity::Word: return UnitAt(chars, offset, Boundary::WordStart);
    case Granularity::Sentence: return UnitAt(chars, offset, Boundary::SentenceStart);
    case Granularity::Line:
    case Granularity::Paragraph: return UnitAt(chars, offset, Boundary::LineStart);
  }
  return {};
}

Range UnitBefore(const std::u32string& chars, int offset, Boundary b) {
  Range at = UnitAt(chars, offset, b);
  if (at.start == 0) return {0, 0};
  return UnitAt(chars, at.start - 1, b);
}

Range UnitAfter(const std::u32string& chars, int offset, Boundary b) {
  const int n = static_cast<int>(chars.size());
  Range at = UnitAt(chars, offset, b);
  if (at.end >= n) return {n, n};
  return UnitAt(chars, at.end, b);
}

Range ChangedSpan(const std::u32string& before, const std::u32string& after) {
  const int n = static_cast<int>(std::min(before.size(), after.size()));
  int start = 0;
  while (start < n && before[start] == after[start]) ++start;
  if (start == n) return {n, n};
  int end = n;
  while (end > start && before[end - 1] == after[end - 1]) --end;
  return {start, end};
}

Box CharBox(const CellGeometry& g, int offset, bool windowRelative) {
  const int row = offset / kLineLength, col = offset % kLineLength;
  const int x0 = windowRelative ? 0 : g.x, y0 = windowRelative ? 0 : g.y;
  return {x0 + col * g.w, y0 + row * g.h, g.w, g.h};
}

int OffsetAtPoint(const CellGeometry& g, int px, int py, bool windowRelative) {
  if (g.w <= 0 || g.h <= 0) return -1;
  const int rx = px - (windowRelative ? 0 : g.x), ry = py - (windowRelative ? 0 : g.y);
  if (rx < 0 || ry < 0) return -1;
  const int col = rx / g.w, row = ry / g.h;
  if (col >= kCols || row >= kRows) return -1;
  return row * kLineLength + col;
}

}  // namespace plat::a11y
