// The refreshable braille display, reached through the braille daemon's client library (the
// display is whatever the daemon drives; the host comes from BRLAPI_HOST, by default the local
// daemon). Nothing here ends the program: a daemon that is missing or goes away only means no
// braille.
//
// Keys pressed on the display are posted to the console window as the message given to Open,
// with wParam = a character (Windows-1252) or 0, and lParam = the extended key code that goes
// with a 0 (72 up, 80 down, 71 Home, 79 End); or wParam 0 and lParam kBraillePanLeft or kBraillePanRight for
// the display's panning keys (its window one width to the left or right).
#pragma once

#include <cstdint>
#include <string>

namespace plat {

// The lParam of a key message that is the display's panning key, not a key.
constexpr intptr_t kBraillePanLeft = 0x100, kBraillePanRight = 0x101;

// The display's operations, as the braille module hands them over (see modules.h); reached
// through Braille().
class BrailleLibrary {
 public:
  virtual ~BrailleLibrary() = default;

  // Connects and takes the display's keys. False, quietly, when there is no display. On the
  // headless front end a display is looked for only when BRLAPI_HOST names one.
  virtual bool Open(uint32_t keyMessage) = 0;
  // True while the connection stands (it may be lost at any write or read).
  virtual bool Connected() = 0;
  virtual int CellCount() = 0;
  virtual std::string DisplayName() = 0;
  // Shows count patterns (bit 0 = dot 1 ... bit 7 = dot 8) from the display's first cell. A lost
  // connection is made again here, at most once a second. False when nothing was shown.
  virtual bool WriteDots(const uint8_t* dots, int count) = 0;
  // The event loops' hook: when the display has sent something, reads its keys and posts them.
  // Costs one atomic load when nothing is waiting.
  virtual void Poll() = 0;
  // Waits up to ms of real time for the display to send something; true when something came. For
  // the headless front end, whose clock cannot see a real device.
  virtual bool WaitInput(int ms) = 0;
  // How many times WaitInput has started waiting: a test playing the display's user knows from it
  // that the program has done all it could and now waits for the display.
  virtual uint64_t InputWaits() = 0;
  // Leaves the display and closes the connection.
  virtual void Close() = 0;
};

// The braille module's object. While the module is not loaded this is the executable's own
// object: Open loads the module and goes on in it, the other calls answer as a display that was
// never opened; when the module cannot be loaded there is no display.
BrailleLibrary& Braille();
// False on the headless front end when BRLAPI_HOST names no display: Open then looks for none.
bool BrailleWanted();

}  // namespace plat
