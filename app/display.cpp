/*
 * Presents the finished consultation: the two hexagrams and the list of moving lines, and on
 * request the same result aloud. It only reads the Consultation, so the casting and all three
 * computations must have run before. ShowTechnicalSummary redraws the table of tosses on a cleared
 * screen and then calls ShowHexagrams with speech, while the main loop calls it without.
 */
#include "app/display.h"

#include <string>

#include "app/casting.h"
#include "app/consultation.h"
#include "app/tables.h"
#include "console/console.h"
#include "speech/prompts.h"
#include "speech/speak_text.h"

namespace app {

namespace {

// A pause that a waiting key skips.
void Pause(int ms) {
  if (!con::SpeechCut()) con::Delay(static_cast<uint16_t>(ms));
}

// Writes from the current cursor row downwards and takes three rows, so the caller positions it
// first: rows 13 to 15 for the diagnostic, 17 to 19 for the prognostic.
void HexagramRows(const char* label, int number, int lower, int upper) {
  con::TextBackground(kTitle);
  Write(std::string(label) + std::to_string(number));
  con::TextBackground(kPlain);
  Write(" - ");
  con::TextBackground(kAsk);
  Write(kHexagramNames[number]);
  con::TextBackground(kPlain);
  WriteLn();
  WriteLn(std::string("    Abaixo:  ") + kTrigramNames[lower]);
  WriteLn(std::string("    Acima :  ") + kTrigramNames[upper]);
}

// Prompt names are built from the numbers, so hexagram 12 plays ICHEX12 and trigram 3 plays
// ICPER3.
void SpeakHexagram(const char* which, int number, int lower, int upper) {
  spc::PlayPrompt(which);
  spc::PlayPrompt("ICHEXAG");
  SpeakNumber(number);
  Pause(800);
  spc::PlayPrompt("ICHEX" + std::to_string(number));
  spc::PlayPrompt("ICFORM");
  spc::PlayPrompt("ICABAIXO");
  spc::PlayPrompt("ICPER" + std::to_string(lower));
  spc::PlayPrompt("ICACIMA");
  spc::PlayPrompt("ICPER" + std::to_string(upper));
  Pause(1000);
}

void SpeakLineKinds(const int* values) {
  for (int i = 1; i <= 6; ++i) {
    spc::PlayPrompt((values[i] == 6 || values[i] == 8) ? "ICYIN" : "ICYANG");
    Pause(1000);
  }
}

}  // namespace

void SpeakNumber(int n) { spc::SpeakText(std::to_string(n)); }

void ShowHexagrams(bool speak) {
  const Consultation& c = ApplicationState().c;
  DiscardKeys();
  con::GotoXY(1, 13);
  HexagramRows("Hexagrama diagn\xF3stico: ", c.diagnostic, c.diagnosticLower, c.diagnosticUpper);
  con::GotoXY(54, 4);
  con::TextBackground(kTitle);
  WriteLn("Linhas m\xF3veis:");
  con::TextBackground(kPlain);
  // The narrow window keeps the list in the columns to the right of the line drawings, since each
  // WriteLn returns to the window's left edge.
  con::SetWindow(58, 5, 80, 21);
  if (c.movingCase == AllMoving) {
    WriteLn("Todas: caso especial");
    WriteLn("   (hexagrama em movimento)");
  } else if (c.movingCase == NoneMoving) {
    WriteLn("Nenhuma");
  } else {
    for (int i = 1; i <= 6; ++i)
      if (c.lines[i] == 6 || c.lines[i] == 9)
        WriteLn(std::to_string(c.lines[i]) + " na " + kPositionWords[i] + " posicao");
  }
  // The full window must be back before the next GotoXY, whose row 17 is meant on the whole
  // screen.
  con::SetWindow(1, 1, 80, 25);
  con::GotoXY(1, 17);
  HexagramRows("Hexagrama progn\xF3stico: ", c.prognostic, c.prognosticLower, c.prognosticUpper);
  con::GotoXY(1, 24);
  con::ClrEol();
  if (!speak) return;

  con::Delay(1000);
  // Keys pressed during the delay are dropped, because a waiting key would make the pauses below
  // be skipped.
  DiscardKeys();
  spc::PlayPrompt("ICJOGADA");
  for (int i = 1; i <= 6; ++i) {
    Pause(300);
    SpeakNumber(c.lines[i]);
  }
  spc::PlayPrompt("ICTLIN");
  Pause(1000);
  SpeakHexagram("ICDIAG", c.diagnostic, c.diagnosticLower, c.diagnosticUpper);
  SpeakLineKinds(c.lines);
  SpeakHexagram("ICPROG", c.prognostic, c.prognosticLower, c.prognosticUpper);
  SpeakLineKinds(c.changedLines);
  spc::PlayPrompt("ICLINMOV");
  if (c.movingCase == AllMoving) {
    spc::PlayPrompt("ICTODAS");
  } else if (c.movingCase == NoneMoving) {
    spc::PlayPrompt("ICNENHUM");
  } else {
    for (int i = 1; i <= 6; ++i) {
      // Lines of 7 and 8 do not move and are passed over.
      if (c.lines[i] != 6 && c.lines[i] != 9) continue;
      Pause(500);
      spc::PlayPrompt(kPositionPrompts[i]);
    }
  }
  Pause(1000);
}

void ShowTechnicalSummary() {
  const Consultation& c = ApplicationState().c;
  ShowTitle();
  for (int i = 1; i <= 6; ++i) {
    con::GotoXY(1, 11 - i);
    std::string row = "Linha " + std::to_string(i) + "  ";
    for (int k = 3 * i - 2; k <= 3 * i; ++k) row += std::to_string(c.coins[k]) + " ";
    row += "= " + std::to_string(c.lines[i]) + "   " + LinePicture(c.lines[i]);
    if (c.lines[i] == 6 || c.lines[i] == 9) row += " => ";
    Write(row);
    con::GotoXY(33, 11 - i);
    Write(std::string(" ") + LinePicture(c.changedLines[i]));
  }
  ShowHexagrams(true);
}

}  // namespace app
