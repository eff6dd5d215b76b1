// Numbers, times and dates in recorded words (see numbers.h).
#include "speech/numbers.h"

#include <vector>

#include "console/registry.h"
#include "console/wave_engine.h"
#include "engines/number_words.h"
#include "platform/os/files.h"
#include "speech/prompts.h"
#include "speech/sound_trace.h"

namespace spc {

namespace {

const char* const kWeekdays[7] = {"_Domingo", "_Segunda", "_Terca", "_Quarta",
                                  "_Quinta",  "_Sexta",   "_Sabado"};
const char* const kMonths[12] = {"_Janeiro", "_Feverei", "_Marco",   "_Abril",
                                 "_Maio",    "_Junho",   "_Julho",   "_Agosto",
                                 "_Setembr", "_Outubro", "_Novembr", "_Dezembr"};

constexpr size_t kHeader = kWavHeaderSize;
// What is read of a word file: the canonical header, the most samples a word may have, and room
// for a few chunks between the format and the samples.
constexpr size_t kWordFileRead = kHeader + kWordSoundBytes + 4096;
constexpr uint32_t kWordRate = 11025;

// Reads the samples of one word file into out (at most kWordSoundBytes of them). False when the
// file cannot be opened or is not 8-bit mono PCM sound.
bool ReadWordSamples(const std::string& path, std::vector<uint8_t>& out) {
  plat::File file;
  if (!file.Open(path, plat::File::ForRead)) return false;
  std::vector<uint8_t> image(kWordFileRead);
  size_t got = 0;
  while (got < image.size()) {
    size_t n = file.Read(image.data() + got, image.size() - got);
    if (n == 0) break;
    got += n;
  }
  wav::WaveImageInfo info;
  if (!wav::ParseWaveImage(image.data(), got, info)) return false;
  // The samples of several files end up behind one header, so all must share one layout:
  // uncompressed, one byte a sample, one channel.
  if (info.format.formatTag != 1 || info.format.bits != 8 || info.format.channels != 1)
    return false;
  // The cap lets any one word fit an empty joined buffer.
  size_t n = info.dataLength < kWordSoundBytes ? info.dataLength : kWordSoundBytes;
  out.assign(info.data, info.data + n);
  return true;
}

// Plays the joined samples collected so far and waits for their end.
void PlayJoined(std::vector<uint8_t>& buffer, size_t sum, std::string& label) {
  BuildWavHeader(buffer.data(), static_cast<uint32_t>(sum), kWordRate, 8, 1);
  wav::LabelNextImage(label);
  PlayWaveImageAndWait(buffer.data(), kHeader + sum);
  WaitSpeech();
  label = "words";
}

}  // namespace

std::string ThreeDigitWords(const std::string& group, bool& ownConnective) {
  ownConnective = false;
  if (group.size() != 3) return std::string();
  int digit[3];
  for (int i = 0; i < 3; ++i) {
    digit[i] = group[i] - '0';
    if (digit[i] < 0 || digit[i] > 9) return std::string();
  }
  return eng::GroupWords(digit[0], digit[1], digit[2], eng::NumberWordSet::Recorded,
                         ownConnective);
}

std::string NumberToWords(int64_t n) {
  // The magnitude, safe for the most negative number too.
  uint64_t magnitude = n < 0 ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
  return eng::CardinalNumberWords(magnitude, eng::NumberWordSet::Recorded);
}

std::string NumberWordFileName(const std::string& word) {
  std::string name;
  for (char c : word) {
    if (c == '\xE3') c = 'a';
    if (c == '\xF5') c = 'o';
    name += c;
  }
  // Cut to eight characters, "_dezessete" and "_dezesseis" would both be "_dezesse"; the shorter
  // spelling keeps seventeen apart.
  if (name == "dezessete") name = "dezeset";
  name = "_" + name;
  if (name.size() > 8) name.resize(8);
  return name;
}

void SpeakNumberWords(const std::string& words, bool feminine) {
  std::vector<uint8_t> buffer(kHeader + kWordSoundBytes);
  size_t sum = 0;
  std::string label = "words";
  std::vector<uint8_t> samples;

  size_t pos = 0;
  for (;;) {
    while (pos < words.size() && words[pos] == ' ') ++pos;
    if (pos >= words.size()) break;
    size_t end = words.find(' ', pos);
    if (end == std::string::npos) end = words.size();
    std::string word = words.substr(pos, end - pos);
    pos = end;
    bool lastWord = words.find_first_not_of(' ', pos) == std::string::npos;

    std::string name = NumberWordFileName(word);
    if (feminine && lastWord) {
      if (name == "_um") name = "_uma";
      if (name == "_dois") name = "_duas";
    }
    if (!ReadWordSamples(SpeechState().letterFolder + name + ".wav", samples)) continue;
    if (sum + samples.size() > kWordSoundBytes) {
      PlayJoined(buffer, sum, label);
      sum = 0;
    }
    std::copy(samples.begin(), samples.end(), buffer.begin() + kHeader + sum);
    sum += samples.size();
    label += " " + name;
    TraceFile(name);
  }
  if (sum > 0) PlayJoined(buffer, sum, label);
}

void SpeakHoursMinutes(int hours, int minutes) {
  SpeakNumberWords(NumberToWords(hours), true);
  // 0 and 1 take the singular; 21 is "vinte e uma" with "_horas".
  TracedPrompt(hours < 2 ? "_hora" : "_horas");
  if (minutes != 0) {
    SpeakNumberWords(NumberToWords(minutes), false);
    TracedPrompt(minutes < 2 ? "_minuto" : "_minutos");
  }
}

void SpeakTime() {
  int hour = 0, minute = 0, second = 0, hundredths = 0;
  con::GetTime(hour, minute, second, hundredths);
  SpeakHoursMinutes(hour, minute);
}

int DayOfWeekIndex(int day, int month, int year) {
  // Months outside 1..12 carry into the year, so that every input names some day.
  int64_t y = year, m = month - 1;
  // Division rounds toward zero, so the -11 makes it round down: month 0 gives m = -1 and goes to
  // December of the year before.
  y += m >= 0 ? m / 12 : (m - 11) / 12;
  m = ((m % 12) + 12) % 12 + 1;
  // Days since 1 January 1970 (a Thursday), counted in 400-year eras from 1 March of year 0.
  if (m <= 2) --y;
  int64_t era = (y >= 0 ? y : y - 399) / 400;
  int64_t yoe = y - era * 400;
  // Counting from March puts the leap day at the end of the year. The 153 / 5 term gives the days
  // before each month, 0 for March and 306 for January; a day past the month's end runs on into
  // the next.
  int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + static_cast<int64_t>(day) - 1;
  int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  int64_t days = era * 146097 + doe - 719468;
  // 1 January 2000 gives days = 10957, remainder 2, and 2 + 7 + 4 = 13 leaves 6, Saturday. The 7
  // keeps dates before 1970 from a negative result.
  return static_cast<int>(((days % 7) + 7 + 4) % 7);
}

void SpeakDayMonthYear(int day, int month, int year) {
  TracedPrompt(kWeekdays[DayOfWeekIndex(day, month, year)]);
  if (day == 1) {
    TracedPrompt("_primeir");
  } else {
    SpeakNumberWords(NumberToWords(day), false);
  }
  TracedPrompt("_de");
  if (month >= 1 && month <= 12) TracedPrompt(kMonths[month - 1]);
  TracedPrompt("_de");
  // 2024 is said in three pieces, "dois mil", "e", "vinte e quatro", since NumberToWords(2024)
  // would have no "e" after "mil". 1999 is just "noventa e nove".
  if (year >= 2000) SpeakNumberWords(NumberToWords(2000), false);
  if (year > 2000) TracedPrompt("_e");
  if (year % 100 != 0) SpeakNumberWords(NumberToWords(year % 100), false);
}

void SpeakDate() {
  int year = 0, month = 0, day = 0, dayOfWeek = 0;
  con::GetDate(year, month, day, dayOfWeek);
  SpeakDayMonthYear(day, month, year);
}

}  // namespace spc
