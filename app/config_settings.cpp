// The settings hexafala-config manages (see config_settings.h).
#include "app/config_settings.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "console/config.h"
#include "console/console.h"
#include "engines/servers.h"
#include "platform/core/platform.h"
#include "platform/core/utf8.h"
#include "platform/os/profile_write.h"
#include "platform/os/shell.h"

namespace app {

namespace {

using Values = std::vector<std::pair<std::string, std::string>>;

std::string Upper(std::string s) {
  for (char& c : s) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  return s;
}

std::string Name(const Setting& s) { return std::string(s.section) + "/" + s.key; }

// The value of a key as it will be: a pending change, else what the files hold.
std::string ValueOf(const std::string& sectionSlashKey, const Values& pending) {
  for (const auto& [k, v] : pending) {
    if (plat::EqualNoCase1252(k, sectionSlashKey)) return v;
  }
  size_t slash = sectionSlashKey.find('/');
  return CurrentValue(sectionSlashKey.substr(0, slash), sectionSlashKey.substr(slash + 1));
}

// A whole number (an optional sign and digits only).
bool WholeNumber(const std::string& text, long& n) {
  if (text.empty() || text.size() > 10) return false;
  size_t i = (text[0] == '-' || text[0] == '+') ? 1 : 0;
  if (i == text.size()) return false;
  for (size_t j = i; j < text.size(); ++j) {
    if (text[j] < '0' || text[j] > '9') return false;
  }
  n = std::strtol(text.c_str(), nullptr, 10);
  return true;
}

int ServerKind(const Values& pending) {
  long kind = 5;
  if (!WholeNumber(ValueOf("SERVFALA/TIPOSAPI", pending), kind)) kind = 5;
  return static_cast<int>(kind);
}

double Luminance(uint32_t rgb) {
  auto channel = [](uint32_t v) {
    double c = v / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel((rgb >> 16) & 0xFF) + 0.7152 * channel((rgb >> 8) & 0xFF) +
         0.0722 * channel(rgb & 0xFF);
}

}  // namespace

const std::vector<Setting>& ManagedSettings() {
  static const std::vector<Setting> settings = {
      {"TRADUTOR", "SAPI", "Usar um servidor de fala", Setting::Switch},
      {"SERVFALA", "TIPOSAPI", "Tipo do servidor de fala", Setting::Choice, 0, 0,
       {"3", "4", "5", "54"}},
      {"SERVFALA", "VOZ", "N\xFAmero da voz do servidor", Setting::Number, 0, 999},
      {"BRISATTS", "MBROLA_DB", "Voz MBROLA", Setting::Choice, 0, 0, {"br1", "br3", "br4"}},
      {"TRADUTOR", "VELOCIDADE", "Velocidade da voz pr\xF3pria", Setting::Number, 1, 5},
      {"SERVFALA", "VELOCIDADE", "Velocidade do servidor de fala", Setting::Number, -10, 10},
      {"SERVFALA", "TOM", "Tom do servidor de fala", Setting::Number, -10, 10},
      {"TRADUTOR", "ECO", "Eco das teclas", Setting::Switch},
      {"BRAILLE", "LINHA", "Linha braille", Setting::Switch},
      {"VIDEO", "ALTURALETRA", "Tamanho da letra", Setting::Number, 8, 96, {},
       "autom\xE1tico"},
      {"VIDEO", "LARGURALETRA", "Largura da letra", Setting::Number, 4, 48, {},
       "autom\xE1tica"},
      {"VIDEO", "CORLETRA", "Cor das letras", Setting::Number, 0, 15},
      {"VIDEO", "CORFUNDO", "Cor do fundo", Setting::Number, 0, 15},
      {"VIDEO", "CURSOR", "Forma do cursor", Setting::Choice, 0, 0, {"LINHA", "BLOCO"}},
      {"BAIXAVISAO", "AMPLIACAO", "Lupa: aumento (0 desligada)", Setting::Number, 0, 10, {},
       "desligada"},
      {"BAIXAVISAO", "CORLETRA", "Lupa: cor das letras", Setting::Number, 0, 15},
      {"BAIXAVISAO", "CORFUNDO", "Lupa: cor do fundo", Setting::Number, 0, 15},
      {"BAIXAVISAO", "CORCURSOR", "Lupa: cor do cursor", Setting::Number, 0, 15},
  };
  return settings;
}

const Setting* FindSetting(const std::string& sectionSlashKey) {
  for (const Setting& s : ManagedSettings()) {
    if (plat::EqualNoCase1252(Name(s), sectionSlashKey)) return &s;
  }
  return nullptr;
}

std::string CurrentValue(const std::string& section, const std::string& key) {
  return con::ReadConfigDirect(section, key, "", 255);
}

void RangeOf(const Setting& s, const Values& pending, int& min, int& max) {
  min = s.min;
  max = s.max;
  const std::string name = Name(s);
  const int kind = ServerKind(pending);
  if (name == "SERVFALA/VELOCIDADE" && kind == 4) {
    min = 0;  // words per minute; 0 is the voice's own rate
    max = 450;
  } else if (name == "SERVFALA/TOM" && kind == 4) {
    min = 0;  // Hz; 0 is the voice's own pitch
    max = 250;
  }
}

bool CheckValue(const Setting& s, const std::string& value, const Values& pending,
                std::string& message) {
  const std::string label = s.label;
  switch (s.kind) {
    case Setting::Switch:
      if (Upper(value) == "S" || Upper(value) == "N") return true;
      message = label + ": use S (sim) ou N (n\xE3o)";
      return false;
    case Setting::Choice: {
      std::string list;
      for (const std::string& c : s.choices) {
        if (plat::EqualNoCase1252(c, value)) {
          if (Name(s) == "BRISATTS/MBROLA_DB") {
            bool installed = false;
            for (const std::string& v : InstalledMbrolaVoices()) installed |= v == value;
            if (!installed) {
              message = label + ": a voz " + value + " n\xE3o est\xE1 instalada";
              return false;
            }
          }
          return true;
        }
        list += (list.empty() ? "" : ", ") + c;
      }
      message = label + ": os valores poss\xEDveis s\xE3o " + list;
      return false;
    }
    case Setting::Number: {
      if (value.empty() && s.emptyMeans) return true;
      int min, max;
      RangeOf(s, pending, min, max);
      long n;
      bool ok = WholeNumber(value, n) && n >= min && n <= max;
      // The espeak-ng rate: 0 (the voice's own) or 80 to 450 words per minute.
      if (ok && Name(s) == "SERVFALA/VELOCIDADE" && ServerKind(pending) == 4 && n != 0 && n < 80)
        ok = false;
      if (ok) return true;
      message = label + ": de " + std::to_string(min) + " a " + std::to_string(max);
      if (Name(s) == "SERVFALA/VELOCIDADE" && ServerKind(pending) == 4)
        message = label + ": 0 (a da voz) ou de 80 a 450 palavras por minuto";
      if (s.emptyMeans) message += ", ou vazio (" + std::string(s.emptyMeans) + ")";
      return false;
    }
  }
  return false;
}

std::string ColourName(int index) {
  static const char* const kNames[16] = {
      "preto",          "azul",          "verde",          "ciano",
      "vermelho",       "magenta",       "marrom",         "cinza claro",
      "cinza escuro",   "azul claro",    "verde claro",    "ciano claro",
      "vermelho claro", "magenta claro", "amarelo",        "branco"};
  return index >= 0 && index < 16 ? kNames[index] : std::to_string(index);
}

double ColourContrast(int foreground, int background) {
  double a = Luminance(con::IndexColour(foreground));
  double b = Luminance(con::IndexColour(background));
  if (a < b) std::swap(a, b);
  return (a + 0.05) / (b + 0.05);
}

std::string ContrastText(double ratio) {
  int tenths = static_cast<int>(std::floor(ratio * 10 + 0.5));
  std::string text = std::to_string(tenths / 10);
  if (tenths % 10) text += "," + std::to_string(tenths % 10);
  return "contraste de " + text + " para 1";
}

std::string DescribeValue(const Setting& s, const std::string& value) {
  const std::string name = Name(s);
  if (s.kind == Setting::Switch) {
    return !value.empty() && (value[0] == 'S' || value[0] == 's') ? "sim" : "n\xE3o";
  }
  if (value.empty() && s.emptyMeans) return s.emptyMeans;
  if (name == "VIDEO/CURSOR") return Upper(value) == "BLOCO" ? "bloco" : "linha";
  long n;
  if (s.kind == Setting::Number && s.max == 15 && s.min == 0 && WholeNumber(value, n) && n >= 0 &&
      n <= 15)
    return ColourName(static_cast<int>(n));
  if (name == "BAIXAVISAO/AMPLIACAO" && value == "0") return "desligada";
  return value.empty() ? "vazio" : value;
}

std::vector<std::string> InstalledMbrolaVoices() {
  std::vector<std::string> voices;
  if (plat::FindOnPath("mbrola").empty()) return voices;
  for (const char* v : {"br1", "br3", "br4"}) {
    if (plat::FileExists(std::string("/usr/share/mbrola/") + v + "/" + v)) voices.push_back(v);
  }
  return voices;
}

std::vector<VoiceChoice> AvailableVoices(bool listServers) {
  std::vector<VoiceChoice> voices;
  voices.push_back({"Voz pr\xF3pria do Hexafala", {{"TRADUTOR/SAPI", "N"}}});
  if (listServers) {
    std::vector<std::string> system = eng::ServerVoiceNames(5);
    if (!system.empty()) {
      voices.push_back({"Voz do sistema, a padr\xE3o",
                        {{"TRADUTOR/SAPI", "S"}, {"SERVFALA/TIPOSAPI", "5"}, {"SERVFALA/VOZ", "0"}}});
    }
    for (size_t i = 0; i < system.size(); ++i) {
      voices.push_back({"Voz do sistema " + plat::Utf8ToCp1252(system[i]),
                        {{"TRADUTOR/SAPI", "S"},
                         {"SERVFALA/TIPOSAPI", "5"},
                         {"SERVFALA/VOZ", std::to_string(i + 1)}}});
    }
  }
  std::vector<std::string> espeak = eng::ServerVoiceNames(4);
  for (size_t i = 0; i < espeak.size(); ++i) {
    voices.push_back({"espeak-ng " + plat::Utf8ToCp1252(espeak[i]),
                      {{"TRADUTOR/SAPI", "S"},
                       {"SERVFALA/TIPOSAPI", "4"},
                       {"SERVFALA/VOZ", std::to_string(i + 1)}}});
  }
  for (const std::string& v : InstalledMbrolaVoices()) {
    voices.push_back({"MBROLA " + v,
                      {{"TRADUTOR/SAPI", "S"}, {"SERVFALA/TIPOSAPI", "3"},
                       {"BRISATTS/MBROLA_DB", v}}});
  }
  return voices;
}

int CurrentVoice(const std::vector<VoiceChoice>& voices, const Values& values) {
  const std::string sapi = Upper(ValueOf("TRADUTOR/SAPI", values));
  const bool server = !sapi.empty() && sapi[0] != 'N';
  for (size_t i = 0; i < voices.size(); ++i) {
    bool match = true;
    for (const auto& [k, v] : voices[i].keys) {
      std::string now = ValueOf(k, values);
      if (k == "TRADUTOR/SAPI") {
        match = match && server == (v == "S");
        if (!server) break;  // the built-in voice: the server's keys do not matter
      } else if (k == "BRISATTS/MBROLA_DB") {
        match = match && plat::EqualNoCase1252(now.empty() ? "br4" : now, v);
      } else if (k == "SERVFALA/VOZ") {
        long n = 0, want = 0;
        if (!WholeNumber(now, n)) n = 0;
        if (n == 0 && ServerKind(values) == 4) n = 1;  // the espeak-ng voices count from 1
        match = match && WholeNumber(v, want) && n == want;
      } else {
        match = match && now == v;
      }
    }
    if (match) return static_cast<int>(i);
  }
  return -1;
}

bool SaveSettings(const Values& given, std::string& message) {
  Values changes = given;
  // The letters' height alone would leave their width as the screen's size made it: the width
  // follows, in the proportion of the automatic size (13 by 28), unless it is given too.
  bool height = false, width = false;
  std::string heightValue;
  for (const auto& [k, v] : changes) {
    if (plat::EqualNoCase1252(k, "VIDEO/ALTURALETRA")) {
      height = true;
      heightValue = v;
    }
    width = width || plat::EqualNoCase1252(k, "VIDEO/LARGURALETRA");
  }
  long h = 0;
  if (height && !width) {
    changes.emplace_back("VIDEO/LARGURALETRA",
                         WholeNumber(heightValue, h) ? std::to_string(std::max(4L, (h * 13 + 14) / 28))
                                                     : std::string());
  }
  std::vector<plat::ProfileChange> edits;
  for (const auto& [k, v] : changes) {
    size_t slash = k.find('/');
    edits.push_back({k.substr(0, slash), k.substr(slash + 1), v});
  }
  const std::string file = plat::MapPath(con::UserConfigFile());
  const std::string shipped = plat::MapPath(con::ShippedConfigFile());
  return plat::WriteProfileFile(file, shipped, edits, message);
}

bool RestoreShippedSettings(std::string& message) {
  return plat::ReplaceFileWithCopy(plat::MapPath(con::UserConfigFile()),
                                   plat::MapPath(con::ShippedConfigFile()), message);
}

}  // namespace app
