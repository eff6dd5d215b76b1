// The braille display, measured on a real braille daemon whose virtual driver this program plays
// (the daemon runs as its child, on a private port and in a private folder), and the translation
// compared with liblouis's Portuguese table.
//
//     bench_braille [--rounds=N] [--words=N]
//
// 1. Row to dots: the cursor row changes (a write on the headless console) until the new cells
//    arrive at the display; p50 and p95 over N rounds (default 200).
// 2. Key to queue: a key is pressed on the display until the console's key queue holds it; and,
//    beside it, the daemon's own share: the same keys until a bare client of the daemon (its
//    client library alone, waiting in brlapi_readKeyWithTimeout) has them.
// 3. Opening with no daemon listening: the time the console's start loses to the look-up.
// 4. N words (default 300) of the hexagram texts, spread over all 64, translated here and by
//    `lou_translate --forward unicode.dis,pt-pt-g1.utb`: the share of words with the same cells,
//    and the differences sorted into kinds, with examples.
// The data root is found next to the executable (share/hexafala) or named by HEXAFALA_DATA.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <brlapi.h>

#include "console/braille.h"
#include "console/console.h"
#include "platform/clients/brlapi/brlapi_display.h"
#include "platform/core/platform.h"
#include "platform/os/files.h"
#include "tests/support/fake_braille_display.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using testing_support::FakeBrailleDisplay;

namespace {

fs::path DataRoot() {
  if (const char* env = std::getenv("HEXAFALA_DATA")) return env;
  return fs::path(plat::ExecutableFolder()) / "share/hexafala";
}

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  size_t i = static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
  return v[i];
}

void Report(const char* what, const std::vector<double>& ms, int lost) {
  std::printf("%-34s n=%zu  p50 %.2f ms  p95 %.2f ms  max %.2f ms  (lost %d)\n", what, ms.size(),
              Percentile(ms, 0.5), Percentile(ms, 0.95),
              ms.empty() ? 0.0 : *std::max_element(ms.begin(), ms.end()), lost);
}

// A clean headless console in a scratch data root.
fs::path StartConsole() {
  fs::path root = fs::temp_directory_path() / ("hexafala-bench-braille-" + std::to_string(::getpid()));
  fs::create_directories(root / "windows");
  fs::create_directories(root / "config");
  setenv("HEXAFALA_DATA", root.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
  plat::Options o;
  o.frontend = "headless";
  std::string error;
  if (!plat::Init(o, error)) {
    std::fprintf(stderr, "headless front end: %s\n", error.c_str());
    std::exit(1);
  }
  con::InitConsole();
  return root;
}

// The daemon's own hand-over of a display key: a bare client in the display's tty mode reads
// the keys as they come.
void BareClientKeys(FakeBrailleDisplay& display, int rounds) {
  std::vector<uint8_t> memory(brlapi_getHandleSize());
  brlapi_handle_t* handle = reinterpret_cast<brlapi_handle_t*>(memory.data());
  std::string host = display.Host();
  brlapi_connectionSettings_t settings = BRLAPI_SETTINGS_INITIALIZER;
  settings.host = host.data();
  if (brlapi__openConnection(handle, &settings, nullptr) < 0) {
    std::printf("bare client: no connection to the daemon\n");
    return;
  }
  if (brlapi__enterTtyModeWithPath(handle, nullptr, 0, nullptr) < 0) {
    std::printf("bare client: no tty mode\n");
    brlapi__closeConnection(handle);
    return;
  }
  std::vector<double> keyMs;
  int lost = 0;
  for (int i = 0; i < rounds; ++i) {
    auto t0 = Clock::now();
    display.Send(i % 2 ? "LnUp" : "LnDn");
    brlapi_keyCode_t code = 0;
    if (brlapi__readKeyWithTimeout(handle, 2000, &code) != 1) {
      ++lost;
      continue;
    }
    keyMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
  }
  Report("display key to a bare client", keyMs, lost);
  brlapi__leaveTtyMode(handle);
  brlapi__closeConnection(handle);
}

void Latencies(int rounds) {
  FakeBrailleDisplay display(40);
  if (!display.Started()) {
    std::printf("no braille daemon: %s\n", display.Why().c_str());
    return;
  }
  BareClientKeys(display, rounds);
  setenv("BRLAPI_HOST", display.Host().c_str(), 1);
  fs::path root = StartConsole();
  con::OpenConsole();
  if (!con::BrailleState().inUse) {
    std::printf("the console did not find the daemon's display\n");
    return;
  }
  // Row to dots.
  std::vector<double> rowMs;
  int lost = 0;
  for (int i = 0; i < rounds; ++i) {
    std::string text = "Linha " + std::to_string(1000 + i);
    std::string braille = con::TranslateToBraille(text);
    std::vector<uint8_t> want = con::BraillePatterns(braille, 40);
    size_t mark = display.Rows().size();
    auto t0 = Clock::now();
    con::GotoXY(1, 5);
    con::Out() << text << std::flush;
    int at = display.WaitForRow([&](const std::vector<uint8_t>& r) { return r == want; }, 2000, mark);
    if (at < 0) {
      ++lost;
      continue;
    }
    rowMs.push_back(std::chrono::duration<double, std::milli>(display.Rows()[at].at - t0).count());
  }
  Report("cursor row to dots at the display", rowMs, lost);
  // Key to queue.
  std::vector<double> keyMs;
  lost = 0;
  for (int i = 0; i < rounds; ++i) {
    auto t0 = Clock::now();
    display.Send(i % 2 ? "LnUp" : "LnDn");
    auto deadline = t0 + std::chrono::seconds(2);
    bool got = false;
    while (Clock::now() < deadline) {
      if (con::KeyPressed()) {
        got = true;
        break;
      }
      plat::Braille().WaitInput(20);
    }
    if (!got) {
      ++lost;
      continue;
    }
    keyMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    while (con::KeyPressed()) con::ReadKey();
  }
  Report("display key to the key queue", keyMs, lost);
  con::CloseBrailleDisplay();
  plat::Shutdown();
  fs::remove_all(root);
}

void OpeningWithoutDaemon(int rounds) {
  setenv("BRLAPI_HOST", "127.0.0.1:59999", 1);
  fs::path root = StartConsole();
  std::vector<double> ms;
  for (int i = 0; i < rounds; ++i) {
    auto t0 = Clock::now();
    bool opened = plat::Braille().Open(0xC000);
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    if (opened) plat::Braille().Close();
  }
  Report("opening with no daemon (fails)", ms, 0);
  plat::Shutdown();
  fs::remove_all(root);
}

// ---- The translation against liblouis.

std::string Utf8(const std::string& cp1252) { return plat::Cp1252ToUtf8(cp1252); }

std::string UnicodeCells(const std::vector<uint8_t>& dots) {
  std::string s;
  for (uint8_t d : dots) {
    unsigned cp = 0x2800 + d;
    s += static_cast<char>(0xE0 | (cp >> 12));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return s;
}

bool HasCapital(const std::string& w) {
  for (unsigned char c : w)
    if ((c >= 'A' && c <= 'Z') || (c >= 192 && c <= 222 && c != 215)) return true;
  return false;
}
bool HasDigit(const std::string& w) {
  return std::any_of(w.begin(), w.end(), [](char c) { return c >= '0' && c <= '9'; });
}
bool HasPunctuation(const std::string& w) {
  for (unsigned char c : w)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c >= 192))
      return true;
  return false;
}
bool HasAccent(const std::string& w) {
  for (unsigned char c : w)
    if (c >= 192) return true;
  return false;
}

// Translates the words here and with liblouis; prints the share that reads the same and the
// differences by kind.
void Compare(const std::vector<std::string>& words, const char* title) {
  fs::path in = fs::temp_directory_path() / ("hexafala-louis-" + std::to_string(::getpid()) + ".txt");
  fs::path out = in;
  out += ".out";
  {
    std::ofstream f(in, std::ios::binary);
    for (const auto& w : words) f << Utf8(w) << "\n";
  }
  std::string cmd = "lou_translate --forward unicode.dis,pt-pt-g1.utb < " + in.string() + " > " +
                    out.string();
  if (std::system(cmd.c_str()) != 0) {
    std::printf("lou_translate failed\n");
    return;
  }
  std::vector<std::string> louis;
  {
    std::ifstream f(out, std::ios::binary);
    std::string l;
    while (std::getline(f, l)) louis.push_back(l);
  }
  fs::remove(in);
  fs::remove(out);
  if (louis.size() != words.size()) {
    std::printf("lou_translate gave %zu lines for %zu words\n", louis.size(), words.size());
    return;
  }
  size_t same = 0;
  std::map<std::string, std::vector<std::string>> kinds;
  std::map<std::string, int> present;
  for (size_t i = 0; i < words.size(); ++i) {
    con::InitBraille();
    std::string b = con::TranslateToBraille(words[i]);
    std::string ours = UnicodeCells(con::BraillePatterns(b, static_cast<int>(b.size())));
    std::string kind = HasDigit(words[i])        ? "numbers"
                       : HasCapital(words[i])     ? "capitals"
                       : HasPunctuation(words[i]) ? "punctuation"
                       : HasAccent(words[i])      ? "accented letters"
                                                  : "plain letters";
    present[kind] += 1;
    if (std::getenv("BENCH_BRAILLE_LIST"))
      std::printf("%s\t%s\t%s\n", Utf8(words[i]).c_str(), ours.c_str(), louis[i].c_str());
    if (ours == louis[i]) {
      ++same;
      continue;
    }
    kinds[kind].push_back(Utf8(words[i]) + "  here " + ours + "  liblouis " + louis[i]);
  }
  std::printf("words by kind:");
  for (const auto& [kind, n] : present) std::printf("  %s %d", kind.c_str(), n);
  std::printf("\n");
  std::printf("%s: %zu of %zu words the same (%.1f%%)\n", title, same, words.size(), 100.0 * static_cast<double>(same) / static_cast<double>(words.size()));
  for (const auto& [kind, list] : kinds) {
    std::printf("  %s: %zu\n", kind.c_str(), list.size());
    for (size_t i = 0; i < list.size() && i < 8; ++i) std::printf("    %s\n", list[i].c_str());
  }
}


void AgainstLiblouis(size_t wanted) {
  if (std::system("command -v lou_translate >/dev/null 2>&1") != 0) {
    std::printf("lou_translate is not installed (Debian liblouis-bin): no comparison\n");
    return;
  }
  // The words of every text, in order; then `wanted` distinct ones spread over the whole.
  std::vector<std::string> all;
  std::set<std::string> seen;
  for (int n = 1; n <= 64; ++n) {
    std::ifstream in(DataRoot() / "winara/hexafala" / ("ICH" + std::to_string(n) + ".TXT"),
                     std::ios::binary);
    std::string w;
    while (in >> w)
      if (seen.insert(w).second) all.push_back(w);
  }
  if (all.empty()) {
    std::printf("no hexagram texts under %s\n", DataRoot().c_str());
    return;
  }
  std::vector<std::string> words;
  for (size_t i = 0; i < wanted && i < all.size(); ++i) words.push_back(all[i * all.size() / wanted]);
  Compare(words, "words spread over the texts");
  // The harder ones: every distinct word with a digit, a capital after its first letter, or a
  // sign other than a closing comma or full stop.
  std::vector<std::string> hard;
  for (const auto& w : all) {
    bool odd = HasDigit(w);
    for (size_t i = 0; i < w.size() && !odd; ++i) {
      unsigned char c = static_cast<unsigned char>(w[i]);
      bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c >= 192;
      bool closing = (c == ',' || c == '.') && i + 1 == w.size();
      if ((!letter && !closing) || (i > 0 && HasCapital(std::string(1, static_cast<char>(c))))) odd = true;
    }
    if (odd && hard.size() < wanted) hard.push_back(w);
  }
  Compare(hard, "words with numbers, capitals inside or other signs");
  // The translation's own cases: ordinals, decimals, a letter after a number, mixed capitals,
  // brackets, quotation marks, dashes, fractions, powers, the euro sign.
  Compare({"3\xAA", "1\xBA", "2as.", "1.000", "3.14", "12,5", "3a", "ABCdef", "(casa)", "(12)",
           "\xABsim\xBB", "\x93sim\x94", "5%", "x\x96y", "\xBE", "m\xB2", "\x80", "M\xE3o-de-obra"},
          "the translation's own cases");
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 200;
  size_t words = 300;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a.rfind("--rounds=", 0) == 0) rounds = std::atoi(a.c_str() + 9);
    if (a.rfind("--words=", 0) == 0) words = static_cast<size_t>(std::atoi(a.c_str() + 8));
  }
  fs::path data = DataRoot();
  Latencies(rounds);
  OpeningWithoutDaemon(rounds);
  setenv("HEXAFALA_DATA", data.c_str(), 1);
  AgainstLiblouis(words);
  return 0;
}
