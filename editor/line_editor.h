// The talking line editor: one line of text edited in place on one row of the console, in a field
// of fixed width that scrolls sideways, with everything the user does spoken.
//
// Typed characters are echoed (F4 turns the echo off and on); the cursor keys say the character
// they pass; deletions say "delete" and the deleted character; word and field commands announce
// themselves; the word (F1), the whole text (Ctrl+F1), the cursor position (Ctrl+K), the time (F8)
// and the date (Ctrl+F8) are read on request. Shift with a cursor key selects; Ctrl+Insert or
// Ctrl+C copies, Shift+Insert or Ctrl+V pastes (the desktop clipboard). Ctrl+F4 and a digit change
// the speech speed; Ctrl+F11 tells the battery state; Ctrl+\ dials the text's digits; F12 opens
// the link, program or document named under the cursor; Ctrl+Alt+F9 reviews the screen.
//
// The first key of an edit that finds a proposed text at the cursor clicks twice; a character
// typed then replaces the proposed text, while a cursor key keeps it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ed {

constexpr int kLongestText = 2048;

// The magnified line for low-vision users: the editor and the screen review hand it the text
// being read and the 1-based position of the cursor in that text (where the next character goes)
// after every change. The console's magnifier draws it; until it is connected here, nothing is
// drawn. Tests may install a recorder.
using MagnifiedLineDrawer = void (*)(const std::string& text, int cursor);

struct EditorSetup {
  MagnifiedLineDrawer drawMagnifiedLine = nullptr;
};

EditorSetup& EditorSetupState();
// Back to the start state (no magnified line drawer).
void InitLineEditor();
// This layer's modules back to their start state: the line editor and the screen review.
void InitLayer();
void SetMagnifiedLineDrawer(MagnifiedLineDrawer drawer);
// Draws through the installed drawer, if any.
void DrawMagnifiedLine(const std::string& text, int cursor);

// A key the field acts on: extended keys come as 0 and this code; name as the README writes it.
struct EditorKey {
  bool extended;
  uint8_t code;
  const char* name;
};
// Every key with a command of its own in the field (any other ordinary key is typed; any other
// extended key but Alt+digit ends the edit).
std::vector<EditorKey> EditorKeys();

// Edits text in the field of width cells at column x, row y of the current text window (1-based).
// The text holds at most maxLength characters (at most 2048). With editable false the keys that
// change the text leave it as it is. Returns the code of the key that ended the edit (13 Enter,
// 27 Esc, 9 Tab, 10 Ctrl+Enter, 2 Ctrl+B, or the second code of an extended key such as 72 Up or
// 80 Down); text is then the edited text without trailing blanks.
uint8_t EditField(std::string& text, int x, int y, bool editable, int width, int maxLength);

// EditField with the field reaching to the last column but one of the current text window.
uint8_t EditFieldAtCursor(std::string& text, int x, int y, bool editable, int maxLength);

// Reads a line of at most 255 characters at the console cursor into text. On Esc the typed text
// is blanked on the screen and text is empty. The cursor then goes to the start of the next line.
// Returns the code that ended the edit.
uint8_t EditLine(std::string& text);

}  // namespace ed
