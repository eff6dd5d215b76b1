// Fuzzes speaking numbers, times and dates: the input is spoken as text (runs of digits become
// number words, longer ones are spelt), and its first bytes give a number to write out in words,
// a time of day and a date to speak. Runs on the headless front end's virtual clock, without
// voice data: every sound that would be played is looked for and skipped.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "console/console.h"
#include "console/wave_engine.h"
#include "platform/frontends/headless/headless.h"
#include "platform/core/platform.h"
#include "console/config.h"
#include "speech/diphone.h"
#include "speech/numbers.h"
#include "speech/speak_text.h"
#include "speech/speech.h"
#include "speech/translator.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

void Start() {
  static bool started = [] {
    setenv("HEXAFALA_DATA", "/nonexistent-hexafala-fuzz", 1);
    plat::Options options;
    options.frontend = "headless";
    std::string error;
    if (!plat::Init(options, error)) std::abort();
    wav::InitWaveEngine();
    con::InitConfig();
    spc::InitTranslator();
    spc::InitDiphoneSynth();
    spc::InitSpeech();
    con::InitConsole();
    return true;
  }();
  (void)started;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 12) return 0;
  Start();
  int64_t n;
  std::memcpy(&n, data, sizeof n);
  std::string words = spc::NumberToWords(n);
  Check(n == 0 || !words.empty());
  std::string group = {static_cast<char>('0' + data[8] % 10), static_cast<char>('0' + data[9] % 10),
                       static_cast<char>('0' + data[10] % 10)};
  bool own = false;
  Check(spc::ThreeDigitWords(group, own).empty() == (group == "000"));
  for (size_t start = 0; start < words.size();) {
    size_t end = words.find(' ', start);
    if (end == std::string::npos) end = words.size();
    if (end > start) Check(spc::NumberWordFileName(words.substr(start, end - start)).size() <= 8);
    start = end + 1;
  }

  spc::SpeakHoursMinutes(data[8] % 30, data[9] % 70);
  const int day = data[10] % 33, month = data[11] % 14;
  const int year = 1900 + static_cast<int>((data[8] << 8 | data[9]) % 300);
  spc::SpeakDayMonthYear(day, month, year);
  if (day >= 1 && day <= 28 && month >= 1 && month <= 12) {
    int w = spc::DayOfWeekIndex(day, month, year);
    Check(w >= 0 && w <= 6);
  }
  spc::SpeakText(std::string(reinterpret_cast<const char*>(data) + 12, size - 12));
  plat::headless::ClearRecords();
  return 0;
}
