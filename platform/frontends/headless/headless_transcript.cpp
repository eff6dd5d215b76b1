// The headless front end's transcript: one line per event ("<ms> <what>").
#include "platform/frontends/headless/headless_parts.h"
#include "platform/os/user_files.h"

namespace plat::headless {

Transcript::~Transcript() {
  if (file) std::fclose(file);
}

bool Transcript::Open(const std::string& path, std::string& error) {
  if (path.empty()) return true;
  file = CreateForWriting(path);  // never through a symbolic link planted at the name
  if (!file) {
    error = "n\xE3o foi poss\xEDvel escrever a transcri\xE7\xE3o " + Utf8ToCp1252(path);
    return false;
  }
  return true;
}

void Transcript::Log(const std::string& line) {
  if (record) lines.push_back(line);
  if (file) {
    std::fputs(line.c_str(), file);
    std::fputc('\n', file);
  }
}

void Transcript::Flush() {
  if (file) std::fflush(file);
}

}  // namespace plat::headless
