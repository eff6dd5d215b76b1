// The talking line editor (see line_editor.h).
//
// While a line is edited the text always holds exactly maxLength characters: it is cut and padded
// with blanks on entry, an insertion pushes the last character off the end and a deletion pulls a
// blank in. Positions are 1-based; the cursor runs from 1 to maxLength + 1.
#include "editor/line_editor.h"

#include "console/magnifier.h"

#include <algorithm>
#include <vector>

#include "console/console.h"
#include "console/key_codes.h"
#include "console/wave_engine.h"
#include "editor/screen_review.h"
#include "platform/core/platform.h"
#include "speech/announcements.h"
#include "speech/numbers.h"
#include "speech/prompts.h"
#include "speech/speak_text.h"
#include "speech/speech.h"

namespace ed {

namespace {

EditorSetup setup;

constexpr uint8_t kSelectionBackground = 8;
constexpr size_t kLongestCopy = 2050;


// One edit in progress.
struct Edit {
  std::string text;  // always maxLength characters
  int x = 1, y = 1;
  bool editable = true;
  int width = 0;
  int maxLength = 1;
  int cursor = 1;
  int firstVisible = 1;
  int selectionStart = 0, selectionEnd = 0;  // 0: none
  std::string originalText;
  bool firstKey = true;
};

bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }
bool IsAsciiLetter(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
// Letters of words: A-Z, a-z and every code from 128 on (the accented letters).
bool IsWordLetter(uint8_t c) { return IsAsciiLetter(c) || c >= 128; }
bool IsConsonant(uint8_t c) {
  if (c >= 'a' && c <= 'z') c = static_cast<uint8_t>(c - 32);
  switch (c) {
    case 'B': case 'C': case 'D': case 'F': case 'G': case 'H': case 'J': case 'K': case 'L':
    case 'M': case 'N': case 'P': case 'Q': case 'R': case 'S': case 'T': case 'V': case 'X':
    case 'Z':
      return true;
    default:
      return false;
  }
}

// The character at a 1-based position; a blank outside the text.
uint8_t At(const Edit& e, int i) {
  return i >= 1 && i <= e.maxLength ? static_cast<uint8_t>(e.text[i - 1]) : ' ';
}

// Control bytes would move the console's cursor or ring its bell: they are shown as blanks.
std::string Shown(std::string s) {
  for (char& c : s) {
    if (static_cast<uint8_t>(c) < 32) c = ' ';
  }
  return s;
}

std::string Padded(std::string s, int length) {
  s.resize(static_cast<size_t>(length), ' ');
  return s;
}

std::string WithoutTrailingBlanks(const std::string& s) {
  size_t end = s.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : s.substr(0, end + 1);
}

int OnePastLastNonBlank(const Edit& e) {
  return static_cast<int>(WithoutTrailingBlanks(e.text).size()) + 1;
}

bool HasSelection(const Edit& e) {
  return e.selectionStart > 0 && e.selectionEnd > 0 && e.selectionStart != e.selectionEnd;
}
int SelectionLow(const Edit& e) { return std::min(e.selectionStart, e.selectionEnd); }
int SelectionHigh(const Edit& e) { return std::max(e.selectionStart, e.selectionEnd); }
void DropSelection(Edit& e) { e.selectionStart = e.selectionEnd = 0; }

int WindowWidth() {
  const con::Screen& s = con::ScreenState();
  return s.right - s.left + 1;
}
int WindowHeight() {
  const con::Screen& s = con::ScreenState();
  return s.bottom - s.top + 1;
}

void PlaceCursor(const Edit& e) { con::GotoXY(e.x + e.cursor - e.firstVisible, e.y); }

// Writes the visible part of the text at the field, the selected part on a grey background, and
// clears the rest of the row.
void WriteField(const Edit& e) {
  int first = e.firstVisible;
  int last = std::min(e.firstVisible + e.width - 1, e.maxLength);  // inclusive
  con::GotoXY(e.x, e.y);
  if (last >= first) {
    int low = HasSelection(e) ? std::max(SelectionLow(e), first) : last + 1;
    int high = HasSelection(e) ? std::min(SelectionHigh(e) - 1, last) : last;  // inclusive
    if (low > high) low = last + 1;
    auto write = [&](int from, int to) {
      if (to >= from) con::ConsoleWrite(Shown(e.text.substr(from - 1, to - from + 1)));
    };
    write(first, std::min(low - 1, last));
    if (low <= high) {
      uint8_t& attribute = con::ScreenState().currentAttribute;
      uint8_t saved = attribute;
      attribute = static_cast<uint8_t>((attribute & 0x0F) | (kSelectionBackground << 4));
      write(low, high);
      attribute = saved;
      write(high + 1, last);
    }
  }
  if (last - first + 1 < con::kColumns) con::ClrEol();
}

// ---- Editing operations.

void InsertChar(Edit& e, uint8_t c) {
  if (!e.editable) return;
  // A full field refuses the character (with a beep) rather than losing its last one.
  if (e.cursor > e.maxLength || e.text.back() != ' ') {
    spc::PlayBeep();
    return;
  }
  e.text.insert(e.text.begin() + (e.cursor - 1), static_cast<char>(c));
  e.text.pop_back();
  if (e.cursor - e.firstVisible < e.width) {
    PlaceCursor(e);
    con::ConsoleWriteChar(c < 32 ? ' ' : c);
  }
  if (spc::SpeechSettingsState().echoTyping) spc::SpeakChar(c);
  e.cursor += 1;
}

void DeleteChar(Edit& e, bool withPrompt) {
  if (!e.editable || e.cursor > e.maxLength) return;
  uint8_t removed = At(e, e.cursor);
  e.text.erase(static_cast<size_t>(e.cursor - 1), 1);
  e.text.push_back(' ');
  WriteField(e);
  PlaceCursor(e);
  if (withPrompt) spc::PlayPrompt("_DEL");
  spc::SpeakChar(removed);
}

void WordRight(Edit& e) {
  // A blank and a stop character (neither blank, digit nor letter) end the scan.
  const int length = e.maxLength;
  auto at = [&](int i) -> uint8_t {
    if (i <= length) return At(e, i);
    return i == length + 1 ? ' ' : '|';
  };
  int i = e.cursor;
  if (at(i) != ' ') {
    if (IsDigit(at(i))) {
      while (IsDigit(at(i))) ++i;
    } else {
      ++i;
      while (IsWordLetter(at(i))) ++i;
    }
  }
  while (at(i) == ' ') ++i;
  if (i <= length + 1) {
    e.cursor = i;
    spc::PlayClick();
  } else {
    e.cursor = OnePastLastNonBlank(e);
    spc::PlayBeep();
  }
}

void WordLeft(Edit& e) {
  // A stop character and a blank stand before the text for the scan (positions -1 and 0).
  auto at = [&](int i) -> uint8_t {
    if (i >= 1) return At(e, i);
    return i == 0 ? ' ' : '|';
  };
  int i = e.cursor - 1;
  while (i > -1 && at(i) == ' ') --i;
  if (IsDigit(at(i))) {
    while (i > -1 && IsDigit(at(i - 1))) --i;
  } else {
    while (i > -1 && IsWordLetter(at(i - 1))) --i;
  }
  if (i >= 1) {
    e.cursor = i;
    spc::PlayClick();
  } else {
    e.cursor = 1;
    spc::PlayBeep();
  }
}

// F1: the next item from the cursor (a number, a word or a sign), the cursor moving past it.
void ReadNextWord(Edit& e) {
  int p = e.cursor;
  while (p <= e.maxLength && At(e, p) == ' ') ++p;
  if (p > e.maxLength) {
    spc::PlayBeep();
    return;
  }
  uint8_t c = At(e, p);
  int q = p + 1;
  if (IsDigit(c) || c == '-') {
    while (q <= e.maxLength && IsDigit(At(e, q))) ++q;
    spc::SpeakText(e.text.substr(p - 1, q - p));
  } else if (IsWordLetter(c)) {
    while (q <= e.maxLength && IsWordLetter(At(e, q))) ++q;
    std::string word = e.text.substr(p - 1, q - p);
    bool consonantsOnly = std::all_of(word.begin(), word.end(), [](char ch) {
      return IsConsonant(static_cast<uint8_t>(ch));
    });
    if (consonantsOnly) {
      spc::SpellText(word);
    } else {
      spc::SpeakText(word);
    }
  } else {
    spc::SpellText(std::string(1, static_cast<char>(c)));
  }
  e.cursor = q;
}

// F12: the run of non-blank characters around the cursor, stripped of quoting signs at its ends.
void OpenLinkAtCursor(const Edit& e) {
  int start = std::min(e.cursor, e.maxLength + 1);
  while (start > 1 && At(e, start - 1) != ' ') --start;
  int end = e.cursor;  // exclusive
  while (end <= e.maxLength && At(e, end) != ' ') ++end;
  std::string item = end > start ? e.text.substr(start - 1, end - start) : std::string();
  const std::string strip = "\"(*-.<=>[_{";
  size_t b = item.find_first_not_of(strip);
  item = b == std::string::npos ? std::string()
                                : item.substr(b, item.find_last_not_of(strip) - b + 1);
  if (item.empty()) {
    spc::PlayBeep();
  } else {
    spc::OpenLink(item);
  }
}

void Copy(const Edit& e) {
  std::string text;
  if (HasSelection(e)) {
    int low = SelectionLow(e);
    text = e.text.substr(low - 1, std::min<size_t>(SelectionHigh(e) - low, kLongestCopy));
  } else {
    text = WithoutTrailingBlanks(e.text) + "\r\n";
  }
  con::CopyToClipboard(text.c_str());
}

bool HasTextFromCursor(const Edit& e) {
  for (int i = e.cursor; i <= e.maxLength; ++i) {
    if (At(e, i) != ' ') return true;
  }
  return false;
}

void Paste(Edit& e) {
  if (!e.editable) return;
  // One byte more than the field holds, so that a text too long for it can be told apart.
  std::vector<char> buffer(static_cast<size_t>(e.maxLength) + 2, '\0');
  con::PasteFromClipboard(buffer.data(), buffer.size());
  std::string pasted(buffer.data());
  pasted = pasted.substr(0, pasted.find_first_of("\r\n"));
  if (e.firstKey) {
    if (HasTextFromCursor(e) && spc::SpeechSettingsState().replaceOnFirstKey) {
      spc::PlayClick();
      spc::PlayClick();
    }
    e.text.assign(static_cast<size_t>(e.maxLength), ' ');
  }
  if (!HasSelection(e)) {
    e.selectionStart = e.selectionEnd = e.cursor;
  } else {
    int low = SelectionLow(e), high = SelectionHigh(e);
    e.selectionStart = low;
    e.selectionEnd = high;
    e.cursor = low;
  }
  int start = e.selectionStart;
  std::string before = e.text.substr(0, static_cast<size_t>(start - 1));
  std::string after = e.text.substr(std::min<size_t>(e.selectionEnd - 1, e.text.size()));
  // Text pushed past the field's end is cut, and a beep says so.
  const size_t kept = after.find_last_not_of(' ') == std::string::npos ? 0 : after.find_last_not_of(' ') + 1;
  const bool cut = before.size() + pasted.size() + kept > static_cast<size_t>(e.maxLength);
  e.text = Padded((before + pasted + after).substr(0, static_cast<size_t>(e.maxLength)),
                  e.maxLength);
  e.selectionStart = start;
  e.selectionEnd = std::min(start + static_cast<int>(pasted.size()), e.maxLength + 1);
  e.cursor = start;
  if (cut) spc::PlayBeep();
}

// The first key of an edit that finds a proposed text at or after the cursor clicks twice; a
// character typed then replaces the whole text.
void FirstKeyRule(Edit& e, uint8_t code) {
  if (!e.firstKey || !spc::SpeechSettingsState().replaceOnFirstKey || !HasTextFromCursor(e)) return;
  spc::PlayClick();
  spc::PlayClick();
  if (code >= 32 && e.editable) e.text.assign(static_cast<size_t>(e.maxLength), ' ');
}

void ChangeSpeed() {
  spc::PlayPrompt("_VELOC");
  uint8_t code;
  do {
    code = spc::ReadKeyEcho();
  } while (con::KeyPressed());
  if (code == keys::Esc || code == keys::Enter) return;
  spc::EndSpeech();
  spc::StartSpeech(code - '0', spc::SpeechState().promptFolder);
}

// Each key the field acts on, with what it does; an action returns true when the key ends the
// edit (the edit's result is then its code).
struct EditorKeyAction {
  EditorKey key;
  bool (*action)(Edit& e);
};

bool EndsEdit(Edit&) { return true; }

bool MoveLeft(Edit& e) {
  if (e.cursor == 1) {
    spc::PlayBeep();
  } else {
    e.cursor -= 1;
    spc::SpeakChar(At(e, e.cursor));
  }
  return false;
}

bool MoveRight(Edit& e) {
  if (e.cursor > e.maxLength) {
    spc::PlayBeep();
  } else {
    uint8_t c = At(e, e.cursor);
    if (plat::IsKeyDown(plat::VK_MENU) && IsAsciiLetter(c)) {
      spc::PlayPrompt("_FON" + std::to_string(c));
    } else {
      spc::SpeakChar(c);
    }
    e.cursor += 1;
  }
  return false;
}

bool DeleteAtCursor(Edit& e) {
  if (HasSelection(e)) {
    int low = SelectionLow(e), count = SelectionHigh(e) - low;
    e.cursor = low;
    e.selectionStart = e.selectionEnd = low;
    spc::PlayPrompt("_DEL");
    for (int i = 0; i < count; ++i) DeleteChar(e, false);
  } else if (e.cursor > e.maxLength) {
    spc::PlayBeep();
  } else {
    DeleteChar(e, true);
  }
  return false;
}

bool ToggleEcho(Edit&) {
  bool& echo = spc::SpeechSettingsState().echoTyping;
  echo = !echo;
  spc::PlayPrompt(echo ? "_FALACI" : "_FALDLG");
  return false;
}

// Ctrl+F9 ends the edit; with Alt held it reviews the screen, and with Shift too, where the
// desktop keeps Ctrl+Alt+F9 for itself.
bool ReviewOrEnd(Edit&) {
  if (!plat::IsKeyDown(plat::VK_MENU) && !plat::IsKeyDown(plat::VK_SHIFT)) return true;
  ReviewScreen();
  return false;
}

bool BackspaceKey(Edit& e) {
  if (e.cursor == 1) {
    spc::PlayBeep();
  } else {
    e.cursor -= 1;
    DeleteChar(e, true);
  }
  return false;
}

bool DeleteWordBefore(Edit& e) {
  if (e.cursor > 1 && At(e, e.cursor - 1) != ' ') WordLeft(e);
  int a = e.cursor;
  WordRight(e);
  int b = e.cursor;
  WordLeft(e);
  for (int i = 0; i < b - a; ++i) DeleteChar(e, i == 0);
  return false;
}

bool ClearToEnd(Edit& e) {
  if (e.editable) {
    for (int i = e.cursor; i <= e.maxLength; ++i) e.text[i - 1] = ' ';
    spc::PlayPrompt("_APFCPO");
  }
  return false;
}

bool ClearToStart(Edit& e) {
  if (e.editable) {
    e.text = Padded(e.text.substr(static_cast<size_t>(std::min(e.cursor - 1, e.maxLength))),
                    e.maxLength);
    e.cursor = 1;
    spc::PlayPrompt("_APICPO");
  }
  return false;
}

bool ClearField(Edit& e) {
  if (e.editable) {
    e.text.assign(static_cast<size_t>(e.maxLength), ' ');
    spc::PlayPrompt("_CPOAPA");
    e.cursor = 1;
  }
  return false;
}

bool Restore(Edit& e) {
  if (e.editable) {
    e.text = e.originalText;
    e.cursor = 1;
    spc::PlayBeep();
    spc::PlayBeep();
    spc::PlayBeep();
  }
  return false;
}

template <void (*F)(Edit&)>
bool Do(Edit& e) {
  F(e);
  return false;
}

template <void (*F)(const Edit&)>
bool Read(Edit& e) {
  F(e);
  return false;
}

template <void (*F)()>
bool Say(Edit&) {
  F();
  return false;
}

bool SpeakWholeText(Edit& e) {
  spc::SpeakText(e.text);
  return false;
}

bool SpeakCursorPosition(Edit& e) {
  spc::SpeakText(std::to_string(e.cursor));
  return false;
}

bool DialText(Edit& e) {
  spc::PlayDialTones(e.text);
  return false;
}

bool GoHome(Edit& e) {
  e.cursor = 1;
  return false;
}

bool GoEnd(Edit& e) {
  e.cursor = OnePastLastNonBlank(e);
  return false;
}

const std::vector<EditorKeyAction>& EditorKeyActions() {
  static const std::vector<EditorKeyAction> table = {
      {{true, keys::Left, "Left"}, MoveLeft},
      {{true, keys::Right, "Right"}, MoveRight},
      {{true, keys::Home, "Home"}, GoHome},
      {{true, keys::End, "End"}, GoEnd},
      {{true, keys::Delete, "Del"}, DeleteAtCursor},
      {{true, keys::CtrlLeft, "Ctrl+Left"}, Do<WordLeft>},
      {{true, keys::CtrlRight, "Ctrl+Right"}, Do<WordRight>},
      {{true, keys::F1, "F1"}, Do<ReadNextWord>},
      {{true, keys::CtrlF1, "Ctrl+F1"}, SpeakWholeText},
      {{true, keys::F4, "F4"}, ToggleEcho},
      {{true, keys::CtrlF4, "Ctrl+F4"}, Say<ChangeSpeed>},
      {{true, keys::F8, "F8"}, Say<spc::SpeakTime>},
      {{true, keys::CtrlF8, "Ctrl+F8"}, Say<spc::SpeakDate>},
      {{true, keys::CtrlF11, "Ctrl+F11"}, Say<spc::SpeakBatteryStatus>},
      {{true, keys::F12, "F12"}, Read<OpenLinkAtCursor>},
      {{true, keys::CtrlF9, "Ctrl+Alt+F9"}, ReviewOrEnd},
      {{true, keys::CtrlInsert, "Ctrl+Insert"}, Read<Copy>},
      {{true, keys::ShiftInsert, "Shift+Insert"}, Do<Paste>},
      {{false, keys::Enter, "Enter"}, EndsEdit},
      {{false, keys::Esc, "Esc"}, EndsEdit},
      {{false, keys::Tab, "Tab"}, EndsEdit},
      {{false, keys::CtrlEnter, "Ctrl+Enter"}, EndsEdit},
      {{false, keys::CtrlB, "Ctrl+B"}, EndsEdit},
      {{false, keys::Backspace, "Backspace"}, BackspaceKey},
      {{false, keys::CtrlBackspace, "Ctrl+Backspace"}, DeleteWordBefore},
      {{false, keys::CtrlD, "Ctrl+D"}, ClearToEnd},
      {{false, keys::CtrlS, "Ctrl+S"}, ClearToStart},
      {{false, keys::CtrlY, "Ctrl+Y"}, ClearField},
      {{false, keys::CtrlU, "Ctrl+U"}, Restore},
      {{false, keys::CtrlK, "Ctrl+K"}, SpeakCursorPosition},
      {{false, keys::CtrlBackslash, "Ctrl+\\"}, DialText},
      {{false, keys::CtrlC, "Ctrl+C"}, Read<Copy>},
      {{false, keys::CtrlV, "Ctrl+V"}, Do<Paste>},
  };
  return table;
}

const EditorKeyAction* FindEditorKey(bool extended, uint8_t code) {
  for (const EditorKeyAction& k : EditorKeyActions()) {
    if (k.key.extended == extended && k.key.code == code) return &k;
  }
  return nullptr;
}

// Handles an extended key; true when it ends the edit (result: its code). Keys of no command
// end the edit, except the Alt+digit codes, which do nothing.
bool HandleExtended(Edit& e, uint8_t ext, bool shift) {
  spc::StopSpeech();
  if (shift && e.selectionStart == 0) e.selectionStart = e.cursor;
  if (!shift && ext != keys::ShiftInsert && ext != keys::CtrlInsert) DropSelection(e);
  const EditorKeyAction* k = FindEditorKey(true, ext);
  if (k == nullptr) {
    if (ext >= keys::Alt1 && ext <= keys::Alt0) {
      if (shift) e.selectionEnd = e.cursor;
      return false;
    }
    return true;
  }
  if (k->action(e)) return true;
  if (shift) e.selectionEnd = e.cursor;
  return false;
}

// Handles an ordinary key; true when it ends the edit (result: its code). Keys of no command
// are typed.
bool HandleOrdinary(Edit& e, uint8_t code) {
  if (code != keys::CtrlC && code != keys::CtrlV) DropSelection(e);
  if (const EditorKeyAction* k = FindEditorKey(false, code)) return k->action(e);
  FirstKeyRule(e, code);
  if (code >= 32) InsertChar(e, code);
  return false;
}

// The field's width at column x: up to the last column but one of the text window.
int WidthAtCursor(int x) { return WindowWidth() - x - 1; }

}  // namespace

EditorSetup& EditorSetupState() { return setup; }

std::vector<EditorKey> EditorKeys() {
  std::vector<EditorKey> keys;
  for (const EditorKeyAction& k : EditorKeyActions()) keys.push_back(k.key);
  return keys;
}

void InitLineEditor() {
  setup = EditorSetup{};
  setup.drawMagnifiedLine = con::DrawMagnifiedLine;
}

void InitLayer() {
  InitLineEditor();
  InitScreenReview();
}

void SetMagnifiedLineDrawer(MagnifiedLineDrawer drawer) { setup.drawMagnifiedLine = drawer; }

void DrawMagnifiedLine(const std::string& text, int cursor) {
  if (setup.drawMagnifiedLine) setup.drawMagnifiedLine(text, cursor);
}

uint8_t EditField(std::string& text, int x, int y, bool editable, int width, int maxLength) {
  con::OpenConsole();
  Edit e;
  e.x = x;
  e.y = y;
  e.editable = editable;
  e.maxLength = std::clamp(maxLength, 1, kLongestText);
  e.width = std::clamp(width, 0, e.maxLength);
  // The field never writes the window's bottom-right cell, which would scroll the window.
  if (y == WindowHeight() && WindowWidth() < x + e.width) e.width = std::max(0, e.width - 1);
  e.text = Padded(text.substr(0, static_cast<size_t>(e.maxLength)), e.maxLength);
  e.originalText = e.text;

  // Prompts and echoes return at once while editing, so typing is never held up by speech.
  wav::WaveEngine& engine = wav::WaveEngineState();
  bool noWait = engine.NoWait;
  engine.NoWait = true;

  uint8_t lastCode = 0;
  for (;;) {
    if (e.cursor < e.firstVisible) e.firstVisible = e.cursor;
    if (e.cursor > e.firstVisible + e.width) e.firstVisible = e.cursor - e.width;
    DrawMagnifiedLine(e.text, e.cursor);
    WriteField(e);
    PlaceCursor(e);

    uint8_t code = con::ReadKey();
    spc::CancelSpeech();
    bool shift = plat::IsKeyDown(plat::VK_SHIFT);
    bool ends;
    if (code == 0) {
      uint8_t ext = con::ReadKey();
      if (ext >= keys::AltQ && ext <= keys::AltE) {
        // AltGr+Q, W or E: the character the layout types follows the Alt code.
        code = con::ReadKey();
        ends = HandleOrdinary(e, code);
      } else {
        code = ext;
        ends = HandleExtended(e, ext, shift);
      }
    } else {
      ends = HandleOrdinary(e, code);
    }
    e.firstKey = false;
    if (ends) {
      lastCode = code;
      break;
    }
  }

  con::InvalidateConsole();
  con::GotoXY(e.x, e.y);
  con::ConsoleWrite(Shown(e.text.substr(0, static_cast<size_t>(e.width))));
  con::GotoXY(e.x, e.y);
  text = WithoutTrailingBlanks(e.text);
  engine.NoWait = false;
  spc::StopSpeech();
  engine.NoWait = noWait;
  return lastCode;
}

uint8_t EditFieldAtCursor(std::string& text, int x, int y, bool editable, int maxLength) {
  return EditField(text, x, y, editable, WidthAtCursor(x), maxLength);
}

uint8_t EditLine(std::string& text) {
  text.clear();
  int x = con::WhereX(), y = con::WhereY();
  uint8_t result = EditFieldAtCursor(text, x, y, true, 255);
  if (result == keys::Esc) {
    // Only what the field showed is blanked: a longer text never spills onto the next rows.
    size_t shown = std::min(text.size(), static_cast<size_t>(std::max(0, WidthAtCursor(x))));
    con::GotoXY(x, y);
    con::ConsoleWrite(std::string(shown, ' '));
    text.clear();
  }
  con::ConsoleWrite("\r\n");
  return result;
}

}  // namespace ed
