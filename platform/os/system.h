// Internal to the platform layer (and its tests): the pieces of the Linux system services that
// are worth reaching on their own. The services themselves are declared in platform.h and
// files.h; see registry.cpp for the registry override file format.
//
// What is remembered between lookups (all on the program's thread; InitFileLookups forgets it):
// - the data root and the application-data folder, for as long as the environment variables they
//   come from keep their values (a test that changes HEXAFALA_DATA or XDG_CONFIG_HOME is seen at
//   once); the executable's path for the whole run;
// - folder listings for matching names without regard to case. A folder under the data root is
//   taken as the installation left it (read-only in practice) and is listed once per run; a
//   folder anywhere else (the user's folders, where answers are saved) is checked with one stat
//   at each use and listed again when it has changed;
// - profile (INI) files, parsed whole and checked with one stat at each read: another size,
//   time stamp or file (inode) parses the file again.
// A folder or file is only remembered when its modification time is older than kSettledNs when
// it is read: a change made within the same clock tick as the read could otherwise keep every
// time stamp it had. Anything written, created or deleted through File or DeleteFile is forgotten
// (its entry and its folder's listing) at once. Registry values are not remembered.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/utf8.h"

namespace plat {

// The folder that stands for the user's application data (Linux path, UTF-8): $XDG_CONFIG_HOME
// when it is an absolute path, else $HOME/.config; empty when neither can be had.
std::string AppDataFolder();

// The registry override file (Linux path): $HEXAFALA_REGISTRY, else
// <application data>/hexafala/registry.ini; empty when there is none to look for.
std::string RegistryOverrideFile();

// Looks a value up in the text of a registry override file. Text values are converted from
// UTF-8 to Windows-1252 and stored with their terminating zero. False when the key or the value
// is not there (or every line that names it is malformed).
bool RegistryLookupInText(std::string_view text, uintptr_t root, const std::string& key,
                          const std::string& valueName, uint32_t& type,
                          std::vector<uint8_t>& data);

// How old a file's or folder's last change must be before what was read of it is remembered.
constexpr int64_t kSettledNs = 2'000'000'000;
// Profiles larger than this are read afresh at each lookup, as before, and never kept.
constexpr int64_t kMaxKeptProfile = 1024 * 1024;

// Called by the file functions after the program has written, created or deleted a file (Linux
// path): what is remembered about it and its folder is dropped.
void NoteFileWritten(const std::string& linuxPath);

// How many times a profile file has been read and parsed since InitFileLookups (for tests).
uint64_t ProfileReadCount();

// Longest line a profile or override file may have; the rest of a longer line is ignored.
constexpr size_t kMaxProfileLine = 64 * 1024;
// Most of a registry override file that is read.
constexpr size_t kMaxRegistryFile = 1024 * 1024;

}  // namespace plat
