// The family configuration file "Arauto.ini": where it is, and reading its values with the
// folder shorthands expanded.
//
// Shorthands in values:
//   "@"    alone: the program folder (the folder of the executable, without a trailing slash).
//   "@@\"  the "@@" becomes the configuration folder: "@@\dados" -> <config folder>\dados.
//   "@\"   the "@" becomes the base folder: the value of PGMARAUTO in section ARAUTO (itself
//          expanded), or the program folder when that is empty or begins with "@".
// PGMARAUTO is expanded without its own "@\" step; a PGMARAUTO that still holds "@\" after that
// cannot be a base folder and is refused: the program folder is used instead. Expansion also
// stops after kMaxExpansions replacements, so no folder name can make it endless.
#pragma once

#include <cstddef>
#include <string>

namespace con {

struct Config {
  // When on, a key that is missing or empty in the file found by FindConfigFolder is also looked
  // for in the Windows folder's file. The speech layer owns the switch: its reset turns it on,
  // and its start sets it from ARAUTO LEGADO.
  bool legacyLookup = false;
};

Config& ConfigState();
// This module's own start state: legacyLookup off.
void InitConfig();

constexpr int kMaxExpansions = 32;

// The folder that holds the configuration file (no trailing backslash): <AppData>\Arauto when
// it holds "Arauto.ini", else the Windows folder when that holds one, else <AppData>\Arauto.
// Worked out afresh on every call.
std::string FindConfigFolder();

// The value of key in section, shorthands expanded; empty when missing. Values are read with a
// 255-byte buffer (at most 254 characters).
std::string ReadConfigString(const std::string& section, const std::string& key);
// The same, with the legacy lookup on whatever ConfigState() says: for a value read while the
// runtime is reset, before the speech layer's start has read ARAUTO LEGADO.
std::string ReadConfigStringAtReset(const std::string& section, const std::string& key);

// A plain read of FindConfigFolder() + "\Arauto.ini": no expansion; a key missing from that file
// is read from the shipped file in the Windows folder; def when it is missing from both, "" when
// it is present and empty; cut to bufferSize - 1 characters.
std::string ReadConfigDirect(const std::string& section, const std::string& key,
                             const std::string& def, size_t bufferSize);

// The user's own configuration file, <AppData>\Arauto\Arauto.ini (program path), whether it
// exists or not: the file a settings change is written to.
std::string UserConfigFile();
// The configuration file shipped with the program, in the Windows folder (program path).
std::string ShippedConfigFile();

// The folder of the program's executable (program path, no trailing separator).
std::string ProgramFolder();

}  // namespace con
