#include "app/consultation.h"

#include <ostream>

#include "app/casting.h"
#include "app/display.h"
#include "app/explanations.h"
#include "app/hexagram_text.h"
#include "app/reader.h"
#include "app/saving.h"
#include "console/console.h"
#include "console/key_codes.h"
#include "editor/line_editor.h"
#include "engines/server.h"
#include "platform/core/platform.h"
#include "console/config.h"
#include "speech/prompts.h"
#include "speech/speak_text.h"
#include "speech/speech.h"
#include "speech/speech.h"

namespace app {

namespace {
Application g_app;
}

Application& ApplicationState() { return g_app; }

void InitApplication() {
  // Closed explicitly, so that closing does not depend on what assigning over an open file does.
  g_app.outputFile.Close();
  // This also puts the random generator back to seed 0; StartApplication gives it a real seed.
  g_app = Application{};
}

void InitLayer() {
  InitApplication();
  InitExplanations();
  InitReader();
  InitHexagramFile();
}

void InitProgram() {
  plat::InitLayer();
  con::InitLayer();
  eng::InitLayer();
  spc::InitLayer();
  ed::InitLayer();
  InitLayer();
}

std::string PromptFolderSetting() {
  std::string folder = con::ReadConfigString("HEXAFALA", "DIRHEXAFALA");
  return folder.empty() ? "\\winara\\som\\hexafala" : folder;
}

void Write(const std::string& text) { con::Out() << text << std::flush; }

void WriteLn(const std::string& text) { con::Out() << text << "\r\n" << std::flush; }

void ClearRows(int first, int last) {
  for (int row = first; row <= last; ++row) {
    con::GotoXY(1, row);
    con::ClrEol();
  }
}

// Reads only while a key is waiting, so it does not block on an empty queue; EndSilence is called
// even when there was nothing to discard.
void DiscardKeys() {
  while (con::KeyPressed()) con::ReadKey();
  con::EndSilence();
}

void ShowTitle() {
  con::ClrScr();
  con::TextBackground(kTitle);
  WriteLn("Projeto ARAUTO - HEXAFALA - v 1.2");
  con::TextBackground(kPlain);
  WriteLn();
  con::TextBackground(kAsk);
  con::GotoXY(1, 3);
  WriteLn(g_app.c.question);
  con::TextBackground(kPlain);
}

void StartApplication() {
  g_app.random.seed(plat::RandomSeed());
  g_app.c.question.clear();
  ShowTitle();
  g_app.promptFolder = PromptFolderSetting();
  spc::StartSpeech(0, g_app.promptFolder);
  g_app.textFolder = con::ReadConfigString("HEXAFALA", "TEXTOHEXAFALA");
  if (g_app.textFolder.empty()) g_app.textFolder = "\\winara\\hexafala";
  // HexagramTextPath appends the file name directly, so the folder must end in a backslash. The
  // default above keeps back() from being called on an empty string.
  if (g_app.textFolder.back() != '\\') g_app.textFolder += '\\';
  spc::PlayPrompt("ICINIC");
}

void RunConsultations() {
  StartApplication();
  for (;;) {
    ShowTitle();
    AskQuestion();
    CastLines();
    ComputeDiagnostic();
    ComputeMovingLines();
    ComputePrognostic();
    ShowHexagrams(false);
    OptionsMenu();
    // Cleared before the next ShowTitle, which would otherwise print the old question on row 3.
    g_app.c.question.clear();
    if (!g_app.newConsultation) FinishApplication();
  }
}

void OptionsMenu() {
  g_app.newConsultation = false;
  // Keys left over from the coin tosses must not be taken as a menu choice.
  DiscardKeys();
  for (;;) {
    con::GotoXY(1, 24);
    con::TextBackground(kAsk);
    Write("Qual sua op\xE7\xE3o (aperte F1 para ajuda): ");
    con::TextBackground(kPlain);
    spc::PlayPrompt("ICPIN");
    spc::PlayPrompt("ICOPCAO");
    con::ClrEol();
    uint8_t key = con::ReadKey();
    con::ConsoleWriteChar(key);
    spc::SpeakChar(key);
    ClearRows(21, 24);
    // An extended key arrives as two reads. The second is consumed here, or it would count as the
    // next choice; every extended key, not just F1, shows the help.
    if (key == keys::Extended) {
      con::ReadKey();
      ShowHelp();
      continue;
    }
    // Folds only ASCII letters, so 'd' (100) becomes 'D' (68) while Esc and digits stay as they
    // are.
    uint8_t upper = (key >= 'a' && key <= 'z') ? static_cast<uint8_t>(key - 32) : key;
    switch (upper) {
      case 'D':
        ExplainDiagnostic();
        break;
      case 'G':
        SaveConsultation();
        break;
      case 'L':
        ExplainMovingLines();
        break;
      case 'P':
        ExplainPrognostic();
        break;
      case 'R':
        ShowTechnicalSummary();
        break;
      case 'N':
        // N shares the exit of F and Esc; the flag is all that tells RunConsultations to go round
        // again.
        g_app.newConsultation = true;
        [[fallthrough]];
      case 'F':
      case keys::Esc:
        con::GotoXY(1, 24);
        con::ClrEol();
        return;
      default:
        ShowHelp();
        break;
    }
  }
}

constexpr const char* kSettingsHint =
    "Voz, velocidade, cores e lupa: programa hexafala-config";

void ShowHelp() {
  ClearRows(4, 25);
  con::GotoXY(1, 6);
  WriteLn("As opcoes sao:");
  WriteLn("    D - exibe Diagn\xF3stico");
  WriteLn("    L - exibe Linhas M\xF3veis");
  WriteLn("    P - exibe Progn\xF3stico");
  WriteLn("    G - Grava o texto completo comentado");
  WriteLn("    R - Resumo t\xE9""cnico");
  WriteLn("    N - Nova consulta");
  WriteLn("    F - Fim");
  WriteLn();
  WriteLn("Dica: pense no Diagn\xF3stico como sendo um retrato da Situa\xE7\xE3o Atual,");
  WriteLn("      nas Linhas M\xF3veis como sendo Conselhos ou Coment\xE1rios");
  WriteLn("      e no Progn\xF3stico como sendo a Situa\xE7\xE3o Futura ou Resposta");
  WriteLn();
  WriteLn("Ao escrever: Ctrl+Shift+F9 (ou Ctrl+Alt+F9) revisa a tela; Esc volta");
  WriteLn(kSettingsHint);
  WriteLn("Com leitor de tela: FALA=LEITOR na se\xE7\xE3o LEITORDETELA do Arauto.ini deixa");
  WriteLn("      com ele a fala do texto e o braille");
  spc::PlayPrompt("ICAJUDA");
  spc::PlayPrompt("ICDICA");
  // After the recorded help, unless a key has cut it: where the settings are changed.
  spc::WaitSpeech();
  if (!con::SpeechCut()) spc::SpeakText(kSettingsHint);
  DiscardKeys();
}

void FinishApplication() {
  // The closing prompt is waited for before speech is shut down.
  spc::PlayPrompt("ICFINAL");
  while (spc::IsSpeaking()) plat::WaitMessage();
  spc::EndSpeech();
  con::CloseConsole();
}

}  // namespace app
