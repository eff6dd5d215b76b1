#include "platform/core/report.h"

#include <cerrno>
#include <cstdio>

#include "platform/core/platform.h"
#include "platform/core/utf8.h"

namespace plat {

void ReportOnStandardError(const std::string& text) {
  std::string line = Cp1252ToEncoding(text, LocaleEncoding()) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

std::string SystemErrorText(int error) {
  switch (error) {
    case ENOENT: return "o arquivo ou a pasta n\xE3o existe";
    case EACCES: case EPERM: return "sem permiss\xE3o";
    case EISDIR: return "\xE9 uma pasta";
    case ENOTDIR: return "uma parte do caminho n\xE3o \xE9 uma pasta";
    case ELOOP: return "\xE9 um link simb\xF3lico";
    case ENOSPC: return "o disco est\xE1 cheio";
    case EDQUOT: return "a cota do disco acabou";
    case EROFS: return "o disco s\xF3 pode ser lido";
    case EEXIST: return "j\xE1 existe";
    case ENAMETOOLONG: return "o nome \xE9 longo demais";
    case EMFILE: case ENFILE: return "arquivos abertos demais";
    case EIO: return "erro de leitura ou grava\xE7\xE3o no disco";
    case ENOTTY: return "n\xE3o \xE9 um terminal";
    case EBUSY: return "ocupado";
    case ENOMEM: return "falta mem\xF3ria";
    default: return "erro " + std::to_string(error) + " do sistema";
  }
}

}  // namespace plat
