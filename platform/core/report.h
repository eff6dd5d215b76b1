// Messages for whoever started the program: standard error.
#pragma once

#include <string>

namespace plat {

// Writes the text (Windows-1252) and a line end on standard error, in UTF-8.
void ReportOnStandardError(const std::string& text);

}  // namespace plat
