// The talking console: an 80 x 25 text screen in a window, with its key queue.
//
// Coordinates in the public operations are 1-based and relative to the text window; the state
// keeps them 0-based. Text is Windows-1252.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

#include "platform/core/platform.h"

namespace con {

constexpr int kColumns = 80;
constexpr int kRows = 25;

struct Screen {
  // Buffers, row-major: cell (c, r) at r * 80 + c.
  uint8_t chars[kColumns * kRows];
  uint8_t attrs[kColumns * kRows];
  uint8_t currentAttribute = 0x0F;
  int left = 0, top = 0, right = kColumns - 1, bottom = kRows - 1;  // the text window
  int cursorColumn = 0, cursorRow = 0;
  uint8_t colourTable[16];

  bool created = false;
  bool focused = false;
  bool reading = false;
  int exitCode = 0;  // what CloseConsole ends the program with
  bool painting = false;
  bool coloursFixed = false;  // CORESFIXAS
  bool scrollByCopy = false;  // LENTO
  bool showMaximised = true;  // CANTOTELA
  bool blockCaret = false;    // CURSOR=BLOCO
  plat::FontSpec font;        // the console font, from the settings
  plat::CellMetrics metrics;
  std::string title;
  uint32_t brailleMessage = 0;  // the registered message "arLinBrl"
  bool brailleDisplayOff = false;  // [BRAILLE] LINHA=N: no braille display is looked for
  bool closing = false;         // CloseConsole has begun

  // Handler slots: the sound block-done handler and the braille display key handler.
  void (*soundHandler)(uintptr_t wParam, intptr_t lParam) = nullptr;
  // Returns the character and the scan code of a braille display key.
  void (*brailleHandler)(uintptr_t wParam, intptr_t lParam, uint8_t& ch, uint8_t& scan) = nullptr;
  // Sends a whole screen row (1-based) to the braille display; null while none is in use.
  void (*brailleRow)(int screenRow) = nullptr;
  // Called when a speech server reports (SpeechPollMessage) and after each returned sound block,
  // whatever the program is waiting for: a server whose sound the program plays hands over its
  // next samples here. Null when none needs it.
  void (*speechPollHandler)() = nullptr;
};

Screen& ScreenState();

struct Keyboard {
  uint8_t queue[64];
  uint8_t states[64];  // the key state of each queued byte's moment (plat::KeyState)
  int count = 0;
  int brailleMode = 0;
  uint8_t chord = 0, held = 0;
  bool capital = false, capsLock = false, number = false;
  bool silenced = false;  // a lone Ctrl silenced speech; see SilenceSpeech
};

Keyboard& KeyboardState();

// Module start: registers the window procedure and the message "arLinBrl", titles the window
// "Hexafala", resets the buffers, the queue and the colour table. Tests call it to start from a
// clean console.
void InitConsole();
// This layer's modules back to their start state: the sound engine (a sound still playing is
// stopped first), the configuration, the console (screen, keyboard, mouse) and the magnifier.
void InitLayer();
// The window's title (Windows-1252, at most 79 characters kept); taken when the window opens.
void SetConsoleTitle(const std::string& title);
const std::string& ConsoleTitle();

// ---- The screen.
void OpenConsole();
void ConsoleWrite(const uint8_t* bytes, uint16_t count);
void ConsoleWrite(std::string_view text);
void ConsoleWriteChar(uint8_t byte);
void GotoXY(int x, int y);
void MoveCursor(int column, int row);
// The text being read aloud starts at the cursor: a terminal's own screen reader and braille
// display are shown that place (until the next output).
void ShowReadingAtCursor();
int WhereX();
int WhereY();
void ClrScr();
void ClrEol();
void TextBackground(uint8_t colour);
void SetWindow(int x1, int y1, int x2, int y2);
uint8_t CharAt(int x, int y);
uint8_t AttrAt(int x, int y);
uint32_t IndexColour(int index);
void CopyToClipboard(const char* text);
void PasteFromClipboard(char* buffer, size_t size);
// Closes the window and ends the program, with the code last given to SetExitCode (0 unless a
// failure set another), also when the user closes the window.
[[noreturn]] void CloseConsole();
void SetExitCode(int code);
// Repaints a span of the cursor row (window-relative columns, R exclusive).
void PaintSpan(int l, int r, int row);
// Marks the whole window for repainting and repaints it at once.
void InvalidateConsole();

// The console as the program's standard text device: a stream with a 128-byte buffer, handed to
// ConsoleWrite at every flush (std::flush, std::endl) and whenever the buffer is full.
std::ostream& Out();
// Reads a line typed at the console (ConsoleReadLine), without its line end.
std::string ReadLine();

// ---- The keyboard.
bool KeyPressed();
uint8_t ReadKey();
// A lone Ctrl (the message WM_SILENCE) silences speech without typing a key: until the program
// next takes a key or discards the waiting ones (EndSilence), speech and sound stop as they do
// for a waiting key. SpeechCut is what the players check: a key waits, or speech is silenced.
void SilenceSpeech();
bool SpeechCut();
void EndSilence();
void PushKey(uint8_t byte);
uint16_t ConsoleReadLine(char* buffer, uint16_t size);
void Delay(uint16_t milliseconds);
void PumpMessages();
void PumpWindowMessages();
void SetBrailleKeyboardMode(int mode);

// Window procedure entries for the keyboard (called by the screen's window procedure).
void KeyDown(uint8_t vk);
void CharMessage(uint8_t c);
void KeyUp(uint8_t vk);  // returns after default processing where the key is not a chord key

}  // namespace con
