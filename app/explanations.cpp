#include "app/explanations.h"

#include <cstdlib>
#include <vector>

#include "app/consultation.h"
#include "app/display.h"
#include "app/hexagram_text.h"
#include "app/tables.h"
#include "console/console.h"
#include "console/key_codes.h"
#include "platform/os/files.h"
#include "platform/core/platform.h"
#include "platform/os/shell.h"
#include "platform/os/user_files.h"
#include "console/config.h"
#include "speech/prompts.h"
#include "speech/speak_text.h"

namespace app {

namespace {

// The spoken file and the abort flag of the moving-line list.
struct ExplanationState {
  plat::File spoken;
  bool spokenFailed = false;
  bool abort = false;
};
ExplanationState g_state;

void WaitForSpeech() {
  while (spc::IsSpeaking()) plat::WaitMessage();
}

// The temporary file lives in the user's private folder, never in the current folder, where it
// could be a file of the user's. Empty when there is no private folder.
std::string TempPath() {
  std::string folder = plat::PrivateFolder();
  return folder.empty() ? std::string() : folder + "/" + kTempFile;
}

// Creates the temporary file, never over anything already at its name: a file left by a run
// that was cut short is removed first; a link or anything else there makes the creation fail.
bool CreateTempFile(plat::File& file) {
  std::string path = TempPath();
  if (path.empty()) return false;
  plat::RemoveLeftoverFile(path);
  return file.Open(path, plat::File::ForNewFile);
}

bool CreateSpokenFile() {
  g_state.spokenFailed = !CreateTempFile(g_state.spoken);
  return !g_state.spokenFailed;
}

void SpokenLine(const std::string& line) {
  // In UTF-8 with LF: the reader may be any program of the user's.
  if (!g_state.spoken.IsOpen() || !g_state.spoken.Write(plat::Cp1252ToUtf8(line) + "\n"))
    g_state.spokenFailed = true;
}

// Closes the spoken file; false (after a message) when something could not be written.
bool CloseSpokenFile() {
  if (g_state.spoken.IsOpen() && !g_state.spoken.Close()) g_state.spokenFailed = true;
  if (!g_state.spokenFailed) return true;
  WriteLn("Erro ao gravar o arquivo tempor\xE1rio " + std::string(kTempFile) + ".");
  spc::PlayPrompt("ICERRDSK");
  return false;
}

void DeleteTempFile() {
  std::string path = TempPath();
  if (!path.empty() && plat::FileExists(path) && !plat::DeleteFile(path)) {
    WriteLn("Erro ao apagar o arquivo tempor\xE1rio " + std::string(kTempFile) + ".");
    spc::PlayPrompt("ICERRDSK");
  }
}

bool WriteDiagnosticForReader() { return WriteDiagnosticText(false); }
bool WritePrognosticForReader() { return WritePrognosticText(false, true); }
bool WriteMovingLinesForReader() { return WriteMovingLinesText(); }

}  // namespace

void InitExplanations() { g_state = ExplanationState{}; }

void ExplainDiagnostic() {
  spc::PlayPrompt("ICDIAG");
  ShowJudgementAndImage(ApplicationState().c.diagnostic, "DIAGN\xD3STICO");
  OfferExplanations(WriteDiagnosticForReader);
}

void ExplainPrognostic() {
  spc::PlayPrompt("ICPROG");
  ShowJudgementAndImage(ApplicationState().c.prognostic, "PROGN\xD3STICO");
  OfferExplanations(WritePrognosticForReader);
}

void ShowJudgementAndImage(int n, const std::string& label) {
  ShowTitle();
  con::GotoXY(1, 5);
  WriteLn(label + ": " + std::to_string(n) + " - " + kHexagramNames[n]);
  WriteLn();
  if (!OpenHexagramText(n)) return;
  if (!CreateSpokenFile()) {
    CloseSpokenFile();
    CloseHexagramText();
    return;
  }
  std::vector<std::string> paragraph;
  auto abandon = [] {
    g_state.spoken.Close();
    DeleteTempFile();
    CloseHexagramText();
  };
  // A heading in the title colour, then its lines; each goes to the screen and the spoken file
  // (the heading marked with "*").
  auto section = [&paragraph](const std::string& heading) {
    con::TextBackground(kTitle);
    Write(heading);
    SpokenLine("*" + heading);
    con::TextBackground(kPlain);
    WriteLn();
    for (const auto& line : paragraph) {
      WriteLn(line);
      SpokenLine(line);
    }
  };
  if (!JudgementParagraph(paragraph)) return abandon();
  section("JULGAMENTO");
  WriteLn();
  if (!ImageParagraph(paragraph)) return abandon();
  section("IMAGEM");
  CloseHexagramText();
  WriteLn();
  spc::PlayPrompt("ICHEX" + std::to_string(n));
  if (CloseSpokenFile()) SpeakExplanationFile();
  DeleteTempFile();
}

void SpeakExplanationFile() {
  plat::File f;
  if (f.Open(TempPath(), plat::File::ForRead)) {
    std::string line;
    while (!con::SpeechCut() && f.ReadLine(line)) {
      line = plat::Utf8ToCp1252(line);  // written in UTF-8 above
      if (line == "*JULGAMENTO") {
        spc::PlayPrompt("ICPIN");
        spc::PlayPrompt("ICJULG");
        con::Delay(500);
      } else if (line == "*IMAGEM") {
        con::Delay(500);
        spc::PlayPrompt("ICIMAG");
        con::Delay(500);
      } else {
        SpeakWithPauses(line);
      }
    }
    f.Close();
  }
  DiscardKeys();
}

void SpeakWithPauses(const std::string& text) {
  std::string piece;
  for (char ch : text) {
    int pause = 0;
    if (ch == ',') pause = 500;
    else if (ch == '.') pause = 1200;
    else if (ch == ':' || ch == ';') pause = 800;
    if (!pause) {
      piece += ch;
      continue;
    }
    spc::SpeakText(piece);
    piece.clear();
    WaitForSpeech();
    // A key (or a lone Ctrl) silences speech at once: the rest of the line, its pauses
    // included, is skipped rather than waited out in silence. The key stays for the caller.
    if (con::SpeechCut()) return;
    con::Delay(static_cast<uint16_t>(pause));
  }
  if (!piece.empty() && !con::SpeechCut()) spc::SpeakText(piece);
}

void OfferExplanations(bool (*writer)()) {
  DiscardKeys();
  con::TextBackground(kAsk);
  Write("Deseja explica\xE7\xF5""es (S/N) ? ");
  spc::PlayPrompt("ICQUEREX");
  con::TextBackground(kPlain);
  uint8_t key = con::ReadKey();
  con::ConsoleWriteChar(key);
  spc::SpeakChar(key);
  if (key == keys::Extended) key = con::ReadKey();
  if (key != 'S' && key != 's') {
    Write("\r");
    con::ClrEol();
    return;
  }
  OutputFile& out = ApplicationState().outputFile;
  out.failed = false;
  out.utf8 = true;  // a new file: UTF-8 with LF, whatever the last saved file was
  out.crLf = false;
  if (!CreateTempFile(out.file)) {
    WriteLn();
    WriteLn("Erro ao criar o arquivo tempor\xE1rio " + std::string(kTempFile) + ".");
    spc::PlayPrompt("ICERRDSK");
    return;
  }
  bool written = writer();
  if (written) {
    out.Close();
    if (out.failed) {
      WriteLn();
      WriteLn("Erro ao gravar o arquivo tempor\xE1rio " + std::string(kTempFile) + ".");
      spc::PlayPrompt("ICERRDSK");
    } else {
      LaunchReader(plat::QuoteParameter(TempPath()));
      ShowTitle();
    }
  }
  out.Close();
  DeleteTempFile();
}

void ExplainMovingLines() {
  const Consultation& c = ApplicationState().c;
  ShowTitle();
  con::GotoXY(1, 5);
  con::SetWindow(1, 5, 80, 24);
  WriteLn("LINHAS M\xD3VEIS (MUTA\xC7\xD5""ES)");
  WriteLn();
  spc::PlayPrompt("ICMUTAC");
  if (!OpenHexagramText(c.diagnostic)) {
    con::SetWindow(1, 1, 80, 25);
    return;
  }
  CloseHexagramText();
  g_state.abort = false;
  if (c.movingCase == SomeMoving) {
    for (int i = 1; i <= 6; ++i) {
      if (c.lines[i] != 6 && c.lines[i] != 9) continue;
      ShowMovingLine(static_cast<char>('0' + i));
      if (g_state.abort) {
        con::SetWindow(1, 1, 80, 25);
        return;
      }
    }
  } else if (c.movingCase == AllMoving) {
    ShowMovingLine('T');
  } else {
    WriteLn("Nenhuma");
    spc::PlayPrompt("ICNENHUM");
  }
  con::SetWindow(1, 1, 80, 25);
  con::GotoXY(1, 24);
  OfferExplanations(WriteMovingLinesForReader);
}

void ShowMovingLine(char k) {
  const Consultation& c = ApplicationState().c;
  if (!OpenHexagramText(c.diagnostic)) return;
  std::string heading;
  std::vector<std::string> text;
  LineEntry(HexagramFileState().lines, k, heading, text);
  con::TextBackground(kTitle);
  Write(heading);
  con::TextBackground(kPlain);
  WriteLn();
  bool spokenOk = CreateSpokenFile();
  for (const auto& line : text) {
    WriteLn(line);
    SpokenLine(line);
  }
  spokenOk = CloseSpokenFile() && spokenOk;
  for (;;) {
    if (k == 'T') {
      SpeakNumber(c.lines[1]);
      spc::PlayPrompt("ICEMTOD");
    } else {
      int i = k - '0';
      SpeakNumber(c.lines[i]);
      spc::PlayPrompt("ICNA");
      spc::PlayPrompt(kPositionPrompts[i]);
      spc::PlayPrompt("ICPOSIC");
    }
    if (spokenOk) SpeakExplanationFile();
    WriteLn();
    con::TextBackground(kAsk);
    Write("Aperte uma tecla...");
    spc::PlayPrompt("ICAPTEC");
    con::TextBackground(kPlain);
    uint8_t key = con::ReadKey();
    if (key == keys::Esc) {
      g_state.abort = true;
      break;
    }
    if (key != keys::Extended) break;
    if (con::ReadKey() != keys::Up) break;
    con::GotoXY(1, con::WhereY() - 1);
  }
  Write("\r");
  con::ClrEol();
  DeleteTempFile();
  CloseHexagramText();
}

// A started reader that ends sooner than this without having taken the focus may have handed
// the text on to another process.
constexpr uint32_t kHandOverMs = 5000;
// The longest wait for the console to come to the front again after such a hand-over.
constexpr uint32_t kForegroundLimitMs = 10 * 60 * 1000;

void LaunchReader(const std::string& fileName) {
  std::string program = con::ReadConfigString("HEXAFALA", "LEITOR");
  if (program.empty()) program = "\\WINARA\\LEDOR.EXE";
  int result = RunProgram(program, std::string(), fileName);
  if (result <= 32) {
    WriteLn("Erro ao executar o LEDOR: " + std::to_string(result));
    spc::PlayPrompt("ICERRDOS");
  } else {
    WaitForReturn();
  }
}

int RunProgram(const std::string& programIn, const std::string& folder,
               const std::string& parametersIn) {
  auto trim = [](const std::string& s) {
    size_t b = s.find_first_not_of(' ');
    if (b == std::string::npos) return std::string();
    return s.substr(b, s.find_last_not_of(' ') - b + 1);
  };
  std::string program = trim(programIn);
  std::string parameters = parametersIn;
  if (!program.empty() && program[0] == '"') {
    size_t close = program.find('"', 1);
    if (close != std::string::npos) {
      // The quotes only mark where the program's name ends (a folder name may hold blanks):
      // they are no part of the file's name.
      std::string rest = trim(program.substr(close + 1));
      program = program.substr(1, close - 1);
      if (!rest.empty()) parameters = rest + " " + parameters;
    }
  }
  return plat::ShellOpen(program, parameters, folder);
}

void WaitForReturn() {
  // A reader this program started itself is waited for until it ends; then the console takes
  // the focus back (with a minimal window manager, or none, nobody else gives it back).
  const uint32_t start = plat::TickCount();
  const bool started = plat::StartedProgramRunning();
  bool lostFocus = false;
  while (plat::StartedProgramRunning()) {
    con::Delay(100);
    if (!plat::IsForeground()) lostFocus = true;
  }
  if (started && (lostFocus || plat::TickCount() - start >= kHandOverMs)) {
    plat::TakeForeground();
  } else {
    // A reader that handed the text on to another process (a desktop opener does), or ended at
    // once: the console coming to the front again is the user's return, within a time limit.
    for (int i = 0; i < 50; ++i) {
      con::Delay(100);
      if (!plat::IsForeground()) break;
    }
    const uint32_t since = plat::TickCount();
    while (!plat::IsForeground() && plat::TickCount() - since < kForegroundLimitMs)
      con::Delay(100);
  }
  std::string value = con::ReadConfigString("ARAUTO", "TEMPOESPERAPROGVOLTAR");
  char* end = nullptr;
  long n = std::strtol(value.c_str(), &end, 10);
  if (value.empty() || *end != 0 || n < 0 || n > 1000) n = 1000;
  con::Delay(static_cast<uint16_t>(n));
}

}  // namespace app
