// Start-up: the command-line options, the choice of front end, start and shut down, the
// program's messages on the standard streams, and its end.
#include <cstdio>
#include <cstdlib>

#include "platform/clients/brlapi/brlapi_display.h"
#include "platform/clients/mbrola/mbrola_process.h"
#include "platform/core/core_parts.h"
#include "platform/frontends/sdl/sdl_frontend.h"
#include "platform/os/power.h"
#include "platform/os/shell.h"
#include "platform/core/utf8.h"

namespace plat {

// ---- Start-up.

bool ParseOptions(std::vector<std::string>& args, Options& options, std::string& error) {
  core().options.program = options.program;  // messages name the program from now on
  std::vector<std::string> rest;
  for (const std::string& a : args) {
    auto value = [&](const char* prefix, std::string& out) {
      size_t n = std::char_traits<char>::length(prefix);
      if (a.compare(0, n, prefix) != 0) return false;
      out = a.substr(n);
      return true;
    };
    std::string v;
    if (value("--frontend=", v)) {
      if (v != "window" && v != "headless" && v != "terminal") {
        error = "front end desconhecido '" + Utf8ToCp1252(v) + "' (use window, terminal ou headless)";
        return false;
      }
      options.frontend = v;
    } else if (value("--script=", v)) {
      options.script = v;
    } else if (value("--transcript=", v)) {
      options.transcript = v;
    } else if (value("--seed=", v)) {
      char* end = nullptr;
      unsigned long n = std::strtoul(v.c_str(), &end, 10);
      if (v.empty() || *end != 0) {
        error = "--seed precisa de um n\xFAmero inteiro";
        return false;
      }
      options.hasSeed = true;
      options.seed = static_cast<uint32_t>(n);
    } else {
      rest.push_back(a);
    }
  }
  args = rest;
  return true;
}

std::string ChosenFrontend(const Options& given) {
  std::string fe = given.frontend;
  if (fe.empty()) {
    const char* env = std::getenv("HEXAFALA_FRONTEND");
    if (env && *env) fe = env;
  }
  if (fe.empty()) {
    const char* d = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    fe = ((d && *d) || (w && *w)) ? "window" : "";
    if (fe.empty() && !given.script.empty()) fe = "headless";
    if (fe.empty() && StandardStreamsAreTerminal()) fe = "terminal";
  }
  return fe;
}

const std::string& ProgramName() { return core().options.program; }

namespace {

constexpr const char* kSoundWarned = "HEXAFALA_SOUND_WARNED";

// What the environment said when this process started (read before this run could set it).
bool InheritedSoundWarning() {
  static const bool inherited = [] {
    const char* v = std::getenv(kSoundWarned);
    return v && std::string(v) == "1";
  }();
  return inherited;
}

}  // namespace

bool SoundWarningGiven() { return core().soundWarned || InheritedSoundWarning(); }

void NoteSoundWarningGiven() {
  core().soundWarned = true;
  setenv(kSoundWarned, "1", 1);
}

void ReportError(const std::string& text) {
  std::string line = Cp1252ToEncoding(ProgramName() + ": " + text, LocaleEncoding()) + "\n";
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
}

void PrintText(const std::string& text) {
  std::fputs(Cp1252ToEncoding(text, LocaleEncoding()).c_str(), stdout);
  std::fflush(stdout);
}

std::string NoDisplayAdvice() {
  return "Rode o programa numa \xE1rea de trabalho ou num terminal, ou use o front end sem janela: " +
         ProgramName() + " --frontend=headless --script=TECLAS --transcript=SAIDA";
}

bool Init(const Options& given, std::string& error) {
  Core& c = core();
  Shutdown();
  InheritedSoundWarning();  // read now, before this run may set it
  c.options = given;
  c.soundWarned = false;
  std::string fe = ChosenFrontend(given);
  if (fe.empty()) {
    error = "n\xE3o h\xE1 tela nem terminal para o console. " + NoDisplayAdvice();
    return false;
  }
  c.options.frontend = fe;
  if (fe == "headless") {
    c.frontend = MakeHeadlessFrontend(c.options, error);
    c.headless = true;
  } else if (fe == "window") {
    c.frontend = Sdl().MakeFrontend(c.options, error);
    c.headless = false;
  } else if (fe == "terminal") {
    c.frontend = MakeTerminalFrontend(c.options, error);
    c.headless = false;
  } else if (fe == "playback") {
    c.frontend = MakePlaybackFrontend(c.options, error);
    c.headless = false;
  } else {
    error = "front end desconhecido '" + Utf8ToCp1252(fe) + "' (use window, terminal ou headless)";
    return false;
  }
  if (c.frontend == nullptr) return false;
  // The terminal handles the signals itself (it also gives the terminal back on them).
  if (fe != "terminal") InstallStopSignals();
  return true;
}

void Shutdown() {
  Core& c = core();
  Braille().Close();
  c.frontend.reset();
  {
    std::lock_guard<std::mutex> lock(c.mutex);
    c.queue.clear();
  }
  c.proc = nullptr;
  c.keyState = 0;
  c.headless = false;
}

bool IsHeadless() { return core().headless; }

void InitLayer() {
  InitFileLookups();
  InitMbrolaProcess();
  InitShell();
  InitPower();
}

void ExitProgram(int code) {
  if (core().frontend) core().frontend->ProgramEnding(code);
  throw ProgramExit{code};
}

}  // namespace plat
