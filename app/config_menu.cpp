// The talking settings menu (see config_menu.h).
#include "app/config_menu.h"

#include <algorithm>

#include "console/config.h"
#include "console/console.h"
#include "console/key_codes.h"
#include "editor/line_editor.h"
#include "engines/server.h"
#include "engines/tts/tts_driver.h"
#include "platform/core/platform.h"
#include "platform/core/utf8.h"
#include "speech/prompts.h"
#include "speech/speak_text.h"

namespace app {

namespace {

ConfigMenu g_menu;

using Values = std::vector<std::pair<std::string, std::string>>;

constexpr uint8_t kPlain = 0x0F;   // white on black
constexpr uint8_t kTitle = 0x1F;   // white on blue
constexpr int kFirstItemRow = 3;

const char* const kSample = "Ol\xE1! Esta \xE9 a voz que o Hexafala vai usar.";

enum class Item {
  Voice, Speed, Pitch, Echo, Braille, FontSize, TextColour, BackColour, Cursor, Magnifier,
  MagnifierText, MagnifierBack, MagnifierCursor, Restore, Save, Leave
};
constexpr Item kItems[] = {Item::Voice,         Item::Speed,         Item::Pitch,
                           Item::Echo,          Item::Braille,       Item::FontSize,
                           Item::TextColour,    Item::BackColour,    Item::Cursor,
                           Item::Magnifier,     Item::MagnifierText, Item::MagnifierBack,
                           Item::MagnifierCursor, Item::Restore,     Item::Save,
                           Item::Leave};
constexpr int kItemCount = static_cast<int>(sizeof kItems / sizeof kItems[0]);

// The values as they will be written: the changes, then (after "restore") the shipped file's.
Values Effective() {
  Values v = g_menu.pending;
  if (g_menu.restore) {
    const std::string shipped = con::ShippedConfigFile();
    for (const Setting& s : ManagedSettings()) {
      v.emplace_back(std::string(s.section) + "/" + s.key,
                     plat::GetPrivateProfileString(s.section, s.key, "", shipped, 255));
    }
  }
  return v;
}

std::string Value(const std::string& sectionSlashKey) {
  for (const auto& [k, v] : Effective()) {
    if (plat::EqualNoCase1252(k, sectionSlashKey)) return v;
  }
  size_t slash = sectionSlashKey.find('/');
  return CurrentValue(sectionSlashKey.substr(0, slash), sectionSlashKey.substr(slash + 1));
}

void Change(const std::string& sectionSlashKey, const std::string& value) {
  for (auto& [k, v] : g_menu.pending) {
    if (k == sectionSlashKey) {
      v = value;
      return;
    }
  }
  g_menu.pending.emplace_back(sectionSlashKey, value);
}

bool UsesServer() {
  const std::string sapi = Value("TRADUTOR/SAPI");
  return !sapi.empty() && sapi[0] != 'N' && sapi[0] != 'n';
}

int Kind() {
  std::string k = Value("SERVFALA/TIPOSAPI");
  return k.empty() ? 5 : std::atoi(k.c_str());
}

// The managed key an item stands for; null for the voice and the actions (and for the pitch of a
// voice that has none).
const Setting* SettingOf(Item item) {
  switch (item) {
    case Item::Speed:
      return FindSetting(UsesServer() ? "SERVFALA/VELOCIDADE" : "TRADUTOR/VELOCIDADE");
    case Item::Pitch:
      return UsesServer() && (Kind() == 3 || Kind() == 4) ? FindSetting("SERVFALA/TOM") : nullptr;
    case Item::Echo: return FindSetting("TRADUTOR/ECO");
    case Item::Braille: return FindSetting("BRAILLE/LINHA");
    case Item::FontSize: return FindSetting("VIDEO/ALTURALETRA");
    case Item::TextColour: return FindSetting("VIDEO/CORLETRA");
    case Item::BackColour: return FindSetting("VIDEO/CORFUNDO");
    case Item::Cursor: return FindSetting("VIDEO/CURSOR");
    case Item::Magnifier: return FindSetting("BAIXAVISAO/AMPLIACAO");
    case Item::MagnifierText: return FindSetting("BAIXAVISAO/CORLETRA");
    case Item::MagnifierBack: return FindSetting("BAIXAVISAO/CORFUNDO");
    case Item::MagnifierCursor: return FindSetting("BAIXAVISAO/CORCURSOR");
    default: return nullptr;
  }
}

std::string Key(const Setting& s) { return std::string(s.section) + "/" + s.key; }

// The value a setting shows when the file leaves it empty or unset: what the program then uses.
std::string Shown(const Setting& s) {
  std::string v = Value(Key(s));
  if (!v.empty() || s.emptyMeans) return v;
  const std::string k = Key(s);
  if (k == "TRADUTOR/ECO" || k == "BRAILLE/LINHA") return "S";
  if (k == "TRADUTOR/VELOCIDADE") return "3";
  if (k == "VIDEO/CORLETRA") return "15";
  if (k == "VIDEO/CORFUNDO") return "0";
  if (k == "VIDEO/CURSOR") return "LINHA";
  if (k == "BAIXAVISAO/CORLETRA") return "14";
  if (k == "BAIXAVISAO/CORFUNDO") return "6";
  if (k == "BAIXAVISAO/CORCURSOR") return "3";
  if (s.kind == Setting::Number) return "0";
  return v;
}

int ShownNumber(const std::string& key) {
  const Setting* s = FindSetting(key);
  return s ? std::atoi(Shown(*s).c_str()) : 0;
}

MenuItem Describe(Item item) {
  switch (item) {
    case Item::Voice:
      return {"Voz", g_menu.voice >= 0 && g_menu.voice < static_cast<int>(g_menu.voices.size())
                         ? g_menu.voices[g_menu.voice].name
                         : "desconhecida"};
    case Item::Pitch:
      if (!SettingOf(item)) return {"Tom", "esta voz n\xE3o tem"};
      break;
    case Item::Restore: return {"Restaurar a configura\xE7\xE3o original", ""};
    case Item::Save: return {"Gravar", ""};
    case Item::Leave: return {"Sair sem gravar", ""};
    default: break;
  }
  const Setting* s = SettingOf(item);
  MenuItem m{s->label, DescribeValue(*s, Shown(*s))};
  if (item == Item::TextColour || item == Item::BackColour) {
    m.value += ", " + ContrastText(ColourContrast(ShownNumber("VIDEO/CORLETRA"),
                                                  ShownNumber("VIDEO/CORFUNDO")));
  } else if (item == Item::MagnifierText || item == Item::MagnifierBack) {
    m.value += ", " + ContrastText(ColourContrast(ShownNumber("BAIXAVISAO/CORLETRA"),
                                                  ShownNumber("BAIXAVISAO/CORFUNDO")));
  }
  return m;
}

void Write(const std::string& text) { con::ConsoleWrite(text.substr(0, 79)); }

void Draw() {
  uint8_t& attribute = con::ScreenState().currentAttribute;
  con::GotoXY(1, 1);
  attribute = kTitle;
  Write("Hexafala - Configura\xE7\xF5" "es");
  con::ClrEol();
  attribute = kPlain;
  con::GotoXY(1, 2);
  con::ClrEol();
  std::vector<MenuItem> items = MenuItems();
  for (int i = 0; i < kItemCount; ++i) {
    con::GotoXY(1, kFirstItemRow + i);
    // The item the user is on in reverse video: black on white, 21:1 as the text itself.
    attribute = i == g_menu.item ? static_cast<uint8_t>((kPlain << 4) | (kPlain >> 4)) : kPlain;
    const MenuItem& m = items[i];
    Write(m.value.empty() ? m.label : m.label + ": " + m.value);
    con::ClrEol();
  }
  attribute = kPlain;
  for (int row = kFirstItemRow + kItemCount; row < 25; ++row) {
    con::GotoXY(1, row);
    con::ClrEol();
  }
  con::GotoXY(1, 25);
  attribute = kTitle;
  Write("Setas mudam, Enter escolhe, Esc sai sem gravar, F1 ajuda");
  con::ClrEol();
  attribute = kPlain;
  con::GotoXY(1, kFirstItemRow + g_menu.item);
}

void Say(const std::string& text) {
  spc::StopSpeech();
  spc::SpeakText(text);
}

void SayItem() {
  MenuItem m = Describe(kItems[g_menu.item]);
  Say(m.value.empty() ? m.label : m.label + ": " + m.value);
}

// A value refused: a beep, and why.
void Refuse(const std::string& message) {
  g_menu.lastMessage = message;
  con::GotoXY(1, 2);
  Write(message);
  con::ClrEol();
  con::GotoXY(1, kFirstItemRow + g_menu.item);
  spc::StopSpeech();
  spc::PlayBeep();
  spc::WaitSpeech();
  Say(message);
}

// The voice chosen, heard at once: the server opened as the program will open it (or the
// built-in voice), then a sample sentence.
void HearVoice() {
  if (g_menu.voices.empty()) return;
  spc::StopSpeech();
  spc::Speech& speech = spc::SpeechState();
  eng::CloseSpeechServer();
  speech.serverActive = false;
  const VoiceChoice& v = g_menu.voices[g_menu.voice];
  std::string intro = v.name;
  if (UsesServer()) {
    const int kind = Kind();
    std::string db = Value("BRISATTS/MBROLA_DB");
    if (kind == 3) eng::TtsDriverState().files.database = db.empty() ? "br4" : db;
    int rate = std::atoi(Value("SERVFALA/VELOCIDADE").c_str());
    if (kind != 4 && rate > 10) rate = 0;
    speech.serverActive = eng::OpenSpeechServer(std::atoi(Value("SERVFALA/VOZ").c_str()), rate,
                                                std::atoi(Value("SERVFALA/TOM").c_str()), kind);
    speech.serverKind = kind;
    if (!speech.serverActive) intro += ". Esta voz n\xE3o abriu; fala a voz pr\xF3pria";
  }
  Say(intro + ". " + kSample);
}

void ChooseVoice(int index) {
  g_menu.voice = index;
  for (const auto& [k, v] : g_menu.voices[index].keys) Change(k, v);
  // A rate or pitch the new kind of server cannot take goes back to the voice's own.
  for (const char* key : {"SERVFALA/VELOCIDADE", "SERVFALA/TOM"}) {
    std::string message;
    const std::string now = Value(key);
    if (!now.empty() && !CheckValue(*FindSetting(key), now, Effective(), message))
      Change(key, "0");
  }
  Draw();
  HearVoice();
}

// Left (-1) or Right (+1) on the item.
void Step(int direction) {
  Item item = kItems[g_menu.item];
  if (item == Item::Voice) {
    int next = g_menu.voice + direction;
    if (next < 0 || next >= static_cast<int>(g_menu.voices.size())) {
      Refuse(direction < 0 ? "Esta \xE9 a primeira voz" : "Esta \xE9 a \xFAltima voz");
      return;
    }
    ChooseVoice(next);
    return;
  }
  const Setting* s = SettingOf(item);
  if (!s) {
    spc::PlayBeep();
    return;
  }
  std::string now = Shown(*s);
  std::string next;
  std::string message;
  switch (s->kind) {
    case Setting::Switch:
      next = (!now.empty() && (now[0] == 'S' || now[0] == 's')) ? "N" : "S";
      break;
    case Setting::Choice: {
      int at = 0;
      for (size_t i = 0; i < s->choices.size(); ++i) {
        if (plat::EqualNoCase1252(s->choices[i], now)) at = static_cast<int>(i);
      }
      at += direction;
      if (at < 0 || at >= static_cast<int>(s->choices.size())) {
        Refuse("Este \xE9 o " + std::string(direction < 0 ? "primeiro" : "\xFAltimo") + " valor");
        return;
      }
      next = s->choices[at];
      break;
    }
    case Setting::Number: {
      int min, max;
      RangeOf(*s, Effective(), min, max);
      const int step = (max - min) >= 200 ? 10 : 1;
      // From empty ("automático") the first step goes to an end of the range; below the range
      // an item that may be empty goes back to empty.
      int n = now.empty() ? (direction > 0 ? min : max) : std::atoi(now.c_str()) + direction * step;
      if (Key(*s) == "SERVFALA/VELOCIDADE" && Kind() == 4 && n > 0 && n < 80)
        n = direction > 0 ? 80 : 0;
      if (n < min || n > max) {
        if (s->emptyMeans && n < min && !now.empty()) {
          next = "";
          break;
        }
        CheckValue(*s, std::to_string(n), Effective(), message);
        Refuse(message);
        return;
      }
      next = std::to_string(n);
      break;
    }
  }
  Change(Key(*s), next);
  Draw();
  MenuItem m = Describe(item);
  Say(m.value);
}

// Enter on a numeric item: the value typed in the line editor, checked.
void TypeValue(const Setting& s) {
  con::GotoXY(1, 2);
  con::ClrEol();
  Write("Novo valor:");
  std::string text = Shown(s);
  Say("Digite o valor");
  uint8_t end = ed::EditField(text, 13, 2, true, 20, 20);
  if (end == 27) {
    Draw();
    SayItem();
    return;
  }
  std::string message;
  if (!CheckValue(s, text, Effective(), message)) {
    Draw();
    Refuse(message);
    return;
  }
  Change(Key(s), text);
  Draw();
  SayItem();
}

// Returns true when the menu ends.
bool Save(int& code) {
  std::string message;
  bool ok = true;
  if (g_menu.restore) ok = RestoreShippedSettings(message);
  if (ok && !g_menu.pending.empty()) ok = SaveSettings(g_menu.pending, message);
  if (!ok) {
    Refuse("Nada foi gravado. " + message);
    code = 1;
    return false;
  }
  g_menu.saved = true;
  code = 0;
  Say(g_menu.pending.empty() && !g_menu.restore ? "Nada mudou." : "Configura\xE7\xE3o gravada.");
  spc::WaitSpeech();
  return true;
}

void Help() {
  Say("Configura\xE7\xF5" "es do Hexafala. Seta para cima e para baixo passam pelos itens; "
      "seta para a esquerda e para a direita mudam o valor; Enter num n\xFAmero deixa digit\xE1-lo; "
      "Enter em Gravar grava e sai; Esc sai sem gravar; barra de espa\xE7o repete o item.");
}

}  // namespace

ConfigMenu& ConfigMenuState() { return g_menu; }

void InitConfigMenu() { g_menu = ConfigMenu{}; }

std::vector<MenuItem> MenuItems() {
  std::vector<MenuItem> items;
  for (Item i : kItems) items.push_back(Describe(i));
  return items;
}

int RunConfigMenu(bool listServers) {
  g_menu.voices = AvailableVoices(listServers);
  g_menu.voice = std::max(0, CurrentVoice(g_menu.voices, g_menu.pending));
  g_menu.item = 0;
  con::ClrScr();
  Draw();
  Say("Configura\xE7\xF5" "es do Hexafala. F1 d\xE1 a ajuda.");
  spc::WaitSpeech();
  SayItem();
  int code = 0;
  for (;;) {
    uint8_t key = con::ReadKey();
    spc::StopSpeech();
    if (key == keys::Extended) {
      key = con::ReadKey();
      switch (key) {
        case keys::Up: g_menu.item = (g_menu.item + kItemCount - 1) % kItemCount; break;
        case keys::Down: g_menu.item = (g_menu.item + 1) % kItemCount; break;
        case keys::Home: g_menu.item = 0; break;
        case keys::End: g_menu.item = kItemCount - 1; break;
        case keys::Left: Step(-1); continue;
        case keys::Right: Step(+1); continue;
        case keys::F1: Help(); continue;
        default: continue;
      }
      Draw();
      SayItem();
      continue;
    }
    if (key == 27) {
      Say("Saindo sem gravar.");
      spc::WaitSpeech();
      return 0;
    }
    if (key == ' ') {
      SayItem();
      continue;
    }
    if (key == '+' || key == '-') {
      Step(key == '+' ? 1 : -1);
      continue;
    }
    if (key != 13) continue;
    Item item = kItems[g_menu.item];
    if (item == Item::Save) {
      if (Save(code)) return code;
      continue;
    }
    if (item == Item::Leave) {
      Say("Saindo sem gravar.");
      spc::WaitSpeech();
      return 0;
    }
    if (item == Item::Restore) {
      g_menu.restore = true;
      g_menu.pending.clear();
      g_menu.voice = std::max(0, CurrentVoice(g_menu.voices, Effective()));
      Draw();
      Say("Configura\xE7\xE3o original restaurada. Enter em Gravar para mant\xEA-la.");
      continue;
    }
    if (item == Item::Voice) {
      HearVoice();
      continue;
    }
    const Setting* s = SettingOf(item);
    if (s && s->kind == Setting::Number) TypeValue(*s);
    else Step(+1);
  }
}

}  // namespace app
