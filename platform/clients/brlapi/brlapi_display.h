// The refreshable braille display, reached through the braille daemon's client library (the
// display is whatever the daemon drives; the host comes from BRLAPI_HOST, by default the local
// daemon). Nothing here ends the program: a daemon that is missing or goes away only means no
// braille.
//
// Keys pressed on the display are posted to the console window as the message given to Open,
// with wParam = a character (Windows-1252) or 0, and lParam = the extended key code that goes
// with a 0 (72 up, 80 down, 71 Home, 79 End).
#pragma once

#include <cstdint>
#include <string>

namespace plat::brl {

// Connects and takes the display's keys. False, quietly, when there is no display. On the
// headless front end a display is looked for only when BRLAPI_HOST names one.
bool Open(uint32_t keyMessage);
// True while the connection stands (it may be lost at any write or read).
bool Connected();
int CellCount();
std::string DisplayName();
// Shows count patterns (bit 0 = dot 1 ... bit 7 = dot 8) from the display's first cell. A lost
// connection is made again here, at most once a second. False when nothing was shown.
bool WriteDots(const uint8_t* dots, int count);
// The event loops' hook: when the display has sent something, reads its keys and posts them.
// Costs one atomic load when nothing is waiting.
void Poll();
// Waits up to ms of real time for the display to send something; true when something came. For
// the headless front end, whose clock cannot see a real device.
bool WaitInput(int ms);
// How many times WaitInput has started waiting: a test playing the display's user knows from it
// that the program has done all it could and now waits for the display.
uint64_t InputWaits();
// Leaves the display and closes the connection.
void Close();

}  // namespace plat::brl
