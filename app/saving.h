// Menu key G: the whole consultation, commented, saved to a text file (new, appended or replaced).
#pragma once

namespace app {

void SaveConsultation();
bool OpenSaveFile();
bool WriteSummary();

}  // namespace app
