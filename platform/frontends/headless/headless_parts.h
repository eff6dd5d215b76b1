// Internal to the headless front end (headless.h is its interface for tests and tools): its
// parts, one file each. The virtual clock and the transcript are shared by the rest; the fake
// window and the fake sound device are the front end's window and sound device; the script
// turns lines of text into the messages a window would receive; the front end itself
// (headless.cpp) runs events and time on the clock.
#pragma once

#include <cstdint>
#include <cstdio>
#include <deque>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "platform/core/frontend.h"
#include "platform/frontends/headless/headless.h"

namespace plat::headless {

constexpr uint64_t kNever = std::numeric_limits<uint64_t>::max();

// ---- The virtual clock (headless_clock.cpp): microseconds since the start, and the local date
// and time it shows.
int64_t DaysFromCivil(int y, int m, int d);
struct VirtualClock {
  uint64_t now = 0;
  uint64_t baseMs = static_cast<uint64_t>(DaysFromCivil(2026, 1, 5)) * 86400000 + 9 * 3600000;
  LocalTime Local() const;
  void Set(int year, int month, int day, int hour, int minute, int second);
  std::string Stamp() const { return std::to_string(now / 1000); }  // "<ms>"
};

// ---- The transcript (headless_transcript.cpp): written to --transcript=FILE; kept in memory
// (with every played block) when the run has no script file, as in tests.
struct Transcript {
  bool record = true;
  FILE* file = nullptr;
  std::vector<std::string> lines;
  ~Transcript();
  bool Open(const std::string& path, std::string& error);
  void Log(const std::string& line);
  void Flush();
};

// ---- The script (headless_script.cpp).
struct ScriptLine {
  uint64_t atUs = 0;  // timed lines only
  std::string action;
};
// The console's key queue holds this many bytes; a line that types more at once loses the rest.
constexpr size_t kKeyQueueSize = 64;
// The longest script file read (a script is keys typed by hand or by a test).
constexpr uint64_t kScriptLimit = 4u << 20;
struct Script {
  // The untimed lines of the script file are read from it as they are delivered, not held: a
  // long run keeps only the line in use. fileLeft counts those still to come; lines added one
  // by one (AddScriptLine) follow them.
  std::FILE* file = nullptr;
  size_t fileLeft = 0;
  std::deque<ScriptLine> untimed;
  std::vector<ScriptLine> timed;  // in order of time
  Script() = default;
  Script(const Script&) = delete;
  Script& operator=(const Script&) = delete;
  ~Script();
  // Adds a line of a script; false (with a reason) when it cannot be understood. A line that
  // types more keys at once than the key queue holds is taken, with a warning. With keep off,
  // an untimed line is only checked (and *untimedLine set), not kept.
  bool Parse(const std::string& raw, std::string* error, std::string* warning = nullptr,
             bool keep = true, bool* untimedLine = nullptr);
  void Overflow(size_t keys, std::string* warning);
  bool HasUntimed() const { return fileLeft > 0 || !untimed.empty(); }
  // The next untimed line; false when none is left.
  bool TakeUntimed(ScriptLine& out);
  bool Exhausted() const { return !HasUntimed() && timed.empty(); }
};
// Reads the next line of a file (without its LF) in pieces: false at the end. Gives up (false,
// too long) once the line passes limit bytes.
bool ReadScriptLine(std::FILE* f, std::string& line, size_t limit, bool& tooLong);
// Turns one action into the messages the window would receive (buttons: the mouse buttons
// held), or into a wait.
bool TranslateAction(const std::string& action, uint8_t buttons, std::vector<Message>& out,
                     uint64_t& waitUs, std::string* error);

// ---- The fake window (headless_window.cpp).
struct FakeWindow : WindowDevice {
  FakeWindow(VirtualClock& clock, Transcript& log);
  void GetWorkArea(int& w, int& h) override;
  bool CreateWindow(const WindowSpec& spec) override;
  void DestroyWindow() override;
  bool WindowExists() override { return created; }
  CellMetrics Metrics() override { return metrics; }
  void Invalidate() override { invalid = created; }
  bool TakeInvalid() override;
  void DrawRun(int col, int row, const uint8_t* chars, int n, uint32_t fg, uint32_t bg) override;
  void ScrollUp(int left, int top, int right, int bottom, uint32_t fill) override;
  void DrawPixels(int, int, int, int, const std::vector<uint32_t>&) override { ++pixelDraws; }
  void DrawText(int x, int y, const std::string& text, const FontSpec& font, uint32_t fg,
                uint32_t bg) override;
  void ShowCaret(int col, int row) override;
  void HideCaret() override { caretVisible = false; }
  void MessageBox(const std::string& text, const std::string& caption) override;
  bool ClipboardOpen() override { return clipboardAvailable; }
  bool ClipboardSetText(const std::string& t) override;
  bool ClipboardGetText(std::string& t, bool& hasText) override;
  // The drawn screen as 25 lines of 80 characters (UTF-8).
  std::vector<std::string> Text() const;

  VirtualClock& clock;
  Transcript& log;
  bool created = false;
  bool focused = true;
  WindowSpec spec;
  CellMetrics metrics;
  Cell cells[80 * 25];
  bool invalid = false;
  int paints = 0, scrolls = 0, pixelDraws = 0;
  bool caretVisible = false;
  int caretCol = 0, caretRow = 0;
  int caretShows = 0;
  std::vector<std::string> boxes;
  std::vector<TextDrawing> texts;
  bool clipboardAvailable = true;
  bool clipboardHasText = false;
  std::string clipboard;
  int workW = 1024, workH = 734;
};

// ---- The fake sound device (headless_sound.cpp): blocks sound for as long as their samples
// last on the virtual clock; every block, sound and loop is recorded.
struct QueuedBlock {
  WaveHeader* header;
  size_t record;  // index into played
};
struct FakeSound : SoundDevice {
  FakeSound(VirtualClock& clock, Transcript& log);
  int WaveDeviceCount() override { return static_cast<int>(devices.size()); }
  std::string WaveDeviceName(int device) override;
  int WaveOpen(int device, const WaveFormat& f) override;
  std::string WaveOpenDetail() override {
    return devices.empty() ? "o sistema n\xC3\xA3o lista nenhuma sa\xC3\xAD""da de som" : std::string();
  }
  bool WaveIsOpen() override { return open; }
  int WavePrepare(WaveHeader* h) override;
  int WaveUnprepare(WaveHeader* h) override;
  int WaveWrite(WaveHeader* h) override;
  int WaveReset() override;
  int WaveClose() override;
  void SoundLabel(const std::string& what, uint32_t durationMs) override;
  bool PlayLoop(const uint8_t* image, size_t size) override;
  void StopLoop() override;
  void MessageBeep(unsigned) override;

  // When the block now sounding ends (kNever: nothing sounds).
  uint64_t NextEventUs() const;
  // The head block has finished (or was cut by a reset).
  void CompleteHead(bool reset);
  bool Idle() const { return audioQueue.empty(); }
  // Writes the sounds not yet in the transcript (the program is ending).
  void FinishSounds();
  void ClearRecords();

  uint64_t DurationUs(const WaveHeader& h) const;
  void ForgetFinishedSounds();
  void DropSoundRecords();
  void BeginSound(const std::string& what, uint32_t durationMs);
  void SoundRecordBlock(int s, const PlayedBlock& rec);
  void WriteSound(int s);

  VirtualClock& clock;
  Transcript& log;
  std::vector<std::string> devices{"Headless audio"};
  bool open = false;
  int opens = 0;
  int beeps = 0;
  WaveFormat format;
  std::deque<QueuedBlock> audioQueue;
  uint64_t headStartUs = 0;
  uint64_t lastResetUs = 0;
  std::vector<PlayedBlock> played;
  std::map<size_t, int> blockSound;
  std::vector<SoundRecord> sounds;
  std::vector<int> soundOutstanding;
  std::vector<bool> soundWritten;
  std::map<int, uint64_t> playedUs;
  int currentSound = -1;
  std::vector<LoopRecord> loops;
  bool loopPlaying = false;
  std::string loopLabel, loopWhat;
};

}  // namespace plat::headless
