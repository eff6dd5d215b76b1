// The result of a consultation on the screen, and the spoken technical summary.
#pragma once

namespace app {

void ShowHexagrams(bool speak);
void ShowTechnicalSummary();
void SpeakNumber(int n);

}  // namespace app
