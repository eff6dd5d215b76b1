// Messages for whoever started the program: standard error.
#pragma once

#include <string>

namespace plat {

// Writes the text (Windows-1252) and a line end on standard error, in the locale's encoding.
void ReportOnStandardError(const std::string& text);

// What a system error number means, in Portuguese (Windows-1252).
std::string SystemErrorText(int error);

}  // namespace plat
