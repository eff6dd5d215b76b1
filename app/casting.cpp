#include "app/casting.h"

#include "app/consultation.h"
#include "app/tables.h"
#include "console/console.h"
#include "console/key_codes.h"
#include "editor/line_editor.h"
#include "speech/prompts.h"
#include "speech/speech.h"
#include "platform/core/platform.h"

namespace app {

char LineLetter(int value) { return (value == 7 || value == 9) ? 'C' : 'Q'; }

const char* LinePicture(int value) {
  return (value == 7 || value == 9) ? "--------" : "---  ---";
}

void AskQuestion() {
  Consultation& c = ApplicationState().c;
  con::GotoXY(1, 23);
  con::TextBackground(kAsk);
  WriteLn("Mergulhe nas suas d\xFAvidas e tecle Enter:");
  spc::PlayPrompt("ICFORMU");
  con::TextBackground(kPlain);
  ed::EditLine(c.question);
  con::TextBackground(kAsk);
  con::GotoXY(1, 3);
  WriteLn(c.question);
  con::TextBackground(kPlain);
  ClearRows(23, 24);
}

int TossCoin() {
  Consultation& c = ApplicationState().c;
  // The coin turns over every millisecond until the key comes: the instant of the key press
  // decides the face. The key is waited for, not polled for. On the virtual clock of a scripted
  // run the instant is the same in every run; a run given a seed repeats itself however fast its
  // keys are typed, so there the seed alone decides.
  int state = static_cast<int>(ApplicationState().random() & 1u);
  uint32_t thrown = plat::TickCount();
  uint8_t key = con::ReadKey();
  if (!plat::SeededRun()) state ^= static_cast<int>((plat::TickCount() - thrown) & 1u);
  if (key == keys::Esc) {
    spc::PlayPrompt("ICFINAL");
    con::Delay(2000);
    spc::EndSpeech();
    con::CloseConsole();
  }
  int value = state == 1 ? 3 : 2;
  c.coinCount += 1;
  c.coins[c.coinCount] = value;
  Write(std::to_string(value) + " ");
  spc::PlayPrompt(value == 2 ? "iccara" : "iccoroa");
  return value;
}

void CastLines() {
  Consultation& c = ApplicationState().c;
  con::GotoXY(1, 24);
  con::TextBackground(kAsk);
  WriteLn("Aperte uma tecla para jogar uma moeda");
  spc::PlayPrompt("ICMOEDA");
  con::TextBackground(kPlain);
  c.coinCount = 0;
  for (int i = 1; i <= 6; ++i) {
    con::GotoXY(1, 11 - i);
    Write("Linha " + std::to_string(i) + "  ");
    // Three coins of 2 or 3 give a sum from 6 to 9, for example 3 + 2 + 3 = 8.
    int sum = TossCoin();
    sum += TossCoin();
    sum += TossCoin();
    c.lines[i] = sum;
    std::string row = "= " + std::to_string(sum) + "   " + LinePicture(sum);
    if (sum == 6 || sum == 9) row += " => ";
    Write(row);
    spc::PlayPrompt((sum == 6 || sum == 8) ? "ICYIN" : "ICYANG");
  }
}

namespace {

void Trigrams(const int* values, std::string& lowerPattern, std::string& upperPattern, int& lower,
              int& upper, int& hexagram) {
  lowerPattern = {LineLetter(values[1]), LineLetter(values[2]), LineLetter(values[3])};
  upperPattern = {LineLetter(values[4]), LineLetter(values[5]), LineLetter(values[6])};
  lower = FindTrigram(lowerPattern.c_str());
  upper = FindTrigram(upperPattern.c_str());
  // The lower trigram picks the row of eight and the upper one the column: lower 2 and upper 5
  // read entry 21.
  hexagram = kHexagramTable[lower * 8 + upper];
}

}  // namespace

void ComputeDiagnostic() {
  Consultation& c = ApplicationState().c;
  Trigrams(c.lines, c.diagnosticLowerPattern, c.diagnosticUpperPattern, c.diagnosticLower,
           c.diagnosticUpper, c.diagnostic);
}

void ComputeMovingLines() {
  Consultation& c = ApplicationState().c;
  c.movingCase = NoneMoving;
  for (int i = 1; i <= 6; ++i) {
    c.changedLines[i] = c.lines[i];
    // A moving line turns into its opposite kind: 6 (broken) becomes 7 (whole) and 9 becomes 8.
    // Lines of 7 and 8 keep the copied value.
    if (c.lines[i] == 6) {
      c.changedLines[i] = 7;
      c.movingCase = SomeMoving;
    } else if (c.lines[i] == 9) {
      c.changedLines[i] = 8;
      c.movingCase = SomeMoving;
    }
    con::GotoXY(33, 11 - i);
    Write(std::string(" ") + LinePicture(c.changedLines[i]));
  }
  // AllMoving needs six equal values; a mix such as 6, 9, 6, 9, 6, 9 stays SomeMoving.
  bool allSix = true, allNine = true;
  for (int i = 1; i <= 6; ++i) {
    allSix &= c.lines[i] == 6;
    allNine &= c.lines[i] == 9;
  }
  if (allSix || allNine) c.movingCase = AllMoving;
}

void ComputePrognostic() {
  Consultation& c = ApplicationState().c;
  Trigrams(c.changedLines, c.prognosticLowerPattern, c.prognosticUpperPattern, c.prognosticLower,
           c.prognosticUpper, c.prognostic);
}

}  // namespace app
