// The talking settings menu of hexafala-config: one item a row, each said with its value; the
// arrows move and change, Enter on "Gravar" writes the user's Arauto.ini, Esc leaves without
// writing.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "app/config_settings.h"

namespace app {

struct ConfigMenu {
  std::vector<VoiceChoice> voices;
  int voice = 0;  // the voice chosen (an index of voices)
  // The values changed so far ("SECTION/KEY", value), in the order they were changed.
  std::vector<std::pair<std::string, std::string>> pending;
  bool restore = false;  // "restore the shipped settings" was chosen
  int item = 0;          // the item the user is on
  bool saved = false;    // the menu ended by writing the file
  std::string lastMessage;  // the last message said (an error, a limit)
};

ConfigMenu& ConfigMenuState();
void InitConfigMenu();

// What one row of the menu is: its label and its value, as shown and said.
struct MenuItem {
  std::string label;
  std::string value;
};
// The items as they are now (the voice, the speed, ... "Gravar", "Sair sem gravar").
std::vector<MenuItem> MenuItems();

// Runs the menu until the user saves or leaves; listServers as AvailableVoices takes it.
// Returns 0 when the file was written or the user left without changes, 1 when writing failed.
int RunConfigMenu(bool listServers);

}  // namespace app
