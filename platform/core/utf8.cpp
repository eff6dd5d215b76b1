// Windows-1252 <-> UTF-8 at the boundary of the platform layer.
//
// Decoding is strict: a byte sequence is taken as a character only in its shortest form, and
// only for the values Unicode gives characters. An overlong form (C0 AF for "/", C0 80 for a zero
// byte), a surrogate (ED A0 80), a value above U+10FFFF, a stray continuation byte and a lead
// byte without enough continuation bytes never make a character: each longest piece that could
// not begin or continue one becomes a "?" (so C0 AF gives "??"), and decoding goes on with the
// next byte. Characters that Windows-1252 lacks become "?" too.
#include "platform/core/utf8.h"

#include <cstdlib>

#include "platform/core/platform.h"

namespace plat {

namespace {

// Code points of 0x80..0x9F in Windows-1252; 0 where the code page leaves the byte undefined.
const uint16_t kHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                            0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                            0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                            0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

void PutUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

}  // namespace

size_t DecodeUtf8(std::string_view s, size_t i, uint32_t& cp) {
  const unsigned char b = static_cast<unsigned char>(s[i]);
  if (b < 0x80) {
    cp = b;
    return 1;
  }
  size_t len;
  uint32_t value;
  // The second byte's allowed range depends on the lead byte; checking it here rules out the
  // overlong three- and four-byte forms, the surrogates and the values above U+10FFFF.
  unsigned char lo = 0x80, hi = 0xBF;
  if (b >= 0xC2 && b <= 0xDF) {
    len = 2, value = b & 0x1F;
  } else if (b >= 0xE0 && b <= 0xEF) {
    len = 3, value = b & 0x0F;
    if (b == 0xE0) lo = 0xA0;
    if (b == 0xED) hi = 0x9F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    len = 4, value = b & 0x07;
    if (b == 0xF0) lo = 0x90;
    if (b == 0xF4) hi = 0x8F;
  } else {
    cp = kUtf8Invalid;
    return 1;
  }
  for (size_t k = 1; k < len; ++k) {
    if (i + k >= s.size()) {
      cp = kUtf8Invalid;
      return k;
    }
    const unsigned char c = static_cast<unsigned char>(s[i + k]);
    if (!IsContinuation(c) || (k == 1 && (c < lo || c > hi))) {
      cp = kUtf8Invalid;
      return k;
    }
    value = (value << 6) | (c & 0x3F);
  }
  cp = value;
  return len;
}

std::string Cp1252ToUtf8(const std::string& s) {
  std::string out;
  out.reserve(s.size() + s.size() / 4);
  for (unsigned char b : s) {
    uint32_t cp = b;
    if (b >= 0x80 && b < 0xA0) cp = kHigh[b - 0x80] ? kHigh[b - 0x80] : b;
    PutUtf8(out, cp);
  }
  return out;
}

char CodePointToCp1252(uint32_t cp) {
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<char>(cp);
  for (int k = 0; k < 32; ++k) {
    if (kHigh[k] != 0 && kHigh[k] == cp) return static_cast<char>(0x80 + k);
  }
  return '?';
}

std::string Utf8ToCp1252(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    uint32_t cp;
    i += DecodeUtf8(s, i, cp);
    out += cp == kUtf8Invalid ? '?' : CodePointToCp1252(cp);
  }
  return out;
}

bool IsValidUtf8(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    uint32_t cp;
    i += DecodeUtf8(s, i, cp);
    if (cp == kUtf8Invalid) return false;
  }
  return true;
}

// ---- The user's encoding

namespace {

// ASCII look-alikes of Windows-1252 0x80..0xFF ('?' where there is none).
constexpr char kLookAlike[129] =
    "E?,f\".++^%S<O?Z?" "?''\"\"*--~Ts>o?zY"   // 0x80..0x9F
    " !cLoY|S\"ca<--R-o+23'uP.,1o>????"     // 0xA0..0xBF
    "AAAAAAACEEEEIIIIDNOOOOOxOUUUUYPs"      // 0xC0..0xDF
    "aaaaaaaceeeeiiiidnooooo/ouuuuypy";     // 0xE0..0xFF
static_assert(sizeof kLookAlike == 129);

// Windows-1252 bytes that the code page leaves undefined.
bool Undefined(uint8_t ch) {
  return ch == 0x81 || ch == 0x8D || ch == 0x8F || ch == 0x90 || ch == 0x9D;
}

}  // namespace

TextEncoding LocaleEncoding() {
  std::string value;
  for (const char* n : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* v = std::getenv(n);
    if (v && *v) {
      value = v;
      break;
    }
  }
  std::string lower;
  for (char c : value) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  if (lower.find("utf-8") != std::string::npos || lower.find("utf8") != std::string::npos)
    return TextEncoding::Utf8;
  if (lower.find("8859-1") != std::string::npos || lower.find("8859-15") != std::string::npos ||
      lower.find("88591") != std::string::npos)
    return TextEncoding::Latin1;
  return TextEncoding::Ascii;
}

std::string Cp1252CharIn(uint8_t ch, TextEncoding encoding) {
  if (ch < 0x80) return std::string(1, static_cast<char>(ch));
  if (Undefined(ch)) return "?";
  switch (encoding) {
    case TextEncoding::Utf8:
      return Cp1252ToUtf8(std::string(1, static_cast<char>(ch)));
    case TextEncoding::Latin1:
      if (ch >= 0xA0) return std::string(1, static_cast<char>(ch));
      break;
    case TextEncoding::Ascii:
      break;
  }
  return std::string(1, kLookAlike[ch - 0x80]);
}

std::string Cp1252ToEncoding(std::string_view text, TextEncoding encoding) {
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      out += Cp1252CharIn(c, encoding);
    }
  }
  return out;
}

// ---- Letter case

uint8_t FoldCase1252(uint8_t c) {
  if (c >= 'A' && c <= 'Z') return static_cast<uint8_t>(c + 32);
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<uint8_t>(c + 32);
  switch (c) {
    case 0x8A: return 0x9A;  // Š
    case 0x8C: return 0x9C;  // Œ
    case 0x8E: return 0x9E;  // Ž
    case 0x9F: return 0xFF;  // Ÿ
    default: return c;
  }
}

bool EqualNoCase1252(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (FoldCase1252(static_cast<uint8_t>(a[i])) != FoldCase1252(static_cast<uint8_t>(b[i])))
      return false;
  }
  return true;
}

}  // namespace plat
