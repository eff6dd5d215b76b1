// Internal to the platform layer (and its tests): the pieces of the Linux system services that
// are worth reaching on their own. The services themselves are declared in platform.h and
// files.h; see system.cpp for the registry override file format.
//
// Nothing here is cached: every answer (the data root, the registry, profile values) is worked
// out afresh from the environment and the file system, so a test that changes HEXAFALA_DATA,
// XDG_CONFIG_HOME or HEXAFALA_REGISTRY is seen at once.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

// Windows-1252 letter case: the lower-case form of a byte (A-Z, the accented capitals, Š Œ Ž Ÿ).
uint8_t FoldCase1252(uint8_t c);
bool EqualNoCase1252(std::string_view a, std::string_view b);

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

// Longest line a profile or override file may have; the rest of a longer line is ignored.
constexpr size_t kMaxProfileLine = 64 * 1024;
// Most of a registry override file that is read.
constexpr size_t kMaxRegistryFile = 1024 * 1024;

}  // namespace plat
