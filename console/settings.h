// Console settings: colours, the colour table, the font, scrolling, the window's placement and
// the braille keyboard mode, read from the configuration file (sections VIDEO and BRAILLE).
#pragma once

#include <cstdint>
#include <string>

namespace con {

// Reads the settings into ScreenState() (colourTable, coloursFixed, scrollByCopy,
// currentAttribute, showMaximised, font) and KeyboardState().brailleMode. OpenConsole calls it
// once, before the window is made; it needs the front end running (for the work area).
//
// Keys (section VIDEO unless said): a missing key takes its default, a key present with an empty
// value leaves the start value.
//   key           default                               empty value
//   TABCORES      0,1,2,...,15                          identity table
//   CORESFIXAS    N (S or s first: colours fixed)       not fixed
//   LENTO         N (S or s first: scroll by copy)      off
//   CORFUNDO      0                                     0
//   CORLETRA      15                                    7
//   BRAILLE/MODO  0 (two low bits of the first character's code; 3 counts as 1)   0
//   FONTE         Lucida Console                        the system's choice
//   LARGURALETRA  empty                                 trunc(work-area width / 1024 * 13)
//   ALTURALETRA   empty                                 trunc(work-area height / 734 * 28)
//   PESOLETRA     700                                   0 (default weight)
//   CANTOTELA     SIM                                   normal placement
// CANTOTELA: a value whose first character is N or n (NAO, NÃO, N) gives the normal placement;
// any other non-empty value keeps the window maximised.
// CORFUNDO or CORLETRA outside 0 to 15 cannot go into an attribute byte: that colour falls back
// to its default (background 0, foreground 15).
// TABCORES items are whole numbers separated by commas, without blanks; parsing stops at the
// first item that is not a whole number (that item's entry still takes the number read so far).
void LoadConsoleSettings();

// The runtime's whole-number conversion: leading blanks are skipped; a sign and a hexadecimal
// prefix ("$" or "0x") are accepted; conversion stops at the first character that does not
// belong to the number. Returns the number read so far; stop is the 1-based position of the
// character where it stopped, or 0 when every character was used. Text with no digit at all
// ("", "  ", "-", "$") stops one past its end. A number that would not fit in 32 bits stops at
// the digit that would overflow it (hexadecimal numbers may use all 32 bits).
int32_t ConvertWholeNumber(const std::string& text, int& stop);

}  // namespace con
