// Numbers, times and dates in recorded words (see numbers.h).
#include "speech/numbers.h"

#include <vector>

#include "console/registry.h"
#include "console/wave_engine.h"
#include "platform/os/files.h"
#include "speech/prompts.h"
#include "speech/sound_trace.h"

namespace spc {

namespace {

const char* const kUnits[10] = {"zero",   "um",    "dois", "tres", "quatro",
                                "cinco",  "seis",  "sete", "oito", "nove"};
const char* const kTeens[10] = {"dez",    "onze",      "doze",      "treze",   "quatorze",
                                "quinze", "dezesseis", "dezessete", "dezoito", "dezenove"};
const char* const kTens[10] = {"",         "",         "vinte",   "trinta",  "quarenta",
                               "cinquenta", "sessenta", "setenta", "oitenta", "noventa"};
const char* const kHundreds[10] = {"cem",        "cento",      "duzentos",   "trezentos",
                                   "quatrocentos", "quinhentos", "seiscentos", "setecentos",
                                   "oitocentos", "novecentos"};
// Scale words of the five groups of three digits, trillions first; each ends with a blank.
const char* const kScaleOne[5] = {"trilh\xE3o ", "bilh\xE3o ", "milh\xE3o ", "mil ", ""};
const char* const kScaleMany[5] = {"trilh\xF5" "es ", "bilh\xF5" "es ", "milh\xF5" "es ", "mil ",
                                   ""};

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
  if (info.format.formatTag != 1 || info.format.bits != 8 || info.format.channels != 1)
    return false;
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
  if (group == "000") return std::string();
  if (group == "100") return kHundreds[0];
  int h = group[0] - '0', t = group[1] - '0', u = group[2] - '0';
  if (h < 0 || h > 9 || t < 0 || t > 9 || u < 0 || u > 9) return std::string();
  std::string result;
  if (h != 0) {
    result = kHundreds[h];
    if (t == 0 && u == 0) return result;
    result += " e ";
    ownConnective = true;
  }
  if (t == 1) return result + kTeens[u];
  if (t != 0) {
    result += kTens[t];
    if (u == 0) return result;
    result += " e ";
    ownConnective = true;
  }
  if (u != 0) result += kUnits[u];
  return result;
}

std::string NumberToWords(int64_t n) {
  if (n == 0) return kUnits[0];
  // The magnitude, safe for the most negative number too.
  uint64_t magnitude = n < 0 ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
  std::string digits = std::string(14, '0') + std::to_string(magnitude);
  digits = digits.substr(digits.size() - 15);

  std::string words[5];
  bool own[5] = {};
  for (int i = 0; i < 5; ++i) {
    std::string group = digits.substr(3 * i, 3);
    words[i] = ThreeDigitWords(group, own[i]);
    if (group != "000" && kScaleOne[i][0] != 0)
      words[i] += std::string(" ") + (group == "001" ? kScaleOne[i] : kScaleMany[i]);
  }
  int last = -1;
  for (int i = 0; i < 5; ++i)
    if (!words[i].empty()) last = i;
  if (last < 0) return kUnits[0];  // only when the last 15 digits are all zeros

  std::string result;
  bool earlier = false;
  for (int i = 0; i <= last; ++i) {
    if (i == last && earlier && !own[last]) result += "e ";
    result += words[i];
    if (!words[i].empty()) earlier = true;
  }
  if (result.compare(0, 6, "um mil") == 0 && result.compare(0, 7, "um milh") != 0)
    result.erase(0, 3);
  return result;
}

std::string NumberWordFileName(const std::string& word) {
  std::string name;
  for (char c : word) {
    if (c == '\xE3') c = 'a';
    if (c == '\xF5') c = 'o';
    name += c;
  }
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
    if (!ReadWordSamples(Speech().letterFolder + name + ".wav", samples)) continue;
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
  y += m >= 0 ? m / 12 : (m - 11) / 12;
  m = ((m % 12) + 12) % 12 + 1;
  // Days since 1 January 1970 (a Thursday), counted in 400-year eras from 1 March of year 0.
  if (m <= 2) --y;
  int64_t era = (y >= 0 ? y : y - 399) / 400;
  int64_t yoe = y - era * 400;
  int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + static_cast<int64_t>(day) - 1;
  int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  int64_t days = era * 146097 + doe - 719468;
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
