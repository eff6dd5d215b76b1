// Fuzzes the WAVE reader: the memory-image parser and player on the bytes, and the file player on
// the same bytes written to a file, plain and with both speed options (shortening and the raised
// rate), on the headless front end. Over-reads and undefined behaviour are caught by the
// sanitizers; a broken engine invariant stops the run.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "console/console.h"
#include "console/wave_engine.h"
#include "platform/frontends/headless/headless.h"
#include "platform/core/platform.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

// The data root of the run, which holds the file the bytes are written to.
const std::filesystem::path& FuzzRoot() {
  static const std::filesystem::path root = [] {
    std::random_device rd;
    auto dir = std::filesystem::temp_directory_path() /
               ("hexafala-fuzz-wav-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(dir / "som" / "rapido");
    setenv("HEXAFALA_DATA", dir.c_str(), 1);
    return dir;
  }();
  return root;
}

void Start() {
  plat::Options o;
  o.frontend = "headless";
  std::string error;
  Check(plat::Init(o, error));
  con::InitConsole();
  wav::InitWaveEngine();
}

void CheckPlayed() {
  for (const auto& b : plat::headless::PlayedBlocks()) {
    Check(b.data.size() >= wav::kMinBlock && b.data.size() <= wav::kBlockSize);
  }
  Check(wav::WaveEngineState().inFlight == 0);
}

void Run(const uint8_t* data, size_t size) {
  const std::filesystem::path& root = FuzzRoot();
  wav::WaveEngine& engine = wav::WaveEngineState();
  plat::headless::ClearRecords();

  wav::WaveImageInfo info;
  if (wav::ParseWaveImage(data, size, info)) {
    Check(info.data >= data + 44 && info.data <= data + size);
    Check(info.dataLength <= static_cast<size_t>(data + size - info.data));
    Check(info.totalLength == static_cast<size_t>(info.data - data) + info.dataLength);
  }
  engine.ShortenSpeech = size % 2 == 1;
  wav::PlayWaveImage(data, size);
  while (wav::IsWavePlaying()) plat::WaitMessage();
  CheckPlayed();

  {
    std::ofstream out(root / "som" / "fuzz.wav", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  engine.ShortenSpeech = false;
  engine.RaiseRate = false;
  int r = wav::PlayWaveFile("\\som\\fuzz.wav");
  Check(r == 0 || r == -1);
  CheckPlayed();

  engine.ShortenSpeech = true;
  engine.RaiseRate = true;
  r = wav::PlayWaveFile("\\som\\fuzz.wav");
  Check(r == 0 || r == -1);
  CheckPlayed();
  engine.ShortenSpeech = false;
  engine.RaiseRate = false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool started = false;
  if (!started) {
    FuzzRoot();
    Start();
    started = true;
  }
  try {
    Run(data, size);
  } catch (const plat::ProgramExit&) {
    // The headless front end closes a program that has polled for keys a long time with no
    // script left; start afresh.
    Start();
  }
  return 0;
}
