// Console settings, read once from the configuration file before the window is made.
#include "console/settings.h"

#include <algorithm>
#include <cmath>

#include "console/console.h"
#include "platform/core/platform.h"
#include "console/config.h"

namespace con {

namespace {
constexpr int kMaxFontPixels = 200;  // LARGURALETRA, ALTURALETRA
}  // namespace

namespace {

// Values are read into an 80-byte buffer: at most 79 characters.
constexpr size_t kSettingBuffer = 80;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string TrimBlanks(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  // A text of blanks only ends with b equal to e and gives an empty string.
  return s.substr(b, e - b);
}

std::string Read(const char* section, const char* key, const char* def) {
  return ReadConfigDirect(section, key, def, kSettingBuffer);
}

bool Switch(const std::string& v) { return v[0] == 'S' || v[0] == 's'; }

int DigitValue(char c, bool hex) {
  if (c >= '0' && c <= '9') return c - '0';
  if (hex && c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (hex && c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// TABCORES: comma-separated palette entries for the colour indexes 0 to 15, in order.
void ParseColourTable(const std::string& value, uint8_t* table) {
  // The added comma closes the last item as well, so one search finds them all.
  std::string t = value + ",";
  for (int i = 0; i < 16; ++i) {
    size_t comma = t.find(',');
    if (comma == std::string::npos) return;
    size_t p = comma + 1;  // 1-based position of the comma
    // The item is taken from T with its blanks removed, but measured on T as it was: blanks
    // after a comma shift the item so that it takes the next comma in, and parsing stops there.
    std::string item = TrimBlanks(t).substr(0, p - 1);
    int stop = 0;
    // Stored before stop is tested, so a bad item still sets its entry: "7, 8,9" stores 7, then
    // reads "8,", stores 8 and ends there. The value is cut to a byte, 300 becoming 44.
    table[i] = static_cast<uint8_t>(ConvertWholeNumber(item, stop));
    if (stop != 0) return;
    t.erase(0, p);
  }
}

}  // namespace

int32_t ConvertWholeNumber(const std::string& text, int& stop) {
  const size_t n = text.size();
  size_t i = 0;
  while (i < n && IsBlank(text[i])) ++i;
  bool negative = false;
  if (i < n && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  bool hex = false;
  if (i < n && text[i] == '$') {
    hex = true;
    ++i;
  } else if (i + 2 < n && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X') &&
             DigitValue(text[i + 2], true) >= 0) {
    // The prefix counts only with a hexadecimal digit behind it; "0xg" is read as decimal 0 and
    // stops at position 2, the x.
    hex = true;
    i += 2;
  }
  // The limit applies to the magnitude, so -2147483648 is accepted in full while 2147483648 stops
  // at its tenth digit and returns 214748364.
  const uint64_t limit = hex ? 0xFFFFFFFFull : negative ? 0x80000000ull : 0x7FFFFFFFull;
  const unsigned base = hex ? 16 : 10;
  uint64_t v = 0;
  bool any = false;
  while (i < n) {
    int d = DigitValue(text[i], hex);
    if (d < 0) break;
    // Computed in 64 bits: v never exceeds the 32-bit limit, so this step cannot overflow before
    // the comparison.
    uint64_t next = v * base + static_cast<unsigned>(d);
    if (next > limit) break;
    v = next;
    any = true;
    ++i;
  }
  // "12a" returns 12 with stop 3, the position of the a.
  stop = (any && i == n) ? 0 : static_cast<int>(i) + 1;
  int64_t signedValue = negative ? -static_cast<int64_t>(v) : static_cast<int64_t>(v);
  // Hexadecimal values above 0x7FFFFFFF wrap to negative ones: "$FFFFFFFF" gives -1.
  return static_cast<int32_t>(static_cast<uint32_t>(signedValue));
}

void LoadConsoleSettings() {
  Screen& screen = ScreenState();
  Keyboard& keyboard = KeyboardState();

  // Start values: what an empty value leaves in place.
  for (int i = 0; i < 16; ++i) screen.colourTable[i] = static_cast<uint8_t>(i);
  screen.coloursFixed = false;
  screen.scrollByCopy = false;
  screen.showMaximised = false;
  screen.font = plat::FontSpec();
  int background = 0, foreground = 7;
  int workWidth = 0, workHeight = 0;
  plat::GetWorkArea(workWidth, workHeight);
  int stop = 0;

  std::string v = Read("VIDEO", "TABCORES", "0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15");
  if (!v.empty()) ParseColourTable(v, screen.colourTable);

  v = Read("VIDEO", "CORESFIXAS", "N");
  if (!v.empty()) screen.coloursFixed = Switch(v);

  v = Read("VIDEO", "LENTO", "N");
  if (!v.empty()) screen.scrollByCopy = Switch(v);

  v = Read("VIDEO", "CORFUNDO", "0");
  if (!v.empty()) {
    int32_t n = ConvertWholeNumber(v, stop);
    background = (n >= 0 && n <= 15) ? n : 0;
  }
  v = Read("VIDEO", "CORLETRA", "15");
  if (!v.empty()) {
    int32_t n = ConvertWholeNumber(v, stop);
    foreground = (n >= 0 && n <= 15) ? n : 15;
  }
  screen.currentAttribute = static_cast<uint8_t>(background * 16 + foreground);

  keyboard.brailleMode = 0;
  v = Read("BRAILLE", "MODO", "0");
  if (!v.empty()) {
    int mode = static_cast<uint8_t>(v[0]) & 3;
    keyboard.brailleMode = mode == 3 ? 1 : mode;
  }

  // LINHA=N: the user has no braille display, or does not want it written to.
  v = Read("BRAILLE", "LINHA", "S");
  screen.brailleDisplayOff = !v.empty() && (v[0] == 'N' || v[0] == 'n');

  v = Read("VIDEO", "FONTE", "Lucida Console");
  if (!v.empty()) screen.font.face = v;

  // The font's size in pixels and its weight, kept within their ranges.
  v = Read("VIDEO", "LARGURALETRA", "");
  screen.font.width = std::clamp(!v.empty() ? ConvertWholeNumber(v, stop)
                                            : static_cast<int>(std::trunc(workWidth / 1024.0 * 13)),
                                 0, kMaxFontPixels);
  v = Read("VIDEO", "ALTURALETRA", "");
  screen.font.height =
      std::clamp(!v.empty() ? ConvertWholeNumber(v, stop)
                            : static_cast<int>(std::trunc(workHeight / 734.0 * 28)),
                 0, kMaxFontPixels);

  v = Read("VIDEO", "PESOLETRA", "700");
  if (!v.empty()) screen.font.weight = std::clamp(ConvertWholeNumber(v, stop), 0, 1000);

  v = Read("VIDEO", "CANTOTELA", "SIM");
  if (!v.empty()) screen.showMaximised = !(v[0] == 'N' || v[0] == 'n');

  // The caret: a block over the whole cell with CURSOR=BLOCO, else (LINHA) a bar a third of the
  // cell high at its foot (both easier to find than a thin underline).
  v = Read("VIDEO", "CURSOR", "LINHA");
  screen.blockCaret = !v.empty() && (v[0] == 'B' || v[0] == 'b');
}

}  // namespace con
