// The headless front end's script: lines of text ("type", "key", "click", "wheel", "wait",
// optionally timed with "@<ms>") and the window messages each one stands for.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>

#include "platform/frontends/headless/headless_parts.h"
#include "platform/core/keys.h"

namespace plat::headless {

namespace {

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// A named key ("Up", "F5", "Enter", a letter, a digit, a sign) with modifiers.
bool KeyAction(const std::string& name, uint8_t mods, uint8_t buttons, std::vector<Message>& out) {
  static const std::map<std::string, int> named = {
      {"up", VK_UP},         {"down", VK_DOWN},     {"left", VK_LEFT},   {"right", VK_RIGHT},
      {"home", VK_HOME},     {"end", VK_END},       {"pgup", VK_PRIOR},  {"pgdn", VK_NEXT},
      {"ins", VK_INSERT},    {"del", VK_DELETE},    {"esc", VK_ESCAPE},  {"enter", VK_RETURN},
      {"tab", VK_TAB},       {"backspace", VK_BACK}, {"space", VK_SPACE}, {"break", VK_CANCEL}};
  KeyStroke k;
  k.ctrl = mods & KS_CTRL;
  k.alt = mods & KS_ALT;
  k.keyState = mods | buttons;
  std::string n = Lower(name);
  if (n.size() >= 2 && n[0] == 'f' && std::isdigit(static_cast<unsigned char>(n[1]))) {
    int f = std::atoi(n.c_str() + 1);
    if (f < 1 || f > 12 || n.find_first_not_of("0123456789", 1) != std::string::npos) return false;
    k.vk = VK_F1 + f - 1;
  } else if (n == "ctrl") {
    // Ctrl alone (with Shift or Alt it is no longer alone).
    k.vk = VK_CONTROL;
    k.ctrl = true;
    k.keyState |= KS_CTRL;
  } else if (named.count(n)) {
    k.vk = named.at(n);
    if (k.vk == VK_SPACE) k.text.assign(1, ' ');
  } else {
    std::string cp = Utf8ToCp1252(name);
    if (cp.size() != 1) return false;
    unsigned char c = static_cast<unsigned char>(cp[0]);
    if (std::isalpha(c) && c < 128)
      c = static_cast<unsigned char>((mods & KS_SHIFT) ? std::toupper(c) : std::tolower(c));
    KeyStroke typed = CharacterKey(c, k.keyState);
    typed.ctrl = k.ctrl;
    typed.alt = k.alt;
    k = typed;
  }
  AppendKeyPress(k, out);
  return true;
}

}  // namespace

bool TranslateAction(const std::string& action, uint8_t buttons, std::vector<Message>& out,
                     uint64_t& waitUs, std::string* error) {
  size_t sp = action.find(' ');
  std::string verb = Lower(action.substr(0, sp));
  std::string arg = sp == std::string::npos ? std::string() : action.substr(sp + 1);
  auto fail = [&](const std::string& why) {
    if (error) *error = why + ": " + action;
    return false;
  };
  if (verb == "type") {
    std::string text = Utf8ToCp1252(arg);
    for (unsigned char c : text) AppendKeyPress(CharacterKey(c, buttons), out);
    return true;
  }
  if (verb == "wait") {
    char* end = nullptr;
    unsigned long ms = std::strtoul(arg.c_str(), &end, 10);
    if (arg.empty() || *end) return fail("espera inv\xE1lida");
    waitUs = static_cast<uint64_t>(ms) * 1000;
    return true;
  }
  if (verb == "click") {
    std::string a = Lower(arg);
    uint32_t down, up;
    uint8_t bit;
    if (a == "left") {
      down = WM_LBUTTONDOWN, up = WM_LBUTTONUP, bit = KS_LBUTTON;
    } else if (a == "right") {
      down = WM_RBUTTONDOWN, up = WM_RBUTTONUP, bit = KS_RBUTTON;
    } else if (a == "middle") {
      down = WM_MBUTTONDOWN, up = WM_MBUTTONUP, bit = KS_MBUTTON;
    } else {
      return fail("clique inv\xE1lido");
    }
    out.push_back(InputMessage(down, 0, bit | buttons));
    out.push_back(InputMessage(up, 0, buttons));
    return true;
  }
  if (verb == "wheel") {
    std::string a = Lower(arg);
    int delta;
    if (a == "up") {
      delta = 120;
    } else if (a == "down") {
      delta = -120;
    } else {
      return fail("roda do mouse inv\xE1lida");
    }
    uintptr_t w = static_cast<uintptr_t>(static_cast<uint16_t>(static_cast<int16_t>(delta))) << 16;
    out.push_back(InputMessage(WM_MOUSEWHEEL, w, buttons));
    return true;
  }
  if (verb == "key") {
    uint8_t mods = 0;
    std::string rest = arg;
    for (;;) {
      size_t plus = rest.find('+');
      if (plus == std::string::npos || plus == 0 || rest.size() == 1) break;
      std::string m = Lower(rest.substr(0, plus));
      if (m == "ctrl") {
        mods |= KS_CTRL;
      } else if (m == "alt") {
        mods |= KS_ALT;
      } else if (m == "shift") {
        mods |= KS_SHIFT;
      } else {
        break;
      }
      rest = rest.substr(plus + 1);
    }
    return KeyAction(rest, mods, buttons, out) ? true : fail("tecla desconhecida");
  }
  return fail("linha de roteiro desconhecida");
}

namespace {

// The key bytes the messages type: one a character, two an extended key.
size_t KeyBytes(const std::vector<Message>& msgs) {
  size_t n = 0;
  for (const Message& m : msgs) n += m.message == WM_CHAR;
  return n;
}

}  // namespace

Script::~Script() {
  if (file) std::fclose(file);
}

bool ReadScriptLine(std::FILE* f, std::string& line, size_t limit, bool& tooLong) {
  line.clear();
  tooLong = false;
  int c;
  bool any = false;
  while ((c = std::getc(f)) != EOF) {
    any = true;
    if (c == '\n') return true;
    line.push_back(static_cast<char>(c));
    if (line.size() > limit) {
      tooLong = true;
      return false;
    }
  }
  return any;
}

bool Script::TakeUntimed(ScriptLine& out) {
  while (fileLeft > 0 && file) {
    std::string raw;
    bool tooLong = false;
    if (!ReadScriptLine(file, raw, kScriptLimit, tooLong)) {
      fileLeft = 0;  // the file changed since it was checked
      break;
    }
    while (!raw.empty() && (raw.back() == '\r' || raw.back() == '\n')) raw.pop_back();
    size_t b = raw.find_first_not_of(" \t");
    if (b == std::string::npos || raw[b] == '#' || raw[b] == '@') continue;
    --fileLeft;
    out = ScriptLine{0, raw.substr(b)};
    return true;
  }
  if (untimed.empty()) return false;
  out = std::move(untimed.front());
  untimed.pop_front();
  return true;
}

bool Script::Parse(const std::string& raw, std::string* error, std::string* warning, bool keep,
                   bool* untimedLine) {
  if (untimedLine) *untimedLine = false;
  std::string line = raw;
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
  size_t b = line.find_first_not_of(" \t");
  if (b == std::string::npos) return true;
  line = line.substr(b);
  if (line[0] == '#') return true;
  std::vector<Message> unused;
  uint64_t waitUs = 0;
  if (line[0] == '@') {
    size_t sp = line.find(' ');
    std::string num = line.substr(1, sp == std::string::npos ? std::string::npos : sp - 1);
    char* end = nullptr;
    unsigned long ms = std::strtoul(num.c_str(), &end, 10);
    if (num.empty() || *end || sp == std::string::npos) {
      if (error) *error = "hora inv\xE1lida na linha: " + raw;
      return false;
    }
    std::string action = line.substr(sp + 1);
    if (!TranslateAction(action, 0, unused, waitUs, error)) return false;
    Overflow(KeyBytes(unused), warning);
    ScriptLine s{static_cast<uint64_t>(ms) * 1000, action};
    auto it = std::upper_bound(timed.begin(), timed.end(), s.atUs,
                               [](uint64_t t, const ScriptLine& l) { return t < l.atUs; });
    timed.insert(it, s);
    return true;
  }
  if (!TranslateAction(line, 0, unused, waitUs, error)) return false;
  Overflow(KeyBytes(unused), warning);
  if (untimedLine) *untimedLine = true;
  if (keep) untimed.push_back(ScriptLine{0, line});
  return true;
}

void Script::Overflow(size_t keys, std::string* warning) {
  if (keys <= kKeyQueueSize || !warning) return;
  *warning = "a linha digita " + std::to_string(keys) + " teclas de uma vez, e a fila de teclas "
             "guarda " + std::to_string(kKeyQueueSize) + ": as " +
             std::to_string(keys - kKeyQueueSize) + " \xFAltimas se perdem (divida a linha)";
}

}  // namespace plat::headless
