// The SDL front end's glyphs: the font files looked for, and each Windows-1252 character drawn
// once into a texture that fits a cell.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "platform/frontends/sdl/sdl_parts.h"

namespace plat::sdlfe {

namespace {

// The first code point of a UTF-8 string (0 when empty or malformed).
uint32_t FirstCodePoint(const std::string& s) {
  if (s.empty()) return 0;
  unsigned char b = static_cast<unsigned char>(s[0]);
  if (b < 0x80) return b;
  int len = (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
  if (len == 0 || s.size() < static_cast<size_t>(len)) return 0;
  uint32_t cp = b & (0xFF >> (len + 1));
  for (int i = 1; i < len; ++i) cp = (cp << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
  return cp;
}

// The Unicode character a Windows-1252 byte stands for (0 for bytes the code page leaves out).
uint32_t Cp1252CodePoint(uint8_t byte) {
  if (byte < 0x20 || byte == 0x7F) return 0;
  std::string one(1, static_cast<char>(byte));
  uint32_t cp = FirstCodePoint(Cp1252ToUtf8(one));
  // Undefined bytes come back as the C1 control of the same number.
  return (cp >= 0x80 && cp < 0xA0) ? 0 : cp;
}

// ---- Font files.

const char* const kRegularFonts[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf",
    "/usr/share/fonts/dejavu/DejaVuSansMono.ttf",
    "/usr/share/fonts/TTF/DejaVuSansMono.ttf",
    "/usr/share/fonts/dejavu-sans-mono-fonts/DejaVuSansMono.ttf",
    "/usr/share/fonts/truetype/liberation/LiberationMono-Regular.ttf",
    "/usr/share/fonts/truetype/freefont/FreeMono.ttf",
};
const char* const kBoldFonts[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf",
    "/usr/share/fonts/dejavu/DejaVuSansMono-Bold.ttf",
    "/usr/share/fonts/TTF/DejaVuSansMono-Bold.ttf",
    "/usr/share/fonts/dejavu-sans-mono-fonts/DejaVuSansMono-Bold.ttf",
    "/usr/share/fonts/truetype/liberation/LiberationMono-Bold.ttf",
    "/usr/share/fonts/truetype/freefont/FreeMonoBold.ttf",
};

// Any TrueType font on the system, monospaced ones first (by name).
std::vector<std::string> OtherFonts() {
  std::vector<std::string> mono, rest;
  std::error_code ec;
  for (const char* root : {"/usr/share/fonts", "/usr/local/share/fonts"}) {
    std::filesystem::recursive_directory_iterator it(root, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
      std::string p = it->path().string();
      std::string ext = it->path().extension().string();
      if (ext != ".ttf" && ext != ".TTF" && ext != ".otf") continue;
      (p.find("Mono") != std::string::npos ? mono : rest).push_back(p);
    }
  }
  std::sort(mono.begin(), mono.end());
  std::sort(rest.begin(), rest.end());
  mono.insert(mono.end(), rest.begin(), rest.end());
  return mono;
}

}  // namespace

void DropTextures(GlyphSet& g) {
  for (SDL_Texture*& t : g.glyphs) {
    if (t) SDL_DestroyTexture(t);
    t = nullptr;
  }
  std::fill(std::begin(g.tried), std::end(g.tried), false);
}

void CloseGlyphSet(GlyphSet& g) {
  DropTextures(g);
  if (g.font) TTF_CloseFont(g.font);
  g.font = nullptr;
  g.path.clear();
}

// Opens the font for cells ch pixels high: a font file named directly, else the monospaced
// families in turn (the bold variant from weight 700 on), and as a last resort any font that
// opens; at the largest size whose line fits the cell. The cell is spec.width wide, or the
// font's own advance at that size.
bool OpenGlyphSet(GlyphSet& g, const FontSpec& spec, int ch) {
  CloseGlyphSet(g);
  bool bold = spec.weight >= 700;
  std::vector<std::string> paths;
  if (!spec.face.empty() && spec.face.find('/') != std::string::npos) paths.push_back(spec.face);
  for (const char* p : bold ? kBoldFonts : kRegularFonts) paths.push_back(p);
  for (const char* p : bold ? kRegularFonts : kBoldFonts) paths.push_back(p);
  auto tryOpen = [&](const std::string& p) {
    g.font = TTF_OpenFont(p.c_str(), ch);
    if (g.font) g.path = p;
    return g.font != nullptr;
  };
  bool opened = false;
  for (const std::string& p : paths)
    if ((opened = tryOpen(p))) break;
  if (!opened)
    for (const std::string& p : OtherFonts())
      if ((opened = tryOpen(p))) break;
  if (!opened) return false;
  int pt = ch;
  while (pt > 4 && TTF_FontHeight(g.font) > ch) TTF_SetFontSize(g.font, --pt);
  int advance = 0;
  if (TTF_GlyphMetrics32(g.font, 'M', nullptr, nullptr, nullptr, nullptr, &advance) != 0 ||
      advance <= 0)
    advance = std::max(1, ch / 2);
  g.spec = spec;
  g.ch = ch;
  g.cw = std::clamp(spec.width != 0 ? std::abs(spec.width) : advance, 2, 2000);
  g.top = std::max(0, (ch - TTF_FontHeight(g.font)) / 2);
  return true;
}

// The glyph of a Windows-1252 byte, white on transparent, fitted to the cell (cached): the
// coverage is resampled by area from the glyph's advance to the cell width.
SDL_Texture* Glyph(GlyphSet& g, SDL_Renderer* renderer, uint8_t byte) {
  if (g.tried[byte]) return g.glyphs[byte];
  g.tried[byte] = true;
  uint32_t cp = Cp1252CodePoint(byte);
  if (!g.font || cp == 0 || cp == ' ' || cp == 0xA0) return nullptr;
  SDL_Surface* src = TTF_RenderGlyph32_Blended(g.font, cp, SDL_Color{255, 255, 255, 255});
  if (!src) return nullptr;
  SDL_Surface* s32 = SDL_ConvertSurfaceFormat(src, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(src);
  if (!s32) return nullptr;
  SDL_Surface* cell = SDL_CreateRGBSurfaceWithFormat(0, g.cw, g.ch, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!cell) {
    SDL_FreeSurface(s32);
    return nullptr;
  }
  SDL_FillRect(cell, nullptr, 0x00FFFFFF);
  SDL_LockSurface(s32);
  SDL_LockSurface(cell);
  const int sw = s32->w, sh = std::min(s32->h, g.ch - g.top);
  const double scale = static_cast<double>(sw) / g.cw;
  for (int y = 0; y < sh; ++y) {
    const auto* srow = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s32->pixels) +
                                                         y * s32->pitch);
    auto* drow = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(cell->pixels) +
                                             (y + g.top) * cell->pitch);
    for (int x = 0; x < g.cw; ++x) {
      double x0 = x * scale, x1 = (x + 1) * scale, sum = 0;
      for (int sx = static_cast<int>(x0); sx < sw && sx < x1; ++sx) {
        double cover = std::min<double>(sx + 1, x1) - std::max<double>(sx, x0);
        if (cover > 0) sum += cover * (srow[sx] >> 24);
      }
      int a = static_cast<int>(std::lround(sum / scale));
      drow[x] = (static_cast<uint32_t>(std::clamp(a, 0, 255)) << 24) | 0xFFFFFF;
    }
  }
  SDL_UnlockSurface(cell);
  SDL_UnlockSurface(s32);
  SDL_FreeSurface(s32);
  SDL_Texture* t = SDL_CreateTextureFromSurface(renderer, cell);
  SDL_FreeSurface(cell);
  if (t) SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
  g.glyphs[byte] = t;
  return t;
}

}  // namespace plat::sdlfe
