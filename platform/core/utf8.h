// Strict UTF-8 decoding (see utf8.cpp). The conversions used by the rest of the program,
// Cp1252ToUtf8 and Utf8ToCp1252, are declared in platform.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace plat {

// What DecodeUtf8 gives for a malformed sequence.
constexpr uint32_t kUtf8Invalid = 0xFFFFFFFF;

// Decodes the character that starts at s[i] (i < s.size()): its code point, or kUtf8Invalid for
// a malformed sequence. Returns how many bytes it takes (at least 1); after a malformed
// sequence, decoding goes on at the first byte that did not belong to it.
size_t DecodeUtf8(std::string_view s, size_t i, uint32_t& cp);

// The Windows-1252 byte of a code point, "?" when the code page lacks it.
char CodePointToCp1252(uint32_t cp);

// Windows-1252 letter case: the lower-case form of a byte (A-Z, the accented capitals, Š Œ Ž Ÿ).
uint8_t FoldCase1252(uint8_t c);
bool EqualNoCase1252(std::string_view a, std::string_view b);

// Whether the text is well-formed UTF-8 throughout (an empty text is).
bool IsValidUtf8(std::string_view s);

// ---- The user's encoding: what text leaving the program is written in.
enum class TextEncoding { Utf8, Latin1, Ascii };
// From the locale's environment (LC_ALL, then LC_CTYPE, then LANG): UTF-8 when it says UTF-8,
// Latin-1 for ISO-8859-1 or -15, and ASCII (plain letters for accented ones) otherwise.
TextEncoding LocaleEncoding();
// One Windows-1252 character of code 0x80 or more in that encoding (a look-alike or "?" where
// the encoding lacks it).
std::string Cp1252CharIn(uint8_t ch, TextEncoding encoding);
// Windows-1252 text in that encoding; characters below 0x80 pass as they are.
std::string Cp1252ToEncoding(std::string_view text, TextEncoding encoding);

}  // namespace plat
