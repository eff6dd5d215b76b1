// Sharing the user with a screen reader. By default the program speaks everything itself and
// writes the braille display itself. With FALA=LEITOR in section LEITORDETELA of the
// configuration file, and a screen reader running on the desktop, the speech of text and the
// braille display are left to the screen reader (it reads the console window's text), and the
// program keeps only its recorded prompts and sounds. When the choice cannot be carried out the
// user hears so once: the program cannot ask a screen reader to keep quiet for it, and with
// FALA=LEITOR there may be no screen reader to leave the text to.
#pragma once

#include <string>

namespace con {

enum class TextVoice { Program, ScreenReader };

struct ScreenReaderShare {
  bool choiceRead = false;
  TextVoice choice = TextVoice::Program;
  bool noticeGiven = false;
};
ScreenReaderShare& ScreenReaderShareState();
void InitScreenReaderShare();

// LEITORDETELA/FALA: a value starting with L or l (LEITOR) leaves text to the screen reader;
// anything else, or no value, keeps it with the program. Read once.
TextVoice TextVoiceChoice();
// The screen reader speaks the text and writes the braille display: it was chosen and is running.
bool TextGoesToScreenReader();
// What the user must hear once because the choice cannot be carried out (Windows-1252); empty
// when there is nothing to say, when it is not known yet, or once it was taken.
std::string TakeScreenReaderNotice();

}  // namespace con
