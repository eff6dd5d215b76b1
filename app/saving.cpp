#include "app/saving.h"

#include <exception>

#include <string>

#include "app/casting.h"
#include "app/consultation.h"
#include "app/hexagram_text.h"
#include "app/tables.h"
#include "console/console.h"
#include "console/key_codes.h"
#include "console/registry.h"
#include "editor/line_editor.h"
#include "platform/os/files.h"
#include "platform/core/platform.h"
#include "platform/core/utf8.h"
#include "platform/os/user_files.h"
#include "speech/prompts.h"

namespace app {

namespace {

const char* const kWeekdayNames[7] = {"Domingo", "Segunda", "Terca", "Quarta",
                                      "Quinta",  "Sexta",   "Sabado"};

void DiskError() {
  WriteLn("Erro de escrita no disco. Grava\xE7\xE3o cancelada");
  spc::PlayPrompt("ICERRDSK");
  ApplicationState().outputFile.Abandon();
}

void GiveUp(const char* text) {
  Write(text);
  spc::PlayPrompt("ICDESIS");
}

}  // namespace

void ExistingTextFormat(const std::string& programPath, bool& utf8, bool& crLf) {
  utf8 = true;
  crLf = false;
  plat::File f;
  if (!f.Open(programPath, plat::File::ForRead)) return;
  std::string carry;  // the start of a character cut at the end of the last chunk
  bool sawLineEnd = false;
  char buf[65536];
  size_t n;
  while ((n = f.Read(buf, sizeof buf)) > 0) {
    std::string chunk = carry + std::string(buf, n);
    if (!sawLineEnd) {
      size_t lf = chunk.find('\n');
      if (lf != std::string::npos) {
        sawLineEnd = true;
        crLf = lf > 0 && chunk[lf - 1] == '\r';
      }
    }
    // Up to three bytes at the end may be a character the next chunk completes.
    size_t keep = 0;
    for (size_t back = 1; back <= 3 && back <= chunk.size(); ++back) {
      uint8_t b = static_cast<uint8_t>(chunk[chunk.size() - back]);
      if ((b & 0xC0) == 0xC0) {
        size_t need = (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : 4;
        if (need > back) keep = back;
        break;
      }
      if ((b & 0xC0) != 0x80) break;
    }
    carry = chunk.substr(chunk.size() - keep);
    if (!plat::IsValidUtf8(std::string_view(chunk).substr(0, chunk.size() - keep))) {
      utf8 = false;
      if (sawLineEnd) return;
    }
  }
  if (!carry.empty()) utf8 = false;
}

bool OpenSaveFile() {
  OutputFile& out = ApplicationState().outputFile;
  con::GotoXY(1, 21);
  con::TextBackground(kFileName);
  Write("Qual o nome do arquivo a gravar: ");
  spc::PlayPrompt("ICNOMARQ");
  con::TextBackground(kPlain);
  std::string name;
  ed::EditLine(name);
  if (name.empty()) {
    GiveUp("Desistiu...");
    return false;
  }
  // The name is the user's: it never reaches the program's own data (see UserFilePath).
  const std::string path = plat::UserFilePath(name);
  if (path.empty()) {
    DiskError();
    return false;
  }
  bool opened;
  // Whether the file exists is asked of the file system: a file that cannot be read still
  // exists, and is never emptied without the question. A new file is created as new only, so
  // one that appears meanwhile is not emptied either.
  if (!plat::PathExists(path)) {
    opened = out.Open(path, plat::File::ForNewFile);
  } else {
    for (;;) {
      Write("Arquivo j\xE1 existia: A-acrescenta, R-remove, ESC desiste? ");
      spc::PlayPrompt("ICJAEXIS");
      uint8_t key = con::ReadKey();
      con::ConsoleWriteChar(key);
      WriteLn();
      uint8_t upper = (key >= 'a' && key <= 'z') ? static_cast<uint8_t>(key - 32) : key;
      if (upper == 'A') {
        bool utf8, crLf;
        ExistingTextFormat(path, utf8, crLf);
        opened = out.Open(path, plat::File::ForAppend);
        out.utf8 = utf8;
        out.crLf = crLf;
        break;
      }
      if (upper == 'R') {
        opened = out.Open(path, plat::File::ForReplace);
        break;
      }
      if (key == keys::Extended) con::ReadKey();
      if (key == keys::Esc || key == keys::Extended) {
        GiveUp("  Desistiu...");
        return false;
      }
    }
  }
  if (!opened) {
    DiskError();
    return false;
  }
  out.WriteLine("HEXAFALA - Projeto ARAUTO - v.1.2");
  if (out.failed) {
    DiskError();
    return false;
  }
  int year, month, day, dayOfWeek;
  con::GetDate(year, month, day, dayOfWeek);
  out.WriteLine("Consulta realizada em " + std::to_string(day) + "/" + std::to_string(month) + "/" +
                std::to_string(year) + " (" + kWeekdayNames[((dayOfWeek % 7) + 7) % 7] + ")");
  out.WriteLine("");
  out.WriteLine(ApplicationState().c.question);
  out.WriteLine("");
  return true;
}

bool WriteSummary() {
  const Consultation& c = ApplicationState().c;
  OutputFile& out = ApplicationState().outputFile;
  out.WriteLine("*RESUMO");
  out.WriteLine("");
  for (int i = 1; i <= 6; ++i) {
    std::string row = "Linha " + std::to_string(i) + "  ";
    for (int k = 3 * i - 2; k <= 3 * i; ++k) row += std::to_string(c.coins[k]) + " ";
    row += "= " + std::to_string(c.lines[i]) + "   " + LinePicture(c.lines[i]);
    // 6 and 9 are the moving lines, so only they get the arrow to the changed line; the others get
    // four spaces, which keeps the last column aligned.
    row += (c.lines[i] == 6 || c.lines[i] == 9) ? " => " : "    ";
    row += LinePicture(c.changedLines[i]);
    out.WriteLine(row);
  }
  out.WriteLine("");
  // n must be 1 to 64 and both trigram indexes 0 to 7, for the tables are read without a check.
  auto hexagram = [&](const char* label, int n, int lower, int upper) {
    out.WriteLine(std::string(label) + std::to_string(n) + " - " + kHexagramNames[n]);
    out.WriteLine(std::string("    Abaixo:  ") + kTrigramNames[lower]);
    out.WriteLine(std::string("    Acima :  ") + kTrigramNames[upper]);
  };
  hexagram("Hexagrama diagn\xF3stico: ", c.diagnostic, c.diagnosticLower, c.diagnosticUpper);
  out.WriteLine("");
  out.WriteLine("Linhas m\xF3veis:");
  if (c.movingCase == AllMoving) {
    out.WriteLine("Todas: caso especial (hexagrama em movimento)");
  } else if (c.movingCase == NoneMoving) {
    out.WriteLine("Nenhuma");
  } else {
    for (int i = 1; i <= 6; ++i)
      if (c.lines[i] == 6 || c.lines[i] == 9)
        out.WriteLine(std::to_string(c.lines[i]) + " na " + kPositionWords[i] + " posi\xE7\xE3o");
  }
  out.WriteLine("");
  hexagram("Hexagrama progn\xF3stico: ", c.prognostic, c.prognosticLower, c.prognosticUpper);
  out.WriteLine("");
  return true;
}

void SaveConsultation() {
  OutputFile& out = ApplicationState().outputFile;
  // The program ended meanwhile (a signal, the window closed): the file goes back as it was.
  struct AbandonOnExit {
    OutputFile& out;
    ~AbandonOnExit() {
      if (std::uncaught_exceptions() > 0) out.Abandon();
    }
  } abandonOnExit{out};
  if (OpenSaveFile()) {
    // Every failed write ends the save with the disk error, and the file goes back to what it
    // was; a text that cannot be read ends it too, and what was written stays.
    WriteSummary();
    if (out.failed) return DiskError();
    if (WriteDiagnosticText(true)) {
      if (out.failed) return DiskError();
      if (WriteMovingLinesText()) {
        if (out.failed) return DiskError();
        if (WritePrognosticText(true, false)) {
          out.Close();
          if (out.failed) return DiskError();
          WriteLn("OK " + plat::FullPath(out.path));
          spc::PlayPrompt("ICOK");
        }
      }
    }
  }
  out.Close();
}

}  // namespace app
