// Speaking text (see speak_text.h).
#include "speech/speak_text.h"

#include <cstdint>
#include <cstring>
#include <string_view>

#include "console/console.h"
#include "console/screen_reader.h"
#include "engines/server.h"
#include "platform/core/platform.h"
#include "speech/diphone.h"
#include "speech/numbers.h"
#include "speech/prompts.h"
#include "speech/sound_trace.h"
#include "speech/speech.h"
#include "speech/translator.h"

namespace spc {

bool IsRunLetter(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c >= 128; }

namespace {

constexpr size_t kLongestNumber = 6;   // digits spoken in words; longer runs are spelled
constexpr size_t kLongestWordRun = 999;  // characters of a word run handed to the translator
constexpr int kRepeatsHeard = 3;       // repeats of one sign spoken before the click
const char* const kServerLost =
    "O servidor de fala deixou de responder; o programa continua com a sua voz pr\xF3pria.";

bool IsRunChar(uint8_t c) { return c == ' ' || IsRunLetter(c); }
bool IsDigitChar(uint8_t c) { return c >= '0' && c <= '9'; }
// An apostrophe between a consonant and a letter belongs to the word (Ch'ien, d'água).
bool IsInnerApostrophe(std::string_view s, size_t i) {
  if (s[i] != '\'' || i == 0 || i + 1 >= s.size()) return false;
  uint8_t before = static_cast<uint8_t>(s[i - 1]) | 0x20;
  return before >= 'a' && before <= 'z' && std::strchr("aeiou", before) == nullptr &&
         IsRunLetter(static_cast<uint8_t>(s[i + 1]));
}
bool IsPunctuationMark(uint8_t c) {
  return c == '(' || c == ')' || c == ',' || c == '.' || c == ':' || c == ';';
}

void Pause(int milliseconds) {
  int steps = milliseconds / 50;
  // Only whole steps are reported, as PauseSpeech waits only those: 130 ms is two steps, 1102
  // samples.
  if (steps > 0 && SoundTraceOn() && !con::SpeechCut())
    TracePause(static_cast<uint32_t>(steps) * 50 * 11025 / 1000);
  PauseSpeech(milliseconds);
}

void SpeakWithServer(const std::string& text) {
  WaitSpeech();
  if (con::SpeechCut() || !SpeechState().serverActive) return;
  eng::ServerSpeak(text);
  SpeechState().serverPending = true;
  if (eng::ServerDropped()) {
    // The server gave up while speaking: it is said once, and from here on the built-in voice
    // speaks, this text first.
    SpeechState().serverActive = false;
    SpeechState().serverPending = false;
    plat::ReportError(kServerLost);
    SpeakText(kServerLost);
    SpeakText(text);
  }
}

}  // namespace

std::string UpperCaseAccented(const std::string& text) {
  std::string out = text;
  for (char& ch : out) {
    uint8_t c = static_cast<uint8_t>(ch);
    if ((c >= 'a' && c <= 'z') || c >= 224) ch = static_cast<char>(c - 32);
  }
  return out;
}

void SpeakPunctuation(std::string_view rest) {
  if (rest.empty() || con::SpeechCut()) return;
  WaitSpeech();
  uint8_t mark = static_cast<uint8_t>(rest[0]);
  TracedChar(mark);
  // A comma or full stop inside a number or name, as in "3,5", has no blank after it and gets no
  // pause.
  bool blankFollows = rest.size() > 1 && rest[1] == ' ';
  const SpeechSettings& s = SpeechSettingsState();
  switch (mark) {
    case '(':
    case ')':
    case ':':
    case ';':
      Pause(s.colonPause);
      break;
    case ',':
    case '-':
      if (blankFollows) Pause(s.commaPause);
      break;
    case '.':
      if (blankFollows) Pause(s.fullStopPause);
      break;
    default:
      break;
  }
}

namespace {

// A number at the start of rest (its first digit is not 0): in words when it is short enough,
// otherwise (or with a hyphen inside) digit by digit.
void SpeakNumberRun(std::string_view& rest) {
  size_t n = 0;
  while (n < rest.size() && (IsDigitChar(static_cast<uint8_t>(rest[n])) || rest[n] == '-')) ++n;
  std::string run(rest.substr(0, n));
  rest.remove_prefix(n);
  if (run.find('-') != std::string::npos || run.size() > kLongestNumber) {
    TracedSpell(run);
    return;
  }
  int64_t value = 0;
  for (char d : run) value = value * 10 + (d - '0');
  SpeakNumberWords(NumberToWords(value), false);
}

// A run of letters and blanks at the start of rest, through the translator.
void SpeakWordRun(std::string_view& rest) {
  size_t n = 0;
  while (n < rest.size() &&
         (IsRunChar(static_cast<uint8_t>(rest[n])) || IsInnerApostrophe(rest, n)))
    ++n;
  std::string run(rest.substr(0, n));
  rest.remove_prefix(n);
  if (UpperCaseAccented(run) == "WWW") {
    TracedSpell(run);
  } else {
    SpeakPhonetic(TranslateToPhonetic(run.substr(0, kLongestWordRun)), 0);
  }
  // A hyphen inside a word joins two word runs without a sound of its own.
  if (rest.size() > 1 && rest[0] == '-' && IsRunLetter(static_cast<uint8_t>(rest[1])))
    rest.remove_prefix(1);
}

// The sign at the start of rest, which is neither a digit nor in a word run.
void SpeakSign(std::string_view rest) {
  const uint8_t c = static_cast<uint8_t>(rest[0]);
  if (c == '-') {
    uint8_t d = rest.size() > 2 ? static_cast<uint8_t>(rest[1]) : ' ';
    if (d == ' ' || d == '-') {
      SpeakPunctuation(rest);
    } else if (IsDigitChar(d)) {
      TracedPrompt("_MENOS");
    } else {
      TracedChar('-');
    }
  } else if (rest.substr(0, 3) == "://") {
    TracedSpell(":");
  } else if (IsPunctuationMark(c)) {
    SpeakPunctuation(rest);
  } else if (c != ' ' && c != '\r' && c != '\n' && c != '\t') {
    if (!con::SpeechCut()) TracedChar(c);
  } else if (c == '\t') {
    TracedPrompt("_FON9");
  }
}

// Counts the repeats of one sign: true when c is the fifth or a further one in a row, which is
// heard as a click instead.
bool ClickForRepeat(uint8_t c, uint8_t& lastChar, int& repeats) {
  if (c != lastChar) {
    repeats = 0;
    lastChar = c;
    return false;
  }
  ++repeats;
  if (repeats <= kRepeatsHeard) return false;
  PlayClick();
  return true;
}

}  // namespace

void SpeakText(const std::string& text) {
  // Once, when the choice of who speaks the text cannot be carried out.
  std::string notice = con::TakeScreenReaderNotice();
  if (!notice.empty()) SpeakText(notice);
  // Left to the screen reader, which reads it from the window.
  if (con::TextGoesToScreenReader()) return;
  Speech& speech = SpeechState();
  if (speech.serverActive) {
    SpeakWithServer(text);
    if (speech.serverActive || con::SpeechCut()) return;
    // The server was given up while the text waited for it: the built-in voice says it.
  }

  const std::string work = text + " ";
  std::string_view rest(work);
  uint8_t lastChar = ' ';
  int repeats = 0;
  speech.stopRequested = false;

  while (!speech.stopRequested && !rest.empty()) {
    if (con::SpeechCut()) {
      StopSpeech();
      return;
    }
    while (!rest.empty() && rest[0] == '0') {
      TracedPrompt("_zero");
      rest.remove_prefix(1);
    }
    if (rest.empty()) break;

    uint8_t c = static_cast<uint8_t>(rest[0]);
    if (c >= '1' && c <= '9') {
      SpeakNumberRun(rest);
    } else if (IsRunChar(c)) {
      SpeakWordRun(rest);
    } else {
      if (!ClickForRepeat(c, lastChar, repeats)) SpeakSign(rest);
      rest.remove_prefix(1);
    }
  }
}

}  // namespace spc
