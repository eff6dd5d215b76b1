// screencheck: reads an X window dump (XWD, as written by xwd), finds the console's cell grid in
// it and compares cells with what is expected: each cell's background colour, and its glyph
// against the same font's rendering (SDL_ttf) of the expected character. Can also write the dump
// as a PNG picture.
//
//   screencheck SHOT.xwd --png OUT.png
//   screencheck SHOT.xwd EXPECT.txt [--png OUT.png] [--dump]
//
// EXPECT.txt, one statement a line ('#' starts a comment):
//   font PATH                          the font file the window draws with
//   anchor ROW COL FG BG TEXT          the topmost cells in background BG: the run of BG at the
//                                      top of their cells gives the cell size and the grid's
//                                      origin (TEXT is as many cells as the run is long)
//   cells ROW COL FG BG TEXT           the cells from (ROW, COL) on hold TEXT (UTF-8) in these
//                                      colours (FG and BG as RRGGBB); ROW and COL are 1-based
//   blank ROW COL1 COL2 BG             those cells are empty, in colour BG
//   caret ROW COL FG BG                the cell is empty but for the caret: full-width lines
//                                      of FG, at least a third of the cell high, at its foot
//   text ROW COL TEXT                  like cells, each cell in the colours it shows (its
//                                      background, and its farthest colour from that as ink)
//   match ROW REGEX                    the row as read (trailing blanks dropped; UTF-8) matches
//                                      the regular expression (ECMAScript, searched)
// TEXT is the rest of the line after one space. The anchor's cells are checked like 'cells'.
//
// Exit status: 0 when every statement holds, 1 when one does not, 2 for a usage or file error.
#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A picture as row-major pixels, w values to a row with no padding. at() does no bounds check, so
// callers test x and y against w and h before calling it for cell coordinates.
struct Image {
  int w = 0, h = 0;
  std::vector<uint32_t> px;  // 0xRRGGBB
  uint32_t at(int x, int y) const { return px[static_cast<size_t>(y) * w + x]; }
};

uint32_t Be32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// Counts the zero bits below a colour mask, so that a masked channel can be moved down to bit 0:
// 0xFF0000 gives 16. An empty mask gives 0; without that test the loop would never end.
int Shift(uint32_t mask) {
  int s = 0;
  while (mask && !(mask & 1)) mask >>= 1, ++s;
  return s;
}

bool ReadXwd(const std::string& path, Image& img, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> d((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The fixed header is 25 big-endian words, 100 bytes. A file that could not be opened leaves d
  // empty and is refused here as well.
  if (d.size() < 100) {
    error = "not an XWD file (too short): " + path;
    return false;
  }
  uint32_t f[25];
  for (int i = 0; i < 25; ++i) f[i] = Be32(&d[i * 4]);
  const uint32_t headerSize = f[0], version = f[1], format = f[2], width = f[4], height = f[5];
  const uint32_t byteOrder = f[7], bpp = f[11], bpl = f[12];
  const uint32_t rmask = f[14], gmask = f[15], bmask = f[16], ncolors = f[19];
  if (version != 7 || format != 2 || (bpp != 32 && bpp != 24)) {
    error = "unsupported XWD layout (version, format or depth)";
    return false;
  }
  // The pixels follow the header, whose stated size may exceed 100 bytes, and the colour table of
  // 12 bytes an entry.
  size_t off = size_t{headerSize} + size_t{ncolors} * 12;
  // These tests are what keeps the reads below inside d. The limit of 20000 also keeps width times
  // bytes per pixel from overflowing 32 bits and lets both sizes fit an int; the sums with off and
  // bpl are done in size_t. Rows may be longer than their pixels, so bpl need only be large
  // enough.
  if (width == 0 || height == 0 || width > 20000 || height > 20000 ||
      bpl < width * (bpp / 8) || off + size_t{bpl} * height > d.size()) {
    error = "XWD file is cut short or has impossible sizes";
    return false;
  }
  img.w = static_cast<int>(width);
  img.h = static_cast<int>(height);
  img.px.resize(size_t{width} * height);
  const int rs = Shift(rmask), gs = Shift(gmask), bs = Shift(bmask);
  for (uint32_t y = 0; y < height; ++y) {
    const uint8_t* row = &d[off + size_t{y} * bpl];
    for (uint32_t x = 0; x < width; ++x) {
      const uint8_t* p = row + x * (bpp / 8);
      uint32_t v = 0;
      int n = static_cast<int>(bpp / 8);
      // Puts the pixel's bytes together in the dump's own order. With byteOrder 0 the bytes 11 22
      // 33 00 become 0x00332211; otherwise the first byte is the highest and they become
      // 0x11223300. The masks then pick the channels from that value.
      for (int i = 0; i < n; ++i)
        v |= uint32_t{p[i]} << (8 * (byteOrder == 0 ? i : n - 1 - i));
      uint32_t r = (v & rmask) >> rs, g = (v & gmask) >> gs, b = (v & bmask) >> bs;
      img.px[size_t{y} * width + x] = (r << 16) | (g << 8) | b;
    }
  }
  return true;
}

// ---- A small PNG writer (stored deflate blocks: large files, no compression library needed).

uint32_t Crc(const uint8_t* p, size_t n, uint32_t crc = 0) {
  // The table is built on the first call and kept. It is the bit-reflected CRC-32 that PNG uses,
  // so the register is shifted right and indexed by its low byte.
  static std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  crc = ~crc;
  for (size_t i = 0; i < n; ++i) crc = table[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

void Put32(std::vector<uint8_t>& o, uint32_t v) {
  for (int i = 3; i >= 0; --i) o.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Appends one PNG chunk. The length field counts the data alone, while the CRC covers the four
// type letters and the data, which is why those two are joined in body first. PNG numbers are
// big-endian, hence Put32.
void Chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
  Put32(out, static_cast<uint32_t>(data.size()));
  std::vector<uint8_t> body(type, type + 4);
  body.insert(body.end(), data.begin(), data.end());
  out.insert(out.end(), body.begin(), body.end());
  Put32(out, Crc(body.data(), body.size()));
}

// Builds the file in memory: the raw scanlines, then a zlib stream around them, then the PNG
// chunks. Pixels are written as three bytes of RGB, so the file is slightly larger than 3 * w * h
// bytes.
bool WritePng(const Image& img, const std::string& path) {
  std::vector<uint8_t> raw;
  raw.reserve(static_cast<size_t>(img.h) * (img.w * 3 + 1));
  for (int y = 0; y < img.h; ++y) {
    // PNG wants a filter type in front of each scanline; 0 means the bytes are stored as they are.
    // This is the 1 in the reserve above.
    raw.push_back(0);
    for (int x = 0; x < img.w; ++x) {
      uint32_t p = img.at(x, y);
      raw.push_back(static_cast<uint8_t>(p >> 16));
      raw.push_back(static_cast<uint8_t>(p >> 8));
      raw.push_back(static_cast<uint8_t>(p));
    }
  }
  std::vector<uint8_t> z{0x78, 0x01};
  // The two halves of Adler-32 over the uncompressed bytes, which zlib wants after the last block.
  // Reducing at each byte keeps the sums far from overflow.
  uint32_t a = 1, b = 0;
  for (uint8_t c : raw) a = (a + c) % 65521, b = (b + a) % 65521;
  // A stored block holds at most 65535 bytes because its length field has 16 bits. 100000 raw
  // bytes make blocks of 65535 and 34465. The test for pos == 0 lets even empty input produce the
  // final block that a deflate stream must have.
  for (size_t pos = 0; pos < raw.size() || pos == 0;) {
    size_t n = std::min<size_t>(65535, raw.size() - pos);
    bool last = pos + n >= raw.size();
    // The block's first byte carries the final-block bit and type 0 (stored). The length follows
    // with its low byte first, then its complement: 34465 is 0x86A1, written A1 86 5E 79. A
    // decoder rejects the block if the two do not agree.
    z.push_back(last ? 1 : 0);
    z.push_back(static_cast<uint8_t>(n));
    z.push_back(static_cast<uint8_t>(n >> 8));
    z.push_back(static_cast<uint8_t>(~n));
    z.push_back(static_cast<uint8_t>(~n >> 8));
    z.insert(z.end(), raw.begin() + static_cast<long>(pos), raw.begin() + static_cast<long>(pos + n));
    pos += n;
    if (last) break;
  }
  // Unlike the block lengths, the checksum is big-endian, with b in the upper half.
  Put32(z, (b << 16) | a);
  std::vector<uint8_t> out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> ihdr;
  Put32(ihdr, static_cast<uint32_t>(img.w));
  Put32(ihdr, static_cast<uint32_t>(img.h));
  // Eight bits a channel, colour type 2 (RGB without alpha or palette), then the standard
  // compression and filter methods and no interlacing.
  ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});
  Chunk(out, "IHDR", ihdr);
  Chunk(out, "IDAT", z);
  Chunk(out, "IEND", {});
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
  return static_cast<bool>(f);
}

// ---- Glyph templates: coverage 0..1 over one cell.

struct Cell {
  int w = 0, h = 0;
  // Row-major, w * h values. Templates and screen cells share this layout, so Difference can
  // compare them index by index.
  std::vector<float> ink;
};

class Glyphs {
 public:
  // Sets the cell size and loads the font, so it must succeed before Get is called. The anchor has
  // given the size in pixels by then.
  bool Open(const std::string& path, int cw, int ch, std::string& error) {
    cw_ = cw;
    ch_ = ch;
    font_ = TTF_OpenFont(path.c_str(), ch);
    if (!font_) {
      error = "cannot open the font " + path + ": " + TTF_GetError();
      return false;
    }
    // A font's line height is often larger than its point size, so the size is lowered until a
    // line fits the cell. Rows left over are split above and below: a height of 13 in a cell of 16
    // gives top_ = 1.
    int pt = ch;
    while (pt > 4 && TTF_FontHeight(font_) > ch) TTF_SetFontSize(font_, --pt);
    top_ = (ch - TTF_FontHeight(font_)) / 2;
    return true;
  }
  ~Glyphs() {
    if (font_) TTF_CloseFont(font_);
  }

  // Returns the template for a character, rendering it on first use. Space and control characters,
  // and characters for which no surface comes back, get a blank template. The cache matters
  // because Recognise asks for the whole candidate list for each cell it reads. References stay
  // valid as the cache grows, since a std::map does not move its entries.
  const Cell& Get(uint32_t cp) {
    auto it = cache_.find(cp);
    if (it != cache_.end()) return it->second;
    Cell c{cw_, ch_, std::vector<float>(static_cast<size_t>(cw_) * ch_, 0.f)};
    SDL_Surface* s = cp > ' ' ? TTF_RenderGlyph32_Blended(font_, cp, SDL_Color{255, 255, 255, 255})
                              : nullptr;
    SDL_Surface* a = s ? SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0) : nullptr;
    if (a) {
      SDL_LockSurface(a);
      // The glyph's advance is fitted to the cell width by area averaging.
      double scale = static_cast<double>(a->w) / cw_;
      // Only the width is fitted; rows are copied one to one from top_ down, and those past the
      // cell's bottom are dropped. Each cell column averages the source columns it covers, by
      // overlap. For a surface 12 wide and a cell of 10, scale is 1.2: column 1 spans 1.2 to 2.4
      // and takes 0.8 of source column 1 and 0.4 of column 2, divided by 1.2.
      for (int y = 0; y < a->h && y + top_ < ch_; ++y) {
        // The pitch is in bytes and may exceed the row's pixels, so the row is found through a
        // byte pointer. In ARGB8888 the top byte is the alpha, which for blended text is the
        // glyph's coverage.
        auto* row = reinterpret_cast<const uint32_t*>(static_cast<uint8_t*>(a->pixels) + y * a->pitch);
        for (int x = 0; x < cw_; ++x) {
          double x0 = x * scale, x1 = (x + 1) * scale, sum = 0;
          for (int sx = static_cast<int>(x0); sx < a->w && sx < x1; ++sx)
            sum += std::max(0.0, std::min<double>(sx + 1, x1) - std::max<double>(sx, x0)) *
                   (row[sx] >> 24);
          c.ink[static_cast<size_t>(y + top_) * cw_ + x] = static_cast<float>(sum / scale / 255.0);
        }
      }
      SDL_UnlockSurface(a);
      SDL_FreeSurface(a);
    }
    if (s) SDL_FreeSurface(s);
    return cache_[cp] = c;
  }

 private:
  TTF_Font* font_ = nullptr;
  int cw_ = 0, ch_ = 0, top_ = 0;
  std::map<uint32_t, Cell> cache_;
};

// Turns UTF-8 into code points, one for each screen cell. The lead byte gives the length and its
// low bits: C3 A9 has length 2, 0xC3 & 0x1F is 3, and adding the six bits of A9 gives 0xE9. A
// sequence broken off by the end of the string stops there instead of reading past it.
std::vector<uint32_t> Decode(const std::string& s) {
  std::vector<uint32_t> out;
  for (size_t i = 0; i < s.size();) {
    unsigned char b = static_cast<unsigned char>(s[i]);
    int len = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : 4;
    uint32_t cp = len == 1 ? b : b & (0xFF >> (len + 1));
    for (int k = 1; k < len && i + k < s.size(); ++k)
      cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    out.push_back(cp);
    i += len;
  }
  return out;
}

// Writes one to three bytes, which reaches U+FFFF; the highest entry in Candidates is U+2122. For
// example 0x20AC becomes E2 82 AC.
std::string Encode(uint32_t cp) {
  std::string o;
  if (cp < 0x80) {
    o += static_cast<char>(cp);
  } else if (cp < 0x800) {
    o += static_cast<char>(0xC0 | (cp >> 6));
    o += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    o += static_cast<char>(0xE0 | (cp >> 12));
    o += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    o += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return o;
}

// The pixel position of the top left corner of cell (1, 1) and the cell size. Rows and columns are
// 1-based, so a cell starts at x0 + (col - 1) * cw and y0 + (row - 1) * ch.
struct Grid {
  int x0 = 0, y0 = 0, cw = 0, ch = 0;
};

// Straight-line distance in RGB, from 0 to about 442 (black to white). The thresholds 8 and 48
// below are on this scale.
double ColourDistance(uint32_t a, uint32_t b) {
  int dr = static_cast<int>((a >> 16) & 0xFF) - static_cast<int>((b >> 16) & 0xFF);
  int dg = static_cast<int>((a >> 8) & 0xFF) - static_cast<int>((b >> 8) & 0xFF);
  int db = static_cast<int>(a & 0xFF) - static_cast<int>(b & 0xFF);
  return std::sqrt(double(dr * dr + dg * dg + db * db));
}

// The ink of a screen cell: how far each pixel lies from bg towards fg (0..1).
Cell InkOf(const Image& img, const Grid& g, int row, int col, uint32_t fg, uint32_t bg) {
  Cell c{g.cw, g.ch, std::vector<float>(static_cast<size_t>(g.cw) * g.ch, 0.f)};
  double span = ColourDistance(fg, bg);
  for (int y = 0; y < g.ch; ++y)
    for (int x = 0; x < g.cw; ++x) {
      int px = g.x0 + (col - 1) * g.cw + x, py = g.y0 + (row - 1) * g.ch + y;
      // Pixels outside the picture keep an ink of 0. A cell beyond the edge thus looks blank here,
      // and it is BorderMatch that tells it from a real blank.
      if (px < 0 || py < 0 || px >= img.w || py >= img.h) continue;
      uint32_t p = img.at(px, py);
      // Projects the pixel onto the line from bg to fg. With bg 000000 and fg AAAAAA, a pixel of
      // 555555 gives 3 * 85 * 170 / (3 * 170 * 170) = 0.5. This undoes the blending of smoothed
      // edges, so the result compares directly with a template's coverage. Equal colours have no
      // such line and count as no ink.
      double t = 0;
      for (int k = 0; k < 3; ++k) {
        double pf = (fg >> (8 * k)) & 0xFF, pb = (bg >> (8 * k)) & 0xFF, pp = (p >> (8 * k)) & 0xFF;
        t += (pp - pb) * (pf - pb);
      }
      t = span > 0 ? t / (span * span) : 0;
      c.ink[static_cast<size_t>(y) * g.cw + x] = static_cast<float>(std::clamp(t, 0.0, 1.0));
    }
  return c;
}

// The mean difference per pixel, 0 to 1. Both cells must have the same size, which holds because
// Open is given the grid's cell size. In a cell of 10 x 20, 12 pixels that are wholly wrong make
// 0.06.
double Difference(const Cell& a, const Cell& b) {
  double sum = 0;
  for (size_t i = 0; i < a.ink.size(); ++i) sum += std::fabs(a.ink[i] - b.ink[i]);
  return sum / static_cast<double>(a.ink.size());
}

// The share of a cell's pixels that are exactly bg, over its border (where glyphs rarely reach).
double BorderMatch(const Image& img, const Grid& g, int row, int col, uint32_t bg) {
  int total = 0, same = 0;
  for (int y = 0; y < g.ch; ++y)
    for (int x = 0; x < g.cw; ++x) {
      if (y != 0 && y != g.ch - 1 && x != 0 && x != g.cw - 1) continue;
      int px = g.x0 + (col - 1) * g.cw + x, py = g.y0 + (row - 1) * g.ch + y;
      if (px < 0 || py < 0 || px >= img.w || py >= img.h) continue;
      ++total;
      // Colours nearer than 8 count as the same, so one channel may be off by 7 but not by 8.
      if (ColourDistance(img.at(px, py), bg) < 8) ++same;
    }
  // A cell that lies wholly outside the picture gives 0, which fails the callers' checks.
  return total ? static_cast<double>(same) / total : 0;
}

// The colours a cell shows: its background (the commonest colour of its border) and its ink (the
// colour farthest from the background; the background itself for an empty cell).
void CellColours(const Image& img, const Grid& g, int row, int col, uint32_t& fg, uint32_t& bg) {
  std::map<uint32_t, int> border;
  const int x0 = g.x0 + (col - 1) * g.cw, y0 = g.y0 + (row - 1) * g.ch;
  for (int y = 0; y < g.ch; ++y)
    for (int x = 0; x < g.cw; ++x) {
      if (y != 0 && y != g.ch - 1 && x != 0 && x != g.cw - 1) continue;
      if (x0 + x < 0 || y0 + y < 0 || x0 + x >= img.w || y0 + y >= img.h) continue;
      ++border[img.at(x0 + x, y0 + y)];
    }
  bg = 0;
  int most = -1;
  // The map runs in order of colour value and the comparison is strict, so on a tie the lower
  // value becomes the background.
  for (auto& [colour, n] : border)
    if (n > most) most = n, bg = colour;
  fg = bg;
  double far = 0;
  for (int y = 0; y < g.ch; ++y)
    for (int x = 0; x < g.cw; ++x) {
      if (x0 + x < 0 || y0 + y < 0 || x0 + x >= img.w || y0 + y >= img.h) continue;
      double d = ColourDistance(img.at(x0 + x, y0 + y), bg);
      if (d > far) far = d, fg = img.at(x0 + x, y0 + y);
    }
  // Faint differences are taken as an empty cell: a grey that is 27 off in each channel lies at
  // about 46.8 and is dropped, 28 off lies at about 48.5 and counts. Callers recognise an empty
  // cell by fg == bg.
  if (far < 48) fg = bg;  // no ink worth reading
}

// The characters a cell can be read as. Space comes first, which decides ties in Recognise. U+00A0
// is left out, as it would look the same as a space.
std::vector<uint32_t> Candidates() {
  std::vector<uint32_t> c;
  for (uint32_t cp = 0x20; cp < 0x7F; ++cp) c.push_back(cp);
  for (uint32_t cp = 0xA1; cp <= 0xFF; ++cp) c.push_back(cp);
  // The rest of Windows-1252.
  for (uint32_t cp : {0x20AC, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030,
                      0x0160, 0x2039, 0x0152, 0x017D, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x017E, 0x0178})
    c.push_back(cp);
  return c;
}

struct Checker {
  const Image& img;
  Grid grid;
  Glyphs glyphs;
  std::vector<uint32_t> candidates = Candidates();
  // Counts failed statements, not failed cells: each check adds at most one.
  int failures = 0;

  // Recognises one cell: the candidate character whose template is nearest to the cell's ink.
  uint32_t Recognise(int row, int col, uint32_t fg, uint32_t bg, double& bestDiff) {
    Cell ink = InkOf(img, grid, row, col, fg, bg);
    uint32_t best = ' ';
    bestDiff = 1e9;
    for (uint32_t cp : candidates) {
      double d = Difference(ink, glyphs.Get(cp));
      // The strict comparison keeps the earlier candidate on a tie, so a cell without ink reads as
      // a space.
      if (d < bestDiff) bestDiff = d, best = cp;
    }
    return best;
  }

  // Checks a run of cells in given colours. It goes on after a bad cell, so that the summary shows
  // the whole text as it was read.
  void CheckCells(int row, int col, uint32_t fg, uint32_t bg, const std::string& text) {
    std::vector<uint32_t> want = Decode(text);
    std::string seen;
    bool ok = true;
    for (size_t i = 0; i < want.size(); ++i) {
      int c = col + static_cast<int>(i);
      Cell ink = InkOf(img, grid, row, c, fg, bg);
      double wantDiff = Difference(ink, glyphs.Get(want[i]));
      double bestDiff;
      uint32_t best = Recognise(row, c, fg, bg, bestDiff);
      double border = BorderMatch(img, grid, row, c, bg);
      seen += Encode(best);
      // The expected glyph must be (as good as) the best match, and close in absolute terms;
      // the cell's edge must show the background colour.
      bool glyphOk = wantDiff <= bestDiff + 1e-6 && wantDiff < 0.06;
      // The ink alone cannot show a wrong background, because InkOf clamps: a colour on the far
      // side of bg from fg counts as no ink at all. The limit leaves room for glyphs that touch
      // the edge; a cell of 10 x 20 has 56 border pixels, of which 34 must match.
      bool bgOk = border > 0.6;
      if (!glyphOk || !bgOk) {
        ok = false;
        std::printf("  cell (%d,%d): want '%s' diff %.3f, best '%s' diff %.3f, background %s\n",
                    row, c, Encode(want[i]).c_str(), wantDiff, Encode(best).c_str(), bestDiff,
                    bgOk ? "ok" : "WRONG");
      }
    }
    std::printf("%s row %d col %d: want \"%s\" saw \"%s\"\n", ok ? "ok  " : "FAIL", row, col,
                text.c_str(), seen.c_str());
    if (!ok) ++failures;
  }

  void CheckBlank(int row, int c1, int c2, uint32_t bg) {
    bool ok = true;
    for (int c = c1; c <= c2; ++c) {
      // The colour of any stray ink is not known, so ink is measured towards the background's
      // complement: for 0000AA that is FFFF55.
      Cell ink = InkOf(img, grid, row, c, 0xFFFFFF ^ bg, bg);
      double sum = 0;
      for (float v : ink.ink) sum += v;
      // Much stricter than the test for text. In a cell of 10 x 20, three full-ink pixels give
      // 0.015 and fail, and a single wrong border pixel out of 56 gives 0.982 and fails.
      if (sum / ink.ink.size() > 0.01 || BorderMatch(img, grid, row, c, bg) < 0.99) {
        std::printf("  cell (%d,%d) is not empty\n", row, c);
        ok = false;
      }
    }
    std::printf("%s row %d cols %d-%d blank\n", ok ? "ok  " : "FAIL", row, c1, c2);
    if (!ok) ++failures;
  }

  // The caret's shape in a cell: how many full-width lines of fg, from which pixel row, and
  // how many pixels are neither those lines nor bg.
  void CaretShape(int row, int col, uint32_t fg, uint32_t bg, int& firstLine, int& lines,
                  int& stray) {
    firstLine = -1, lines = 0, stray = 0;
    for (int y = 0; y < grid.ch; ++y) {
      int fgCount = 0, bgCount = 0;
      for (int x = 0; x < grid.cw; ++x) {
        int px = grid.x0 + (col - 1) * grid.cw + x, py = grid.y0 + (row - 1) * grid.ch + y;
        if (px >= img.w || py >= img.h) continue;
        uint32_t p = img.at(px, py);
        fgCount += p == fg;
        bgCount += p == bg;
      }
      if (fgCount == grid.cw) {
        if (firstLine < 0) firstLine = y;
        ++lines;
      } else {
        stray += grid.cw - bgCount;
      }
    }
  }
  bool IsCaret(int row, int col, uint32_t fg, uint32_t bg) {
    int firstLine, lines, stray;
    CaretShape(row, col, fg, bg, firstLine, lines, stray);
    return lines * 3 >= grid.ch && stray == 0 && firstLine + lines == grid.ch;
  }

  void CheckCaret(int row, int col, uint32_t fg, uint32_t bg) {
    int firstLine, lines, stray;
    CaretShape(row, col, fg, bg, firstLine, lines, stray);
    bool ok = IsCaret(row, col, fg, bg);
    std::printf("%s row %d col %d caret: %d line(s) of the cell width from pixel row %d, %d "
                "stray pixel(s)\n",
                ok ? "ok  " : "FAIL", row, col, lines, firstLine, stray);
    if (!ok) ++failures;
  }

  // Reads a cell in the colours it shows.
  uint32_t Read(int row, int col) {
    uint32_t fg, bg;
    CellColours(img, grid, row, col, fg, bg);
    if (fg == bg || IsCaret(row, col, fg, bg)) return ' ';  // the caret stands on a blank
    double d;
    return Recognise(row, col, fg, bg, d);
  }

  // A whole row as read, trailing blanks dropped.
  std::string ReadRow(int row) {
    std::string line;
    // At most 80 columns, and just those that fit whole to the right of the origin: 800 pixels
    // with x0 at 10 and cells of 10 give 79.
    int cols = std::min(80, (img.w - grid.x0) / grid.cw);
    for (int c = 1; c <= cols; ++c) line += Encode(Read(row, c));
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line;
  }

  // Takes the colours from each cell itself, so there is no background to check as in CheckCells.
  // The limits for the glyph are the same.
  void CheckText(int row, int col, const std::string& text) {
    std::vector<uint32_t> want = Decode(text);
    std::string seen;
    bool ok = true;
    for (size_t i = 0; i < want.size(); ++i) {
      int c = col + static_cast<int>(i);
      uint32_t fg, bg;
      CellColours(img, grid, row, c, fg, bg);
      double bestDiff = 0, wantDiff = 0;
      uint32_t best = ' ';
      if (fg != bg) {
        best = Recognise(row, c, fg, bg, bestDiff);
        wantDiff = Difference(InkOf(img, grid, row, c, fg, bg), glyphs.Get(want[i]));
      } else if (want[i] != ' ') {
        // The cell is empty but a character is wanted; 1 is above the limit and forces the
        // failure. A wanted space keeps both differences at 0 and passes.
        wantDiff = 1;
      }
      seen += Encode(best);
      if (!(wantDiff <= bestDiff + 1e-6 && wantDiff < 0.06)) {
        ok = false;
        std::printf("  cell (%d,%d): want '%s' diff %.3f, best '%s' diff %.3f\n", row, c,
                    Encode(want[i]).c_str(), wantDiff, Encode(best).c_str(), bestDiff);
      }
    }
    std::printf("%s row %d col %d: want \"%s\" saw \"%s\"\n", ok ? "ok  " : "FAIL", row, col,
                text.c_str(), seen.c_str());
    if (!ok) ++failures;
  }

  void CheckMatch(int row, const std::string& pattern) {
    std::string line = ReadRow(row);
    bool ok = false;
    // A pattern that does not compile fails this statement alone; the ones after it still run.
    try {
      ok = std::regex_search(line, std::regex(pattern));
    } catch (const std::regex_error&) {
      std::printf("  bad regular expression: %s\n", pattern.c_str());
    }
    std::printf("%s row %d matches /%s/: \"%s\"\n", ok ? "ok  " : "FAIL", row, pattern.c_str(),
                line.c_str());
    if (!ok) ++failures;
  }

  // Prints up to 25 rows for a person to read and does not touch the failure count. The bar marks
  // where a row begins, so that leading blanks can be seen.
  void Dump() {
    int rows = std::min(25, (img.h - grid.y0) / grid.ch);
    for (int r = 1; r <= rows; ++r) std::printf("|%s\n", ReadRow(r).c_str());
  }
};

bool FindGrid(const Image& img, int row, int col, uint32_t bg, size_t cells, Grid& g,
              std::string& error) {
  // The topmost pixel row holding the colour, and its longest run there.
  int y0 = -1, x0 = 0, width = 0;
  for (int y = 0; y < img.h && y0 < 0; ++y)
    for (int x = 0; x < img.w; ++x) {
      if (img.at(x, y) != bg) continue;
      y0 = y;
      int end = x;
      while (end < img.w && img.at(end, y) == bg) ++end;
      if (end - x > width) x0 = x, width = end - x;
      x = end;
    }
  if (y0 < 0) {
    error = "the anchor colour appears nowhere in the picture";
    return false;
  }
  // The rows below that still hold that colour across a good part of the run (in small
  // letters the text's ink covers most of a row): the cells' height.
  int height = 0;
  for (int y = y0; y < img.h; ++y, ++height) {
    int n = 0;
    for (int x = x0; x < x0 + width; ++x) n += img.at(x, y) == bg;
    if (5 * n < width) break;
  }
  if (cells == 0 || width % static_cast<int>(cells) != 0) {
    error = "the anchor's width (" + std::to_string(width) + " px) is not a whole number of " +
            std::to_string(cells) + " cells";
    return false;
  }
  g.cw = width / static_cast<int>(cells);
  g.ch = height;
  g.x0 = x0 - (col - 1) * g.cw;
  g.y0 = y0 - (row - 1) * g.ch;
  return true;
}

uint32_t Hex(const std::string& s) { return static_cast<uint32_t>(std::strtoul(s.c_str(), nullptr, 16)); }

// Declared here because main calls it; the body follows main in the reopened unnamed namespace,
// which is the same namespace within one source file.
int Run(const Image& img, const std::string& fontPath, const std::vector<std::string>& lines,
        bool dump);

int Usage() {
  std::fprintf(stderr,
               "usage: screencheck SHOT.xwd --png OUT.png\n"
               "       screencheck SHOT.xwd EXPECT.txt [--png OUT.png] [--dump]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  std::string shot = argv[1], expect, png;
  bool dump = false;
  for (int i = 2; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--png" && i + 1 < argc) {
      png = argv[++i];
    } else if (a == "--dump") {
      dump = true;
    } else if (expect.empty() && a.rfind("--", 0) != 0) {
      // The first argument that is not an option is the expectation file. A second one, an unknown
      // option or a --png without a path ends in the usage text.
      expect = a;
    } else {
      return Usage();
    }
  }
  Image img;
  std::string error;
  if (!ReadXwd(shot, img, error)) {
    std::fprintf(stderr, "screencheck: %s\n", error.c_str());
    return 2;
  }
  // The picture is written before any checking, so it is there to look at when a statement fails.
  if (!png.empty() && !WritePng(img, png)) {
    std::fprintf(stderr, "screencheck: cannot write %s\n", png.c_str());
    return 2;
  }
  if (expect.empty()) return 0;

  std::ifstream in(expect);
  if (!in) {
    std::fprintf(stderr, "screencheck: cannot read %s\n", expect.c_str());
    return 2;
  }
  std::vector<std::string> lines;
  std::string fontPath;
  for (std::string l; std::getline(in, l);) {
    if (l.empty() || l[0] == '#') continue;
    // Font lines are taken out here, so the font may be named anywhere in the file, even after the
    // anchor. The last one wins.
    if (l.rfind("font ", 0) == 0) {
      fontPath = l.substr(5);
    } else {
      lines.push_back(l);
    }
  }
  // No SDL subsystem is started: glyphs are rendered to surfaces in memory, so no display is
  // needed.
  if (SDL_Init(0) != 0 || TTF_Init() != 0) {
    std::fprintf(stderr, "screencheck: SDL_ttf does not start\n");
    return 2;
  }
  // The checker lives inside Run, so its font is closed before TTF_Quit, as SDL_ttf requires.
  int result = Run(img, fontPath, lines, dump);
  TTF_Quit();
  SDL_Quit();
  return result;
}

namespace {

// Carries out the statements in file order. A malformed line or a font that does not open ends the
// run at once with 2, while a failed check is counted and the next statement still runs.
int Run(const Image& img, const std::string& fontPath, const std::vector<std::string>& lines,
        bool dump) {
  std::string error;
  Checker check{img, Grid{}, Glyphs{}};
  bool gridFound = false;
  for (const std::string& l : lines) {
    std::istringstream s(l);
    std::string verb;
    s >> verb;
    if (verb == "anchor" || verb == "cells") {
      int row, col;
      std::string fg, bg;
      s >> row >> col >> fg >> bg;
      std::string text;
      // Takes the one separating space; further spaces belong to TEXT and fill cells of their own.
      if (s.get() == ' ') std::getline(s, text);
      if (!s && text.empty()) {
        std::fprintf(stderr, "screencheck: bad line: %s\n", l.c_str());
        return 2;
      }
      if (verb == "anchor") {
        if (!FindGrid(img, row, col, Hex(bg), Decode(text).size(), check.grid, error)) {
          std::printf("FAIL grid: %s\n", error.c_str());
          // Without a grid no cell can be located, so this failure ends the run. It returns 1, not
          // 2, because the picture does not show what was expected.
          return 1;
        }
        std::printf("grid: cells of %d x %d pixels, origin at (%d, %d)\n", check.grid.cw,
                    check.grid.ch, check.grid.x0, check.grid.y0);
        // The font can be opened only now, since the templates are made for the cell size just
        // found.
        if (!check.glyphs.Open(fontPath, check.grid.cw, check.grid.ch, error)) {
          std::fprintf(stderr, "screencheck: %s\n", error.c_str());
          return 2;
        }
        gridFound = true;
      }
      if (!gridFound) {
        std::fprintf(stderr, "screencheck: the anchor must come first\n");
        return 2;
      }
      // An anchor comes through here too, so its text is checked in the grid it has just defined.
      check.CheckCells(row, col, Hex(fg), Hex(bg), text);
    } else if (verb == "blank") {
      int row, c1, c2;
      std::string bg;
      s >> row >> c1 >> c2 >> bg;
      if (!s || !gridFound) {
        std::fprintf(stderr, "screencheck: bad line (or no anchor yet): %s\n", l.c_str());
        return 2;
      }
      check.CheckBlank(row, c1, c2, Hex(bg));
    } else if (verb == "text" || verb == "match") {
      int row, col = 1;
      s >> row;
      if (verb == "text") s >> col;
      std::string rest;
      if (s.get() == ' ') std::getline(s, rest);
      // Reading the rest of the line is what brings the stream to its end. In "match 5x" the
      // character after the number is not a space, nothing more is read, and the line is refused.
      if (!s.eof() || !gridFound) {
        std::fprintf(stderr, "screencheck: bad line (or no anchor yet): %s\n", l.c_str());
        return 2;
      }
      if (verb == "text") check.CheckText(row, col, rest);
      else check.CheckMatch(row, rest);
    } else if (verb == "caret") {
      int row, col;
      std::string fg, bg;
      s >> row >> col >> fg >> bg;
      if (!s || !gridFound) {
        std::fprintf(stderr, "screencheck: bad line (or no anchor yet): %s\n", l.c_str());
        return 2;
      }
      check.CheckCaret(row, col, Hex(fg), Hex(bg));
    } else {
      std::fprintf(stderr, "screencheck: unknown statement: %s\n", l.c_str());
      return 2;
    }
  }
  if (dump && gridFound) {
    std::printf("screen as read:\n");
    check.Dump();
  }
  std::printf("%s: %d statement(s) failed\n", check.failures ? "FAIL" : "PASS", check.failures);
  return check.failures ? 1 : 0;
}

}  // namespace
