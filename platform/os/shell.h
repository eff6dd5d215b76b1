// The shell's "open" operation: start a program with its parameters in a working folder, or open
// a document, a folder or a web link with the desktop's opener (xdg-open).
//
// Programs are always started directly, with an argument vector: nothing here ever goes through a
// command interpreter, so no text from the user or the configuration can become a shell command.
//
// What ShellOpen(file, parameters, folder) starts
// ------------------------------------------------
// - A web link (a scheme of letters followed by "://", "mailto:", or a text beginning with "www."
//   in any case) is handed to the opener; "www." links get "http://" in front.
// - Otherwise file is a program path (Windows-1252: drive letters and a leading "\" are relative
//   to the data root, "/..." is a Linux path, backslashes and slashes both separate folders,
//   letter case is forgiven; see MapPath). A relative file is looked for in the working folder
//   first, then as written (relative to the current folder); a bare name (no folder in it) is
//   then looked for on $PATH too.
// - A regular file that may be executed is started as a program: its arguments are the
//   parameters, split by the rule below, in the working folder. Any other existing file, or a
//   folder, is a document: it is handed to the opener as its one argument (the parameters are
//   not used, as for a document on Windows).
//
// Parameters are split into arguments like this:
// - blanks and tabs outside double quotes separate arguments;
// - a double quote starts or ends a quoted part, in which blanks and tabs are kept; the quote
//   itself is not kept ("" is an empty argument; a"b c"d is the one argument ab cd);
// - a backslash directly before a double quote makes that quote an ordinary character (\" is ");
//   every other backslash is an ordinary character (C:\docs\a.txt stays as it is).
//
// Results, as the callers know them from the "open" operation: above 32 on success; otherwise
// 0 (out of resources), 2 (file not found), 3 (path not found: the working folder or the file's
// folder does not exist), 5 (access denied), 11 (not a program the system can run) or 31
// (nothing to open it with: no desktop opener).
#pragma once

#include <string>
#include <vector>

namespace plat {

constexpr int kShellOpened = 42;
constexpr int SE_ERR_OOM = 0;
constexpr int SE_ERR_FNF = 2;
constexpr int SE_ERR_PNF = 3;
constexpr int SE_ERR_ACCESSDENIED = 5;
constexpr int SE_ERR_BADFORMAT = 11;
constexpr int SE_ERR_NOASSOC = 31;

// A process about to be started, fully resolved.
struct ShellLaunch {
  std::string program;            // the executable (Linux path, UTF-8)
  std::vector<std::string> args;  // the argument vector; args[0] is the program
  std::string folder;             // the working folder (Linux path, UTF-8)
  bool document = false;          // the program is the desktop opener, opening args[1]
};

// Starts a launch and returns a result code (above 32 on success).
using ShellStarter = int (*)(const ShellLaunch& launch);

struct ShellSetup {
  ShellStarter starter = nullptr;  // null: the front end's own, else StartProcess
  std::string opener;              // the desktop opener; empty: "xdg-open" found on $PATH
  // The program the last ShellOpen started itself (not a document handed to the opener):
  // a descriptor that becomes readable when it ends (-1: none), or, for a starter that only
  // pretends, the tick count at which it seems to end.
  int watchFd = -1;
  bool pretending = false;
  uint32_t pretendEndMs = 0;
};

ShellSetup& ShellSetupState();
// Back to the start state: real processes, xdg-open.
void InitShell();
// Installs a starter in place of real processes (tests see exactly what would be started);
// null puts back the front end's own way (a scripted headless run only notes the start in its
// transcript), else StartProcess.
void SetShellStarter(ShellStarter starter);
// Names the desktop opener (a Linux path or a name looked up on $PATH); empty: xdg-open.
void SetDesktopOpener(const std::string& opener);

// The "open" operation. file, parameters and folder are Windows-1252 program text; an empty
// folder is the current folder.
int ShellOpen(const std::string& file, const std::string& parameters, const std::string& folder);

// Starts the program for real, detached from this process (it goes on when the program ends),
// with standard input from /dev/null and none of this program's other open files, and reports
// whether it could be executed. A started program (not the opener of a document) is watched
// until it ends (StartedProgramRunning).
int StartProcess(const ShellLaunch& launch);

// True while the program the last ShellOpen started itself is running. A document handed to the
// desktop opener is not watched: the opener passes it on to another process and ends.
bool StartedProgramRunning();
// For a starter that only pretends (tests, scripted runs): the program it "started" seems to run
// for ms milliseconds.
void PretendProgramRuns(uint32_t ms);

// The parameters split into arguments by the rule above (Windows-1252 in, Windows-1252 out).
std::vector<std::string> SplitParameters(const std::string& parameters);
// One argument written so that SplitParameters gives it back unchanged.
std::string QuoteParameter(const std::string& argument);

// The text is a web link that ShellOpen hands to the desktop opener: a scheme of letters
// followed by "://", "mailto:", or "www." at the start, in any case.
bool IsWebLink(const std::string& text);

// The process's current folder as a program path (Windows-1252), "." when it cannot be read.
std::string CurrentFolder();

// Looks a bare program name up on $PATH: the first executable regular file; empty when none.
std::string FindOnPath(const std::string& name);

}  // namespace plat
