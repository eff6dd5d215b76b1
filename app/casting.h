// Asking the question and casting the six lines by coin tosses; the hexagrams they make.
#pragma once

#include <string>

namespace app {

void AskQuestion();
void CastLines();
// One coin: 2 (heads) or 3 (tails), decided by the moment of the key press. Esc ends the program.
int TossCoin();
void ComputeDiagnostic();
void ComputeMovingLines();
void ComputePrognostic();

// "C" for a whole line (7, 9), "Q" for a broken one (6, 8).
char LineLetter(int value);
// The 8-character picture of a line.
const char* LinePicture(int value);

}  // namespace app
