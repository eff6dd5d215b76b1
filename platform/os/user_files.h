// Where the program's own and the user's files go on Linux, and files opened for writing by a
// Linux path given on the command line.
#pragma once

#include <cstdio>
#include <string>

namespace plat {

// Opens a Linux path (UTF-8) for writing as fopen(path, "wb") would, but never through a symbolic
// link planted at the name, and only a regular file (created with mode 0666 less the umask when
// missing, emptied otherwise). Null on failure, with the reason in why when given.
std::FILE* CreateForWriting(const std::string& linuxPath, std::string* why = nullptr);

// Reads a whole regular file named by a Linux path (UTF-8): false, with the reason in why, when
// it cannot be opened, is not a regular file (a folder, a device such as /dev/zero, a pipe) or
// holds more than max bytes.
bool ReadWholeFile(const std::string& linuxPath, size_t max, std::string& out, std::string& why);

// Something is at the program path: a file, a folder, a device or a symbolic link (even one that
// points nowhere). Decided from the file system, not from whether the file can be read.
bool PathExists(const std::string& programPath);

// The user's private folder for the program's temporary files, as a program path: the runtime
// folder $XDG_RUNTIME_DIR when it is an absolute path to a folder of the user's own that nobody
// else may enter; otherwise "hexafala" in the cache folder ($XDG_CACHE_HOME when absolute, else
// ~/.cache), made with mode 0700 when missing, and used only when it is a real folder (not a
// link) of the user's own that nobody else may enter. Empty when there is no such folder.
std::string PrivateFolder();

// Removes a regular file of the user's own at the program path (a file left behind by a run that
// was cut short); a symbolic link or anything else is left where it is. True when something was
// removed.
bool RemoveLeftoverFile(const std::string& programPath);

// The user's documents folder (Linux path): what "xdg-user-dir DOCUMENTS" answers when that is a
// folder, else the home folder.
std::string DocumentsFolder();

// A file name the user typed, as a program path naming the user's own file:
// - a bare name (no folder, no drive) goes to the current folder when the user may write there,
//   else to the documents folder;
// - a drive letter ("C:\cartas\a.txt", "C:a.txt") or a leading backslash ("\cartas\a.txt") is
//   taken from the home folder: ~/cartas/a.txt, ~/a.txt;
// - anything else ("cartas/a.txt", "/tmp/a.txt") is a Linux path, relative to the current folder
//   when it does not start with "/".
// Empty when the name would land inside the program's data root, which is never the user's.
std::string UserFilePath(const std::string& typed);

// The whole Linux path (from "/") of a program path, as a program path for the screen.
std::string FullPath(const std::string& programPath);

}  // namespace plat
