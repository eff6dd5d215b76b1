// The console window as the desktop's assistive technology sees it (a screen reader, its braille
// display, the desktop magnifier): the window's frame and in it the console's screen as a text
// of 25 rows, served on the accessibility bus by the loadable module hexafala_atspi.so.
//
// The window calls these as things happen; each returns at once. The first call of WindowOpened
// has the module loaded (on a thread of its own) and started; its thread connects to the
// accessibility bus and answers every request from there, so that neither a slow client nor a
// bus that is gone or hung ever holds up the window or a key. Without a session bus, with
// NO_AT_BRIDGE=1 set, or without the module, nothing is loaded and every call does nothing.
//
// Texts are Windows-1252.
#pragma once

#include <cstdint>
#include <string>

namespace plat::atspi {

// The window was made: program is the application's name on the bus.
void WindowOpened(const std::string& program, const std::string& title);
// The screen as presented (kRows x kCols cells, row by row) and the caret's cell (col < 0: no
// caret shown).
void ScreenChanged(const uint8_t* cells, int caretCol, int caretRow);
// The window's client area on the screen and its cell size, in pixels.
void WindowPlaced(int x, int y, int cellWidth, int cellHeight);
void FocusChanged(bool focused);
// A key pressed or let go in the window, as the desktop names it: screen readers follow the
// keys to know why the screen changed. The key itself goes on to the program at once.
struct KeyInfo {
  bool pressed = true;
  uint32_t keysym = 0;     // the X keysym
  uint16_t keycode = 0;    // the X key code (0: not known)
  uint32_t modifiers = 0;  // X modifier mask: 1 Shift, 2 Lock, 4 Control, 8 Alt, 128 AltGr
  uint32_t timestamp = 0;  // ms
  std::string text;        // what it typed (UTF-8), if anything
};
void KeyChanged(const KeyInfo& key);
// A message box is up (until MessageClosed).
void MessageShown(const std::string& caption, const std::string& text);
void MessageClosed();
void WindowClosed();

enum class Link { Off, Starting, Serving, Failed };
struct Status {
  Link link = Link::Off;
  bool screenReader = false;  // a screen reader is on the bus
  bool looked = false;        // the bus has been looked at for one
};
Status CurrentStatus();
// Whether a screen reader is running on the accessibility bus: 1 yes, 0 no (also without the
// module or a bus), -1 not known yet (the bus is still being looked at).
int ScreenReaderRunning();
// For tests: answer ScreenReaderRunning with this (-2: ask the module again).
void AssumeScreenReaderForTests(int running);

}  // namespace plat::atspi

namespace plat {

// The module's object (see modules.h), reached only through the calls above.
class AtspiLibrary {
 public:
  virtual ~AtspiLibrary() = default;
  virtual void WindowOpened(const std::string& program, const std::string& title) = 0;
  virtual void ScreenChanged(const uint8_t* cells, int caretCol, int caretRow) = 0;
  virtual void WindowPlaced(int x, int y, int cellWidth, int cellHeight) = 0;
  virtual void FocusChanged(bool focused) = 0;
  virtual void KeyChanged(const atspi::KeyInfo& key) = 0;
  virtual void MessageShown(const std::string& caption, const std::string& text) = 0;
  virtual void MessageClosed() = 0;
  virtual void WindowClosed() = 0;
  virtual atspi::Status CurrentStatus() = 0;
};

}  // namespace plat
