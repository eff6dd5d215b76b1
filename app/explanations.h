// The menu keys D, L and P: the judgement, image and moving-line texts on the screen and read
// aloud, and the full commentary offered in the reader program.
#pragma once

#include <string>

namespace app {

// Back to the start state: no spoken file open, no abort asked for.
void InitExplanations();

void ExplainDiagnostic();
void ExplainMovingLines();
void ExplainPrognostic();
void ShowJudgementAndImage(int n, const std::string& label);
void ShowMovingLine(char k);
void SpeakExplanationFile();
void SpeakWithPauses(const std::string& text);
// Asks whether the user wants the explanations and, on yes, shows what the writer puts in the
// reader's file in the reader program.
void OfferExplanations(bool (*writer)());
void LaunchReader(const std::string& fileName);
int RunProgram(const std::string& program, const std::string& folder,
               const std::string& parameters);
void WaitForReturn();

// The temporary file of the spoken text and of the reader.
constexpr const char* kTempFile = "$.$$$";

}  // namespace app
