#include "speech/voice_failure.h"

#include "platform/os/files.h"
#include "platform/core/platform.h"
#include "console/config.h"
#include "speech/diphone.h"

namespace spc {

namespace {

// The Linux path of a program path, as text for the message.
std::string Shown(const std::string& programPath) {
  return plat::ProgramPath(plat::MapPath(programPath));
}

// An empty folder stays empty, so a name joined to it does not turn into a path from the root.
std::string WithBackslash(std::string folder) {
  if (!folder.empty() && folder.back() != '\\') folder += '\\';
  return folder;
}

// "" when the file can be read and is not too large; otherwise what is wrong with it.
std::string FileProblem(const std::string& programPath) {
  // Existence is tested before opening, so that a missing file and an unreadable one get different
  // words.
  if (!plat::FileExists(programPath)) return "n\xE3o existe";
  plat::File f;
  if (!f.Open(programPath, plat::File::ForRead)) return "n\xE3o pode ser lido";
  if (f.Size() > plat::kMaxWholeText) return "grande demais";
  return "";
}

}  // namespace

std::vector<std::string> DescribeVoiceFailure(int result) {
  std::vector<std::string> out;
  out.push_back("Erro de inicializa\xE7\xE3o " + std::to_string(result) +
                ": a voz embutida n\xE3o pode come\xE7""ar.");
  const std::string root = plat::ProgramPath(plat::DataRoot());
  if (!plat::FolderExists(root)) {
    out.push_back("Falta a pasta de dados do programa: " + root +
                  " (outra pode ser indicada em HEXAFALA_DATA).");
  }
  const std::string configFile = con::FindConfigFolder() + "\\Arauto.ini";
  const std::string shipped = plat::WindowsFolder() + "\\Arauto.ini";
  std::string looked = "procurado em " + Shown(configFile);
  if (Shown(configFile) != Shown(shipped)) looked += " e em " + Shown(shipped);
  if (!plat::FileExists(configFile) && !plat::FileExists(shipped))
    out.push_back("Falta o arquivo de configura\xE7\xE3o Arauto.ini (" + looked + ").");

  const std::string letters = con::ReadConfigDirect("TRADUTOR", "dirLetras", "", 80);
  const std::string diphones =
      con::ReadConfigDirect("TRADUTOR", "DIRDIFONES", "c:\\winara\\som\\difones", 80);
  if (letters.empty()) {
    out.push_back("Falta a chave dirLetras da se\xE7\xE3o TRADUTOR no Arauto.ini (" + looked + ").");
  } else if (!plat::FolderExists(letters)) {
    out.push_back("Falta a pasta dos sons das letras (dirLetras): " + Shown(letters) + ".");
  }
  if (!diphones.empty() && !plat::FolderExists(diphones)) {
    out.push_back("Falta a pasta dos difones (DIRDIFONES): " + Shown(diphones) + ".");
  } else if (!diphones.empty()) {
    const std::string base = WithBackslash(diphones);
    for (const std::string& name :
         {DiphoneSynthState().databaseName + ".IND", DiphoneSynthState().databaseName + ".DIF",
          std::string("regras.rgr"), std::string("portug.exc")}) {
      std::string problem = FileProblem(base + name);
      if (!problem.empty()) out.push_back("O arquivo " + Shown(base + name) + " " + problem + ".");
    }
  }
  if (out.size() == 1) out.push_back("O banco de dados de voz " + Shown(WithBackslash(diphones)) +
                                     DiphoneSynthState().databaseName + " est\xE1 danificado.");
  return out;
}

}  // namespace spc
