// Key-to-silence: the time from a key reaching the message queue until the audio device has
// stopped producing the sound the key cut (the device period in flight included), over many
// cuts at random moments of sounds played by the WAV engine; and key-to-echo: from a typed
// character reaching the queue in the question field until the first sample of its character
// sound is handed to the device.
//
// Two kinds of cut:
//   queued     every block of the sound is on the device and the engine waits for messages
//              while it plays (as PlayWaveFile does at the end of a file);
//   streaming  the sound is longer than the 16 blocks the device holds: the engine is still
//              handing over blocks, waiting for a free slot when the key comes.
// Sounds: a tone (PlayWaveData), recorded prompts (PlayWaveFile) and the built-in voice
// (SpeakText); speech servers that play through the WAV engine get a line each (Servers()).
// Front ends:
//   headless   virtual time (tone only): the key is a script line timed at the chosen moment;
//              the sound stops at the device reset (plat::headless::LastResetUs);
//   real       SDL's dummy audio driver (paced in real time, no sound card needed) and its dummy
//              video driver: a second thread posts the key; the sound ends when the last period
//              that carried sound has been played out. The audio callback also counts underruns
//              (periods it came too late for), printed with the device period.
//   sound      a private PulseAudio started by the benchmark (a null sink, when `pulseaudio`
//   server     and `parec` are installed), played through SDL's pulseaudio driver: the sound
//              ends when the last audible sample reaches the sink's monitor, recorded as it is
//              made; beside it the device's own figure, as on the real front end.
//
// usage: bench_key_to_silence [--cuts=N] [--period=FRAMES]  (FRAMES at 11025 per second)
//                             [--headless-only|--real-only|--sound-server-only]
// Each speech server that plays through the WAV engine also gets a first-sample line: from
// ServerSpeak of a short sentence, at a random moment of the device's period, until its first
// period is handed to the device.
// Prints, for each case, min / p50 / p95 / max in milliseconds. Targets on the real front end:
// key-to-silence at most one device period + 1 ms (p95 and max), key-to-echo at most 30 ms, the
// first sample of a short sentence within 10 ms.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/consultation.h"
#include "bench/post_key.h"
#include "bench/stats.h"
#include "console/console.h"
#include "console/wave_engine.h"
#include "editor/line_editor.h"
#include "engines/server.h"
#include "platform/frontends/headless/headless.h"
#include "platform/core/platform.h"
#include "platform/frontends/sdl/sdl_frontend.h"
#include "speech/prompts.h"
#include "speech/speak_text.h"
#include "speech/speech.h"

namespace {

constexpr uint32_t kRate = 11025;

// A long 8-bit mono tone (a sound whose every sample is audible).
std::vector<uint8_t> LongSound(uint32_t seconds) {
  std::vector<uint8_t> s(kRate * seconds);
  for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<uint8_t>((i / 12) % 2 ? 96 : 160);
  return s;
}

bool Start(const std::string& frontend, std::string& error) {
  plat::Options options;
  options.frontend = frontend;
  if (!plat::Init(options, error)) return false;
  app::InitProgram();
  con::OpenConsole();
  return true;
}

void DrainKeys() {
  while (con::KeyPressed()) con::ReadKey();
}

// ---- Headless: virtual time.

void Headless(int cuts, uint32_t seconds, uint32_t maxDelayMs, Stats& out) {
  std::string error;
  if (!Start("headless", error)) {
    std::printf("headless front end: %s\n", error.c_str());
    return;
  }
  std::mt19937 rng(12345);
  std::uniform_int_distribution<uint32_t> delay(20, maxDelayMs);
  std::vector<uint8_t> sound = LongSound(seconds);
  for (int i = 0; i < cuts; ++i) {
    plat::headless::ClearRecords();
    uint64_t keyUs = (plat::headless::NowMicros() / 1000 + delay(rng)) * 1000;
    plat::headless::AddScriptLine("@" + std::to_string(keyUs / 1000) + " key Enter");
    wav::PlayWaveData(sound.data(), static_cast<uint32_t>(sound.size()), kRate, 8, 1);
    while (wav::IsWavePlaying()) plat::WaitMessage();
    uint64_t silentUs = plat::headless::LastResetUs();
    if (silentUs >= keyUs) out.Add(static_cast<double>(silentUs - keyUs) / 1000.0);
    else ++out.unmeasured;
    DrainKeys();
  }
  plat::Shutdown();
}

// ---- Real: SDL's dummy drivers, real time.

// One cut on the real path: play() makes the sound and returns once the key stopped it (or the
// sound ended). Adds the key-to-silence time to out and the key-to-reset time to software.
void RealCut(uint32_t delayMs, const std::function<void()>& play, Stats& out, Stats& software) {
  std::atomic<uint64_t> keyUs{0};
  // Joined also when the program is ended meanwhile (a signal closes it from inside play()).
  std::jthread key(PostKeyLater<std::atomic<uint64_t>>, delayMs, uint8_t{13}, std::ref(keyUs));
  play();
  key.join();
  while (wav::IsWavePlaying()) plat::WaitMessage();
  // Let the device run two more periods, so that the period after the reset has been made.
  plat::sdl::WaveTiming t = plat::Sdl().GetWaveTiming();
  plat::Sleep(2 * t.periodUs / 1000 + 2);
  t = plat::Sdl().GetWaveTiming();
  if (t.soundEndUs >= keyUs) {
    out.Add(static_cast<double>(t.soundEndUs - keyUs) / 1000.0);
    if (t.lastResetUs >= keyUs) software.Add(static_cast<double>(t.lastResetUs - keyUs) / 1000.0);
  } else {
    ++out.unmeasured;  // nothing was sounding when the key came
  }
  DrainKeys();
}

struct RealCase {
  std::string name;
  uint32_t maxDelayMs;
  std::function<void()> play;
  int cuts;
  Stats silence, reset;
};

// A WAVE file of 8-bit mono samples at 11025 Hz.
bool WriteWave(const std::string& path, const std::vector<uint8_t>& samples) {
  std::vector<uint8_t> image(44 + samples.size());
  wav::WriteWaveHeader(image.data(), static_cast<uint32_t>(samples.size()), kRate, 8, 1);
  std::copy(samples.begin(), samples.end(), image.begin() + 44);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(image.data(), 1, image.size(), f) == image.size();
  return std::fclose(f) == 0 && ok;
}

// The samples of a recorded prompt (8-bit mono 11025 Hz, as the prompts are made); empty when
// it cannot be read.
std::vector<uint8_t> PromptSamples(const std::string& name) {
  std::string path = plat::MapPath(spc::PromptFile(name));
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return {};
  std::vector<uint8_t> image;
  uint8_t buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) image.insert(image.end(), buf, buf + n);
  std::fclose(f);
  wav::WaveImageInfo info;
  if (!wav::ParseWaveImage(image.data(), image.size(), info) || info.format.bits != 8 ||
      info.format.channels != 1 || info.format.rate != kRate)
    return {};
  return std::vector<uint8_t>(info.data, info.data + info.dataLength);
}

uint32_t Ms(size_t samples) { return static_cast<uint32_t>(samples * 1000 / kRate); }

// Speech servers that play through the WAV engine get one line each: the text-to-speech front
// end over mbrola (kind 3) and the espeak-ng voice (kind 4). Each is opened as the speech layer
// opens it from the configuration, and spoken to as the program speaks a text: SpeakText hands
// it over, and the speech layer's wait stops it when the key comes. (The system voices of kinds
// 5 and 54 play through speech-dispatcher's own audio; bench_speech_servers measures them.)
struct ServerCase {
  std::string name;
  int kind;
};
std::vector<ServerCase> Servers() {
  return {{"text-to-speech over mbrola (kind 3)", 3}, {"espeak-ng voice (kind 4)", 4}};
}

bool OpenServer(int kind) {
  if (!eng::OpenSpeechServer(0, 0, 0, kind)) return false;
  spc::SpeechState().serverActive = true;
  spc::SpeechState().serverKind = kind;
  return true;
}

void CloseServer() {
  eng::CloseSpeechServer();
  spc::SpeechState().serverActive = false;
}

void SpeakThroughServer(const std::string& text) {
  spc::SpeakText(text);
  spc::WaitSpeech();
}

// The first sample of a short sentence at the device: from ServerSpeak until the first period
// carrying its audio is handed to the device, the device idle before each.
void FirstSample(int tries, Stats& out) {
  const std::string sentence = "Sim, tudo bem.";
  std::mt19937 rng(2468);
  for (int i = 0; i < tries; ++i) {
    spc::WaitSpeech();
    plat::sdl::WaveTiming t = plat::Sdl().GetWaveTiming();
    // Two periods of silence, so that the next sound starts anew, and a random part of a third:
    // the sentence comes at any moment of the device's period, as a user's does.
    plat::Sleep(2 * t.periodUs / 1000 + 2);
    std::this_thread::sleep_for(std::chrono::microseconds(
        std::uniform_int_distribution<uint32_t>(0, t.periodUs)(rng)));
    uint64_t beginUs = plat::MonotonicMicros();
    eng::ServerSpeak(sentence);
    for (;;) {
      t = plat::Sdl().GetWaveTiming();
      if (t.soundStartUs >= beginUs) {
        out.Add(static_cast<double>(t.soundStartUs - beginUs) / 1000.0);
        break;
      }
      if (plat::MonotonicMicros() - beginUs > 1000000) {
        ++out.unmeasured;
        break;
      }
      eng::ServerIsSpeaking(false);  // a server speaking on a thread of its own is served
      plat::Sleep(1);
    }
    eng::ServerStop();
    while (wav::IsWavePlaying()) plat::WaitMessage();
  }
}

// Key-to-echo in the question field: from a typed character reaching the platform until the
// first sample of its character sound is handed to the device. Keys come 150 to 450 ms apart,
// so some cut the echo before them.
void EchoInQuestionField(int keys, std::mt19937& rng, Stats& out) {
  con::ClrScr();
  con::GotoXY(1, 23);
  std::atomic<bool> done{false};
  // Stopped and joined also when the program is ended while it types (a signal closes it).
  std::jthread typist([&](std::stop_token stop) {
    std::uniform_int_distribution<uint32_t> gap(150, 450);
    std::uniform_int_distribution<int> letter('a', 'z');
    for (int i = 0; i < keys && !stop.stop_requested(); ++i) {
      std::atomic<uint64_t> keyUs{0};
      PostKeyLater(gap(rng), static_cast<uint8_t>(letter(rng)), keyUs);
      // The echo starts within a few periods; give up on this key after a second.
      for (;;) {
        plat::sdl::WaveTiming t = plat::Sdl().GetWaveTiming();
        if (t.soundStartUs >= keyUs) {
          out.Add(static_cast<double>(t.soundStartUs - keyUs) / 1000.0);
          break;
        }
        if (plat::MonotonicMicros() - keyUs > 1000000 || stop.stop_requested()) {
          ++out.unmeasured;
          break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }
    std::atomic<uint64_t> enterUs{0};
    PostKeyLater(100, 13, enterUs);
    done = true;
  });
  std::string question;
  ed::EditLine(question);
  typist.join();
  DrainKeys();
}

struct FirstCase {
  std::string name;
  Stats first;
};

bool Real(int cuts, uint16_t period, std::vector<RealCase>& cases, Stats& echo,
          std::vector<FirstCase>& firsts, double& periodMs) {
  plat::Sdl().PreferDrivers("dummy", "dummy");
  plat::Sdl().PreferPeriodFrames(period);
  std::string error;
  if (!Start("window", error)) {
    std::printf("real front end: %s\n", error.c_str());
    return false;
  }
  spc::StartSpeech(0, app::PromptFolderSetting());
  // The device opens with the first sound and stays open.
  std::vector<uint8_t> click(kRate / 10, 128);
  if (int r = wav::PlayWaveData(click.data(), static_cast<uint32_t>(click.size()), kRate, 8, 1)) {
    std::printf("real front end: the audio device did not open (code %d)\n", r);
    plat::Shutdown();
    return false;
  }
  while (wav::IsWavePlaying()) plat::WaitMessage();

  static std::vector<uint8_t> shortTone = LongSound(3), longTone = LongSound(20);
  auto data = [](const std::vector<uint8_t>& s) {
    return [&s] { wav::PlayWaveData(s.data(), static_cast<uint32_t>(s.size()), kRate, 8, 1); };
  };
  cases.push_back({"real, tone queued (3 s)", 500, data(shortTone), cuts, {}, {}});
  cases.push_back({"real, tone streaming (20 s)", 500, data(longTone), cuts / 2, {}, {}});

  // Prompts: a long one played whole from its file (every block queued), and a file made of all
  // the prompts one after another (about half a minute), which the engine is still streaming
  // when the key comes.
  static const char* kPrompts[] = {"ICFORMU", "ICMOEDA", "ICOPCAO", "ICFINAL", "ICJOGADA"};
  std::vector<uint8_t> longest, all;
  std::string longestName;
  for (const char* p : kPrompts) {
    std::vector<uint8_t> s = PromptSamples(p);
    if (s.size() > longest.size()) {
      longest = s;
      longestName = p;
    }
    all.insert(all.end(), s.begin(), s.end());
  }
  while (!all.empty() && all.size() < 30 * kRate) all.insert(all.end(), all.begin(), all.end());
  if (!longest.empty() && longest.size() <= wav::kSlotCount * wav::kBlockSize) {
    std::string path = plat::MapPath(spc::PromptFile(longestName));
    cases.push_back({"real, prompt queued (" + longestName + " " +
                         std::to_string(Ms(longest.size())) + " ms)",
                     Ms(longest.size()) * 4 / 5, [path] { wav::PlayWaveFile(path); }, cuts, {}, {}});
  } else {
    std::printf("real front end: no recorded prompt found to play\n");
  }
  std::string longFile = "/tmp/hexafala-bench-long-prompt.wav";
  if (!all.empty() && WriteWave(longFile, all)) {
    cases.push_back({"real, prompt streaming (" + std::to_string(Ms(all.size()) / 1000) + " s)",
                     1500, [longFile] { wav::PlayWaveFile(longFile); }, cuts / 2, {}, {}});
  }

  // The built-in voice: one word (queued whole), and a long text, synthesized piece by piece
  // while it is spoken.
  const std::string word = "consulta";
  const std::string text =
      "O sol nasce a leste e se p\xF5" "e a oeste; as nuvens passam sobre as montanhas, e a "
      "chuva cai sobre os campos. Quem observa o c\xE9u com paci\xEAncia aprende o tempo das "
      "coisas, e quem escuta com aten\xE7\xE3o entende o que as palavras n\xE3o dizem.";
  cases.push_back({"real, built-in voice queued (one word)", 300,
                   [word] { spc::SpeakText(word); }, cuts, {}, {}});
  cases.push_back({"real, built-in voice streaming (long text)", 4000,
                   [text] { spc::SpeakText(text); }, cuts / 2, {}, {}});

  std::mt19937 rng(54321);
  auto run = [&rng](RealCase& c) {
    std::uniform_int_distribution<uint32_t> delay(20, std::max<uint32_t>(21, c.maxDelayMs));
    for (int i = 0; i < c.cuts; ++i) RealCut(delay(rng), c.play, c.silence, c.reset);
  };
  for (RealCase& c : cases) run(c);

  // One server open at a time, each for its own cases.
  for (const ServerCase& server : Servers()) {
    if (!OpenServer(server.kind)) {
      std::printf("real front end: the server %s did not open (not measured)\n",
                  server.name.c_str());
      continue;
    }
    DrainKeys();
    cases.push_back({"real, " + server.name + " queued (one word)", 300,
                     [word] { SpeakThroughServer(word); }, cuts, {}, {}});
    run(cases.back());
    cases.push_back({"real, " + server.name + " streaming (long text)", 4000,
                     [text] { SpeakThroughServer(text); }, cuts / 2, {}, {}});
    run(cases.back());
    firsts.push_back({"real, " + server.name + " first sample", {}});
    FirstSample(cuts, firsts.back().first);
    CloseServer();
  }
  EchoInQuestionField(cuts, rng, echo);

  plat::sdl::WaveTiming t = plat::Sdl().GetWaveTiming();
  periodMs = t.periodUs / 1000.0;
  std::printf("real front end: device period %u frames = %.2f ms; %llu periods, %llu underruns\n",
              t.periodFrames, t.periodUs / 1000.0, static_cast<unsigned long long>(t.callbacks),
              static_cast<unsigned long long>(t.underruns));
  spc::EndSpeech();
  plat::Shutdown();
  return true;
}

// ---- Through a sound server: a private PulseAudio with a null sink.

// A program started with its output to a pipe (-1 for none); 0 when it could not be.
pid_t StartProgram(const std::vector<std::string>& args, int* out) {
  int fds[2] = {-1, -1};
  if (out != nullptr && pipe(fds) != 0) return 0;
  pid_t pid = fork();
  if (pid == 0) {
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(out != nullptr ? fds[1] : null, 1);
    dup2(null, 2);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  if (out != nullptr) {
    close(fds[1]);
    *out = fds[0];
  }
  return pid > 0 ? pid : 0;
}

void EndProgram(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  int status;
  waitpid(pid, &status, 0);
}

// The monitor of the null sink, read as it is made: when the last audible sample sounded.
class MonitorRecorder {
 public:
  explicit MonitorRecorder(const std::string& source) {
    pid_ = StartProgram({"parec", "-d", source, "--raw", "--format=s16le", "--rate=11025",
                         "--channels=1", "--latency-msec=1"},
                        &fd_);
    if (pid_ > 0) reader_ = std::thread([this] { Read(); });
  }
  ~MonitorRecorder() {
    EndProgram(pid_);
    if (reader_.joinable()) reader_.join();
    if (fd_ >= 0) close(fd_);
  }
  bool Running() const { return pid_ > 0; }
  uint64_t LastLoudUs() const { return lastLoudUs_; }

 private:
  void Read() {
    int16_t buffer[512];
    for (;;) {
      ssize_t n = read(fd_, buffer, sizeof buffer);
      if (n <= 0) return;
      uint64_t now = plat::MonotonicMicros();
      size_t count = static_cast<size_t>(n) / 2;
      for (size_t i = count; i-- > 0;) {
        if (buffer[i] > 1000 || buffer[i] < -1000) {
          lastLoudUs_ = now - (count - 1 - i) * 1000000 / 11025;
          break;
        }
      }
    }
  }
  pid_t pid_ = 0;
  int fd_ = -1;
  std::thread reader_;
  std::atomic<uint64_t> lastLoudUs_{0};
};

// Key-to-silence heard through the sound server: from the key until the monitor's last
// audible sample, beside the device's own figure, for the tone queued and streaming.
void SoundServer(int cuts, uint16_t period) {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / ("hexafala-bench-pulse-" + std::to_string(getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "default.pa")
      << "load-module module-native-protocol-unix socket=" << (dir / "native").string()
      << " auth-anonymous=1\nload-module module-null-sink sink_name=bench\n"
         "set-default-sink bench\n";
  setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
  pid_t server = StartProgram({"env", "HOME=" + dir.string(), "pulseaudio", "-n", "-F", (dir / "default.pa").string(),
                               "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no"},
                              nullptr);
  for (int i = 0; i < 500 && !fs::exists(dir / "native"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (server == 0 || !fs::exists(dir / "native")) {
    std::printf("sound server: pulseaudio could not be started (not measured)\n");
    EndProgram(server);
    fs::remove_all(dir);
    return;
  }
  setenv("PULSE_SERVER", ("unix:" + (dir / "native").string()).c_str(), 1);
  {
    MonitorRecorder monitor("bench.monitor");
    plat::Sdl().PreferDrivers("dummy", "pulseaudio");
    plat::Sdl().PreferPeriodFrames(period);
    std::string error;
    if (!monitor.Running() || !Start("window", error)) {
      std::printf("sound server: %s\n", monitor.Running() ? error.c_str() : "parec did not run");
    } else {
      spc::StartSpeech(0, app::PromptFolderSetting());
      static std::vector<uint8_t> shortTone = LongSound(3), longTone = LongSound(20);
      std::mt19937 rng(4242);
      for (auto* tone : {&shortTone, &longTone}) {
        Stats heard, device;
        std::uniform_int_distribution<uint32_t> delay(100, 1500);
        int n = tone == &shortTone ? cuts : cuts / 2;
        for (int i = 0; i < n; ++i) {
          std::atomic<uint64_t> keyUs{0};
          std::thread key(PostKeyLater<std::atomic<uint64_t>>, delay(rng), uint8_t{13},
                          std::ref(keyUs));
          wav::PlayWaveData(tone->data(), static_cast<uint32_t>(tone->size()), kRate, 8, 1);
          key.join();
          while (wav::IsWavePlaying()) plat::WaitMessage();
          plat::Sleep(300);  // the server's buffer and the monitor's have run out
          plat::sdl::WaveTiming t = plat::Sdl().GetWaveTiming();
          uint64_t loud = monitor.LastLoudUs();
          if (loud >= keyUs && t.soundEndUs >= keyUs) {
            heard.Add(static_cast<double>(loud - keyUs) / 1000.0);
            device.Add(static_cast<double>(t.soundEndUs - keyUs) / 1000.0);
          } else {
            ++heard.unmeasured;
          }
          DrainKeys();
        }
        const char* name = tone == &shortTone ? "tone queued (3 s)" : "tone streaming (20 s)";
        heard.Print((std::string("sound server, ") + name + ": heard").c_str(), 44);
        device.Print((std::string("sound server, ") + name + ": device").c_str(), 44);
        if (!heard.ms.empty())
          std::printf("  heard p95 %.2f ms (target 20 ms): %s\n", heard.At(0.95),
                      heard.At(0.95) <= 20 ? "met" : "NOT met");
      }
      plat::sdl::WaveTiming t = plat::Sdl().GetWaveTiming();
      std::printf("sound server: device period %u frames = %.2f ms; %llu periods, %llu underruns\n",
                  t.periodFrames, t.periodUs / 1000.0,
                  static_cast<unsigned long long>(t.callbacks),
                  static_cast<unsigned long long>(t.underruns));
      spc::EndSpeech();
      plat::Shutdown();
    }
  }
  unsetenv("PULSE_SERVER");
  EndProgram(server);
  fs::remove_all(dir);
}

}  // namespace

int main(int argc, char** argv) {
  int cuts = 200;
  uint16_t period = 0;
  bool headless = true, real = true, soundServer = true;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a.rfind("--cuts=", 0) == 0) {
      cuts = std::max(2, std::atoi(a.c_str() + 7));
    } else if (a.rfind("--period=", 0) == 0) {
      period = static_cast<uint16_t>(std::clamp(std::atoi(a.c_str() + 9), 0, 4096));
    } else if (a == "--headless-only") {
      real = false;
      soundServer = false;
    } else if (a == "--real-only") {
      headless = false;
      soundServer = false;
    } else if (a == "--sound-server-only") {
      headless = false;
      real = false;
    } else {
      std::fprintf(stderr,
                   "usage: %s [--cuts=N] [--period=FRAMES] "
                   "[--headless-only|--real-only|--sound-server-only]\n",
                   argv[0]);
      return 2;
    }
  }
  std::printf("key-to-silence: key posted at a random moment of a sound played by the WAV engine\n");
  try {
    if (headless) {
      Stats queued, streaming;
      Headless(cuts, 3, 1500, queued);
      Headless(cuts, 20, 1500, streaming);
      queued.Print("headless, tone queued (3 s)");
      streaming.Print("headless, tone streaming (20 s)");
    }
    if (real) {
      std::vector<RealCase> cases;
      Stats echo;
      std::vector<FirstCase> firsts;
      double periodMs = 0;
      if (Real(cuts, period, cases, echo, firsts, periodMs)) {
        double limit = 0, worst = 0;
        for (const RealCase& c : cases) {
          c.silence.Print((c.name + ": to silence").c_str());
          c.reset.Print((c.name + ": to the reset").c_str());
          if (!c.silence.ms.empty()) {
            limit = std::max(limit, c.silence.At(0.95));
            worst = std::max(worst, c.silence.At(1));
          }
        }
        echo.Print("real, key-to-echo (question field)");
        for (const FirstCase& f : firsts) {
          f.first.Print((f.name + " of a short sentence after ServerSpeak").c_str());
          if (!f.first.ms.empty())
            std::printf("  max %.2f ms (target 10 ms): %s\n", f.first.At(1),
                        f.first.At(1) <= 10 ? "met" : "NOT met");
        }
        std::printf("worst key-to-silence p95 %.2f ms (target one period + 1 ms = %.2f ms): %s\n",
                    limit, periodMs + 1, limit <= periodMs + 1 ? "met" : "NOT met");
        std::printf("worst key-to-silence max %.2f ms (target one period + 1 ms = %.2f ms): %s\n",
                    worst, periodMs + 1, worst <= periodMs + 1 ? "met" : "NOT met");
        double e95 = echo.ms.empty() ? 0.0 : echo.At(0.95);
        double emax = echo.ms.empty() ? 0.0 : echo.At(1);
        std::printf("key-to-echo p95 %.2f ms, max %.2f ms (target 30 ms): %s\n", e95, emax,
                    !echo.ms.empty() && emax <= 30 ? "met" : "NOT met");
      }
    }
    if (soundServer) SoundServer(cuts, period);
  } catch (const plat::ProgramExit& e) {
    std::printf("the program ended early (code %d)\n", e.code);
    return 1;
  }
  return 0;
}
