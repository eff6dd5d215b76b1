// The consultation: its state, the start-up, the loop with its options menu, and the closing.
#pragma once

#include <cstdint>
#include <random>
#include <string>

#include "platform/core/platform.h"
#include "platform/os/files.h"

namespace app {

enum MovingCase : uint8_t { SomeMoving = 0, AllMoving = 1, NoneMoving = 2 };

// The consultation in progress; arrays are 1-based as the screen and the files count them.
struct Consultation {
  std::string question;
  int coinCount = 0;
  int coins[19] = {};
  int lines[7] = {};
  int changedLines[7] = {};
  std::string diagnosticLowerPattern, diagnosticUpperPattern;
  std::string prognosticLowerPattern, prognosticUpperPattern;
  int diagnosticLower = 0, diagnosticUpper = 0, prognosticLower = 0, prognosticUpper = 0;
  int prognostic = 1;
  int diagnostic = 1;
  MovingCase movingCase = NoneMoving;
};

// The application's single output text file, with a note of any write that failed.
// The saved consultation. New files are UTF-8 with LF line ends, as the user's other text files
// are; text appended to an existing file takes that file's encoding and line ends (see
// FollowExistingFile), so that a file written by an older version stays one encoding.
struct OutputFile {
  plat::File file;
  bool failed = false;
  std::string path;  // as last given to Open
  bool utf8 = true;        // false: Windows-1252, as the text is inside the program
  bool crLf = false;       // CR LF line ends; false: LF
  bool Open(const std::string& name, plat::File::Mode mode) {
    failed = false;
    path = name;
    utf8 = true;
    crLf = false;
    return file.Open(name, mode);
  }
  // Writes the text (Windows-1252) and a line end.
  void WriteLine(const std::string& text) {
    std::string out = utf8 ? plat::Cp1252ToUtf8(text) : text;
    out += crLf ? "\r\n" : "\n";
    if (!file.IsOpen() || !file.Write(out)) failed = true;
  }
  void Close() {
    if (file.IsOpen() && !file.Close()) failed = true;
  }
  // A save that failed: the file goes back to what it was before (see plat::File::Abandon).
  void Abandon() {
    if (file.IsOpen()) file.Abandon();
  }
};

// How an existing text file is written: UTF-8 unless some of it is not valid UTF-8 (then
// Windows-1252), and CR LF line ends when its first line ends so. A file that cannot be read,
// or is empty, is taken as a new one: UTF-8 with LF.
void ExistingTextFormat(const std::string& programPath, bool& utf8, bool& crLf);

struct Application {
  Consultation c;
  std::string promptFolder;
  std::string textFolder;
  bool newConsultation = false;
  OutputFile outputFile;
  std::mt19937 random{0};
};

Application& ApplicationState();
void InitApplication();
// This layer's modules back to their start state: the consultation, the explanations, the
// reader and the hexagram file.
void InitLayer();
// The whole program back to its start state, in one call: each layer's InitLayer, from the
// bottom up (platform, console, engines, speech, editor, this one). The programs' start and
// every test start from here; the front end must be started.
void InitProgram();
// The folder of the program's prompts: HEXAFALA/DIRHEXAFALA, or its default.
std::string PromptFolderSetting();

// Background colours of the screens.
constexpr uint8_t kPlain = 0, kTitle = 1, kAsk = 4, kFileName = 5;

// Console helpers: text without and with a line end (CR LF).
void Write(const std::string& text);
void WriteLn(const std::string& text = std::string());
void ClearRows(int first, int last);
// Discards every key waiting in the queue.
void DiscardKeys();

void ShowTitle();
void StartApplication();
[[noreturn]] void RunConsultations();
void OptionsMenu();
void ShowHelp();
[[noreturn]] void FinishApplication();

}  // namespace app
