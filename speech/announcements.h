// Three services the line editor offers on command keys: the dialling tones of a text, the state
// of the battery and the power supply, and opening the link, program or document a text names.
#pragma once

#include <string>

namespace spc {

// Plays the telephone tone of each digit, "#" and "*" of the text (the files "dtmf_0" to "dtmf_9",
// "dtmf_#" and "dtmf_X" for "*" in the letter folder), each followed by 100 ms of silence; a comma
// is a dialling pause of one second; everything else is ignored. The tones keep their pitch: the
// WAV engine's RaiseRate is off while they play.
void PlayDialTones(const std::string& text);

// "_SEMBAT" when the machine has no battery, else the charge ("87%"); then "_SEMENER" when it runs
// on its battery (no mains power).
void SpeakBatteryStatus();

// Opens what the text names (its first 255 characters), through the shell's "open" operation in
// the current folder:
// - a web link beginning with "http://", "https://" or "www." (exactly so, in lower case) with the
//   program of ARAUTO/PROG.HTM;
// - a name whose extension (the three characters after its first ".") is EXE or COM: that program
//   (a name that is not a whole path is taken in the current folder);
// - any other name: with the program of ARAUTO/PROG.<extension> when one is configured (the name
//   is its parameter), else the document itself (the desktop opens it).
// Speech is allowed to finish before and after. A failure is not reported.
void OpenLink(const std::string& text);

}  // namespace spc
