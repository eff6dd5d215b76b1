// The key codes the console's key queue delivers (ReadKey).
//
// A character key or a control key is one byte: the Windows-1252 character, or one of the control
// codes below. An extended key (a function key, a cursor key, an Alt combination) is two bytes: 0,
// then its code from the second list. The codes of the two lists overlap (Alt+Q and Ctrl+P are
// both 16), so a code means nothing without knowing which byte it is.
#pragma once

#include <cstdint>

namespace keys {

// ---- One-byte keys.
constexpr uint8_t Extended = 0;  // the first byte of an extended key
constexpr uint8_t CtrlB = 2, CtrlC = 3, CtrlD = 4, CtrlF = 6;
constexpr uint8_t Backspace = 8, Tab = 9;
constexpr uint8_t CtrlEnter = 10;  // Ctrl+Enter, told apart from Enter
constexpr uint8_t CtrlK = 11, CtrlL = 12;
constexpr uint8_t Enter = 13;
constexpr uint8_t CtrlS = 19, CtrlU = 21, CtrlV = 22, CtrlY = 25;
constexpr uint8_t Esc = 27;
constexpr uint8_t CtrlBackslash = 28;
constexpr uint8_t CtrlBackspace = 127;  // Ctrl+Backspace, told apart from Backspace

// ---- Second bytes of extended keys.
constexpr uint8_t AltQ = 16, AltE = 18;
constexpr uint8_t F1 = 59, F2 = 60, F3 = 61, F4 = 62, F5 = 63, F6 = 64, F7 = 65, F8 = 66,
                  F9 = 67, F10 = 68, F11 = 69, F12 = 70;
constexpr uint8_t Home = 71, Up = 72, PageUp = 73, Left = 75, Right = 77, End = 79, Down = 80,
                  PageDown = 81, Insert = 82, Delete = 83;
constexpr uint8_t CtrlF1 = 94, CtrlF2 = 95, CtrlF3 = 96, CtrlF4 = 97, CtrlF5 = 98, CtrlF6 = 99,
                  CtrlF7 = 100, CtrlF8 = 101, CtrlF9 = 102, CtrlF10 = 103, CtrlF11 = 104,
                  CtrlF12 = 105;
constexpr uint8_t CtrlUp = 113, CtrlDown = 114, CtrlLeft = 115, CtrlRight = 116, CtrlEnd = 117,
                  CtrlPageDown = 118, CtrlHome = 119, CtrlPageUp = 132;
constexpr uint8_t Alt1 = 120, Alt0 = 129;  // Alt+1 to Alt+9 are 120 to 128
constexpr uint8_t ShiftInsert = 254, CtrlInsert = 255;

}  // namespace keys
