// hexafala-config: the talking settings program of Hexafala, and its scriptable form.
//   hexafala-config [--frontend=window|terminal|headless] [--script=FILE] [--transcript=FILE]
//   hexafala-config --list | --get SECTION/KEY | --set SECTION/KEY=VALUE...
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "app/config_menu.h"
#include "app/config_settings.h"
#include "app/consultation.h"
#include "app/program_start.h"
#include "console/console.h"
#include "platform/core/platform.h"
#include "speech/speech.h"

namespace {

const std::string kUsage = app::UsageWithOptions(
    "Uso: hexafala-config [--frontend=window|terminal|headless] [--script=ARQUIVO] "
    "[--transcript=ARQUIVO]\n"
    "     hexafala-config --list | --get SE\xC7\xC3O/CHAVE | --set SE\xC7\xC3O/CHAVE=VALOR...\n"
    "\n"
    "As configura\xE7\xF5" "es do Hexafala, faladas: a voz, a velocidade, o eco das teclas, a "
    "linha braille, as letras, as cores e a lupa. As setas mudam, Enter em Gravar grava o seu "
    "Arauto.ini (~/.config/Arauto/Arauto.ini) e Esc sai sem gravar.\n"
    "\n"
    "%s"
    "  --list                as configura\xE7\xF5" "es, com os valores e os limites\n"
    "  --get SE\xC7\xC3O/CHAVE     o valor de uma chave\n"
    "  --set SE\xC7\xC3O/CHAVE=VALOR  muda uma chave (pode vir mais de uma vez); um valor fora dos\n"
    "                        limites \xE9 recusado e nada \xE9 gravado\n"
    "  --version             mostra o nome e a vers\xE3o do programa\n"
    "  --help                mostra este texto\n");

using Values = std::vector<std::pair<std::string, std::string>>;

std::string Limits(const app::Setting& s, const Values& pending) {
  switch (s.kind) {
    case app::Setting::Switch: return "S ou N";
    case app::Setting::Choice: {
      std::string list;
      for (const std::string& c : s.choices) list += (list.empty() ? "" : ", ") + c;
      return list;
    }
    case app::Setting::Number: {
      int min, max;
      app::RangeOf(s, pending, min, max);
      std::string text = std::to_string(min) + " a " + std::to_string(max);
      if (s.emptyMeans) text += " ou vazio";
      return text;
    }
  }
  return "";
}

// The scriptable form; returns the exit code.
int RunScripted(const std::vector<std::string>& args) {
  Values sets;
  std::vector<std::string> gets;
  bool list = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](const char* option, std::string& out) {
      const std::string o = option;
      if (a == o && i + 1 < args.size()) {
        out = args[++i];
        return true;
      }
      if (a.compare(0, o.size() + 1, o + "=") == 0) {
        out = a.substr(o.size() + 1);
        return true;
      }
      return false;
    };
    std::string v;
    if (a == "--list") {
      list = true;
    } else if (value("--get", v)) {
      gets.push_back(plat::Utf8ToCp1252(v));
    } else if (value("--set", v)) {
      v = plat::Utf8ToCp1252(v);
      size_t eq = v.find('=');
      if (eq == std::string::npos) {
        plat::ReportError("--set precisa de SE\xC7\xC3O/CHAVE=VALOR, n\xE3o '" + v + "'");
        return 2;
      }
      sets.emplace_back(v.substr(0, eq), v.substr(eq + 1));
    } else {
      plat::ReportError("op\xE7\xE3o desconhecida '" + plat::Utf8ToCp1252(a) +
                        "' (--help para ver as op\xE7\xF5" "es)");
      return 2;
    }
  }
  for (const std::string& g : gets) {
    size_t slash = g.find('/');
    if (slash == std::string::npos || slash == 0 || slash + 1 == g.size()) {
      plat::ReportError("--get precisa de SE\xC7\xC3O/CHAVE, n\xE3o '" + g + "'");
      return 2;
    }
    plat::PrintText(app::CurrentValue(g.substr(0, slash), g.substr(slash + 1)) + "\n");
  }
  if (list) {
    for (const app::Setting& s : app::ManagedSettings()) {
      std::string value = app::CurrentValue(s.section, s.key);
      plat::PrintText(std::string(s.section) + "/" + s.key + "=" + value + "  (" +
                      Limits(s, {}) + ")  " + s.label + "\n");
    }
  }
  if (sets.empty()) return 0;
  // Every value is checked, with the others as they will be, before anything is written.
  Values changes;
  for (auto& [key, value] : sets) {
    const app::Setting* s = app::FindSetting(key);
    if (!s) {
      plat::ReportError(key + " n\xE3o \xE9 uma configura\xE7\xE3o que o hexafala-config muda "
                              "(--list mostra quais s\xE3o)");
      return 1;
    }
    changes.emplace_back(std::string(s->section) + "/" + s->key, value);
  }
  for (size_t i = 0; i < changes.size(); ++i) {
    std::string message;
    if (!app::CheckValue(*app::FindSetting(changes[i].first), changes[i].second, changes,
                         message)) {
      plat::ReportError(message + "; nada foi gravado");
      return 1;
    }
  }
  std::string message;
  if (!app::SaveSettings(changes, message)) {
    plat::ReportError(message);
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> all(argv + 1, argv + argc);
  for (const std::string& a : all) {
    if (a == "--list" || a.rfind("--get", 0) == 0 || a.rfind("--set", 0) == 0) {
      plat::Options o;
      o.program = "hexafala-config";
      std::vector<std::string> none;
      std::string error;
      plat::ParseOptions(none, o, error);  // messages are given under the program's name
      return RunScripted(all);
    }
  }
  plat::Options options;
  std::vector<std::string> args;
  const app::ProgramStart start{"hexafala-config", kUsage,
                                [](const std::vector<std::string>& rest, std::string& message) {
                                  if (rest.empty()) return true;
                                  message = "argumento a mais: '" + rest[0] +
                                            "' (--help para ver as op\xE7\xF5" "es)";
                                  return false;
                                }};
  if (int code = app::StartProgram(start, argc, argv, options, args); code >= 0) return code;
  int code = 0;
  try {
    app::InitProgram();
    app::InitConfigMenu();
    spc::StartSpeech(0, app::PromptFolderSetting());
    // The system voices are asked of speech-dispatcher, which is started for that if need be;
    // a headless run asks only when a server is named for it.
    const bool listServers = !plat::IsHeadless() || std::getenv("SPEECHD_ADDRESS") != nullptr;
    code = app::RunConfigMenu(listServers);
    spc::EndSpeech();
    con::CloseConsole();
  } catch (const plat::ProgramExit& e) {
    if (code == 0) code = e.code;
  }
  plat::Shutdown();
  return code;
}
