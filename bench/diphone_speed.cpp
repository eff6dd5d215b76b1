// Speed of the built-in voice against espeak-ng on a long Portuguese text.
//
//     bench_diphone_speed [--words=N] [--runs=N] [--keep]
//
// Reads hexagram texts from the build's data root until at least N words (default 2000) are
// gathered, then speaks them to WAVE files, one after the other:
//   1. in this process: the phonetic translator and the diphone synthesizer, the output hook
//      catching every flush (the synthesizer's own speed);
//   2. the whole process as a user runs it: `arauto-fala --wav=FILE --file=TEXT` (start-up,
//      configuration, voice data, the text reader and the writing of the file included);
//   3. `espeak-ng -v pt-br -w FILE -f TEXT` on the same text;
//   4. the MBROLA voice against its peer over the same br4 voice, in pairs run one after the
//      other (--runs, default 5): `arauto-fala --server=3 --wav=FILE --file=TEXT` and
//      `espeak-ng -v mb-br4 -w FILE -f TEXT` (left out when mbrola or br4 is not installed).
// For the processes it prints the elapsed time, the processor time (user + system, the
// children it has waited for included, which other work on the machine disturbs less) and the
// peak memory, and the ratios against espeak-ng; for the pairs min / median / max of each and
// of the ratio within each pair, and the machine's load. The data root is found next to the executable (share/hexafala) or named by
// HEXAFALA_DATA; arauto-fala is looked for beside this benchmark.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include "platform/core/platform.h"
#include "platform/os/files.h"
#include "speech/diphone.h"
#include "speech/speak_text.h"
#include "speech/prompts.h"
#include "speech/translator.h"
#include "tools/measure/voice_measures.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

fs::path DataRoot() {
  if (const char* env = std::getenv("HEXAFALA_DATA")) return env;
  return fs::path(plat::ExecutableFolder()) / "share/hexafala";
}

// The peak resident memory of this process, in KiB.
long PeakMemoryKiB() {
  std::ifstream status("/proc/self/status");
  std::string key;
  while (status >> key) {
    if (key == "VmHWM:") {
      long kib = 0;
      status >> kib;
      return kib;
    }
    status.ignore(1 << 12, '\n');
  }
  return -1;
}

struct ProcessRun {
  bool ok = false;
  double elapsed = 0;   // seconds
  double processor = 0; // user + system seconds
  long peakKiB = 0;
};

// Runs a program (output to /dev/null) and measures it as the shell's time would.
ProcessRun RunProcess(const std::vector<std::string>& args) {
  ProcessRun r;
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  auto start = Clock::now();
  pid_t pid = fork();
  if (pid < 0) return r;
  if (pid == 0) {
    int null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
      dup2(null, 1);
      dup2(null, 2);
    }
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  struct rusage usage {};
  if (wait4(pid, &status, 0, &usage) != pid) return r;
  r.elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  r.processor = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
                usage.ru_stime.tv_usec / 1e6;
  r.peakKiB = usage.ru_maxrss;
  r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return r;
}

}  // namespace

// The load average over the last minute, as uptime prints it.
double LoadAverage() {
  std::ifstream f("/proc/loadavg");
  double load = -1;
  f >> load;
  return load;
}

// min / median / max of a list of numbers.
struct Spread {
  double min, median, max;
};
Spread SpreadOf(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return {v.front(), v[v.size() / 2], v.back()};
}

// The MBROLA voice against espeak-ng's over br4, pair by pair.
void CompareMbrola(const fs::path& work, const std::string& text, int runs) {
  if (!fs::exists("/usr/share/mbrola/br4/br4")) {
    std::printf("MBROLA voice: the br4 voice is not installed (not measured)\n");
    return;
  }
  const std::string fala = plat::ExecutableFolder() + "/arauto-fala";
  std::vector<double> oursElapsed, peerElapsed, oursCpu, peerCpu, ratio;
  double loadBefore = LoadAverage();
  for (int i = 0; i < runs; ++i) {
    ProcessRun ours = RunProcess({fala, "--server=3", "--wav=" + (work / "mbrola.wav").string(),
                                  "--file=" + text});
    ProcessRun peer = RunProcess({"espeak-ng", "-v", "mb-br4", "-w",
                                  (work / "mb-br4.wav").string(), "-f", text});
    if (!ours.ok || !peer.ok) {
      std::printf("MBROLA voice: %s could not be run\n", ours.ok ? "espeak-ng -v mb-br4" : fala.c_str());
      return;
    }
    oursElapsed.push_back(ours.elapsed);
    peerElapsed.push_back(peer.elapsed);
    oursCpu.push_back(ours.processor);
    peerCpu.push_back(peer.processor);
    ratio.push_back(ours.elapsed / peer.elapsed);
  }
  auto line = [](const char* what, const std::vector<double>& v, const char* unit) {
    Spread s = SpreadOf(v);
    std::printf("  %-44s min %.3f  median %.3f  max %.3f%s\n", what, s.min, s.median, s.max, unit);
  };
  std::printf("MBROLA voice, %d pairs (load %.2f before, %.2f after):\n", runs, loadBefore,
              LoadAverage());
  line("arauto-fala --server=3 --wav, elapsed", oursElapsed, " s");
  line("espeak-ng -v mb-br4 -w, elapsed", peerElapsed, " s");
  line("arauto-fala --server=3 --wav, processor", oursCpu, " s");
  line("espeak-ng -v mb-br4 -w, processor", peerCpu, " s");
  line("elapsed, ours / peer in each pair", ratio, " (target: at most 1)");
}

int main(int argc, char** argv) {
  size_t wanted = 2000;
  int runs = 5;
  bool keep = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a.rfind("--words=", 0) == 0) {
      wanted = std::stoul(a.substr(8));
    } else if (a.rfind("--runs=", 0) == 0) {
      runs = std::max(1, std::atoi(a.c_str() + 7));
    } else if (a == "--keep") {
      keep = true;
    } else {
      std::cerr << "usage: bench_diphone_speed [--words=N] [--runs=N] [--keep]\n";
      return 2;
    }
  }
  const fs::path root = DataRoot();
  const fs::path voice = root / "winara/som/difones";
  const fs::path texts = root / "winara/hexafala";

  // The text: whole hexagram texts, in order, until enough words are gathered.
  std::vector<std::string> lines;
  size_t words = 0;
  for (int n = 1; n <= 64 && words < wanted; ++n) {
    std::ifstream f(texts / ("ICH" + std::to_string(n) + ".TXT"), std::ios::binary);
    std::string line;
    while (std::getline(f, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      bool inWord = false;
      for (char ch : line) {
        bool letter = spc::IsRunLetter(static_cast<uint8_t>(ch));
        if (letter && !inWord) ++words;
        inWord = letter;
      }
      lines.push_back(line);
    }
  }
  if (words < wanted) {
    std::cerr << "bench_diphone_speed: only " << words << " words in " << texts << "\n";
    return 1;
  }

  const fs::path work =
      fs::temp_directory_path() /
      ("hexafala-bench-" + std::to_string(Clock::now().time_since_epoch().count()));
  fs::create_directories(work);

  // The built-in voice: load the voice data as the synthesizer's start does, then speak.
  auto start = Clock::now();
  std::vector<uint8_t> indexBytes, dataBytes;
  {
    std::ifstream ind(voice / "REDIRER2.IND", std::ios::binary);
    std::ifstream dif(voice / "REDIRER2.DIF", std::ios::binary);
    indexBytes.assign(std::istreambuf_iterator<char>(ind), {});
    dataBytes.assign(std::istreambuf_iterator<char>(dif), {});
  }
  spc::InitDiphoneSynth();
  if (!spc::LoadDiphoneDatabase(indexBytes, std::move(dataBytes)) ||
      !spc::LoadRules((voice / "regras.rgr").string()) ||
      !spc::LoadExceptions((voice / "portug.exc").string())) {
    std::cerr << "bench_diphone_speed: no voice data in " << voice << " (build hexafala_data)\n";
    return 1;
  }
  // Each flush goes straight to the file, as a player would take it.
  std::ofstream wav(work / "builtin.wav", std::ios::binary | std::ios::trunc);
  uint8_t header[spc::kWavHeaderSize] = {};
  wav.write(reinterpret_cast<const char*>(header), sizeof header);
  size_t audioSamples = 0;
  spc::DiphoneSynthState().output = [&](const uint8_t* p, size_t n) {
    wav.write(reinterpret_cast<const char*>(p), static_cast<std::streamsize>(n));
    audioSamples += n;
  };
  double translating = 0;
  for (const std::string& run : voice_measures::Runs(lines)) {
    auto t = Clock::now();
    std::string phonetic = spc::TranslateToPhonetic(run);
    translating += std::chrono::duration<double>(Clock::now() - t).count();
    spc::SpeakPhonetic(phonetic, 0);
  }
  spc::BuildWavHeader(header, static_cast<uint32_t>(audioSamples), spc::kSynthRate, 8, 1);
  wav.seekp(0);
  wav.write(reinterpret_cast<const char*>(header), sizeof header);
  wav.close();
  double ours = std::chrono::duration<double>(Clock::now() - start).count();
  long ourPeak = PeakMemoryKiB();

  // The same text as a file, for the two processes.
  {
    std::ofstream f(work / "text.txt", std::ios::binary);
    for (const std::string& line : lines) f << plat::Cp1252ToUtf8(line) << "\n";
  }
  const std::string text = (work / "text.txt").string();
  const std::string fala = plat::ExecutableFolder() + "/arauto-fala";
  ProcessRun whole = RunProcess({fala, "--wav=" + (work / "arauto-fala.wav").string(),
                                 "--file=" + text});
  ProcessRun espeak =
      RunProcess({"espeak-ng", "-v", "pt-br", "-w", (work / "espeak.wav").string(), "-f", text});

  std::printf("Text: %zu words from the hexagram texts\n", words);
  std::printf("Built-in voice in this process: %.3f s to speak %.1f s of audio (%.0f times faster "
              "than real time), peak memory %ld KiB\n",
              ours, audioSamples / double(spc::kSynthRate),
              audioSamples / double(spc::kSynthRate) / ours, ourPeak);
  std::printf("  of which %.3f s in the phonetic translator\n", translating);
  auto show = [](const char* what, const ProcessRun& r) {
    if (!r.ok) {
      std::printf("%s: could not be run\n", what);
      return;
    }
    std::printf("%s: %.3f s elapsed, %.3f s of processor time, peak memory %ld KiB\n", what,
                r.elapsed, r.processor, r.peakKiB);
  };
  show("arauto-fala --wav (whole process)", whole);
  show("espeak-ng -v pt-br -w (whole process)", espeak);
  if (whole.ok && espeak.ok) {
    std::printf("Whole process against espeak-ng: %.1f times faster elapsed, %.1f times less "
                "processor time (target: at least 10); peak memory %.1f MB (target: under 16)\n",
                espeak.elapsed / whole.elapsed, espeak.processor / whole.processor,
                whole.peakKiB / 1024.0);
    std::printf("In-process synthesizer against espeak-ng: %.1f times faster\n",
                espeak.elapsed / ours);
  }
  CompareMbrola(work, text, runs);
  if (keep) {
    std::printf("Audio kept in %s\n", work.c_str());
  } else {
    fs::remove_all(work);
  }
  return 0;
}
