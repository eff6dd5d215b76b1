// The headless front end: a window without a screen and an audio device without a sound card,
// run on a virtual clock. Every wait, sleep and timeout advances the clock at once; input comes
// from a script (the command line's --script) or is injected by tests; what was drawn and every
// sample played are recorded.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/core/platform.h"

namespace plat::headless {

// True while the headless front end is the one running.
bool Active();

// ---- Input. A script line: "type <text>", "key [ctrl+][alt+][shift+]<Name>", "click
// left|right|middle", "wheel up|down", "wait <ms>", "# comment", optionally prefixed "@<ms> ".
// Returns false (with a reason) for a line it cannot understand.
bool AddScriptLine(const std::string& line, std::string* error = nullptr);
bool LoadScript(const std::string& path, std::string& error);
bool ScriptExhausted();
// Posts the messages of one script action now (no "@", no "wait").
bool InjectNow(const std::string& action, std::string* error = nullptr);
// Advances the virtual clock, delivering what falls due (audio completions, timed lines).
void Advance(uint32_t ms);
// For a client whose library works on its own thread: waits up to ms of real time until done()
// holds (changed is notified under lock when it may have come true), then moves the virtual
// clock on by the time waited, so that timed script lines still fall due. The headless run has
// no real messages to wait for instead.
void WaitFollowingClock(std::mutex& lock, std::condition_variable& changed, int ms,
                        const std::function<bool()>& done);
uint64_t NowMicros();
// Sets the local date and time that the virtual clock shows now.
void SetClock(int year, int month, int day, int hour, int minute, int second);

void SetFocus(bool focused);          // posts WM_SETFOCUS or WM_KILLFOCUS
void SetButtons(uint8_t keyStateBits);  // mouse buttons held (KS_LBUTTON ...)
void SetForeground(bool foreground);
// Another window takes the foreground now and gives it back after ms of virtual time (a program
// started by the console that the user closes again).
void LoseForegroundFor(uint32_t ms);
// Writes a line of its own into the transcript ("<ms> <text>").
void Note(const std::string& text);
void SetClipboardAvailable(bool available);
void SetClipboardRaw(const std::string& cp1252, bool hasText = true);
std::string ClipboardRaw();
bool ClipboardHasText();

// ---- The window.
struct Cell {
  uint8_t ch = ' ';
  uint32_t fg = 0, bg = 0;
};
bool WindowCreated();
const WindowSpec& CreatedSpec();
// What has been drawn in a screen cell (0-based).
Cell DrawnCell(int col, int row);
// The drawn screen as 25 lines of 80 characters (UTF-8).
std::vector<std::string> DrawnText();
struct TextDrawing {
  int x = 0, y = 0;
  std::string text;  // Windows-1252
  FontSpec font;
  uint32_t fg = 0, bg = 0;
};
// Every DrawText call, in order (the magnifier's enlarged line).
const std::vector<TextDrawing>& TextDrawings();
bool CaretVisible();
int CaretCol();
int CaretRow();
int CaretShows();  // how many times the caret was shown
int BeepCount();
std::vector<std::string> MessageBoxes();
int PaintCount();    // WM_PAINTs delivered
int ScrollCount();   // pixel scrolls done
void SetWorkArea(int width, int height);

// ---- The audio device.
void SetWaveDevices(const std::vector<std::string>& names);  // empty: no device at all
struct PlayedBlock {
  uint64_t startUs = 0, endUs = 0;
  WaveFormat format;
  std::vector<uint8_t> data;  // every byte handed over (kept when no script file is used)
  uint32_t length = 0;
  uint32_t playedBytes = 0;   // bytes that sounded before the block ended or was reset
  bool reset = false;
};
const std::vector<PlayedBlock>& PlayedBlocks();
struct SoundRecord {
  uint64_t startUs = 0;
  std::string what;
  uint32_t durationMs = 0;
  bool cut = false;
  uint32_t playedMs = 0;
};
const std::vector<SoundRecord>& Sounds();
// The time the device last stopped producing sound because of a reset (microseconds).
uint64_t LastResetUs();
struct LoopRecord {
  uint64_t startUs = 0, stopUs = 0;
  std::vector<uint8_t> image;
  bool stopped = false;
};
const std::vector<LoopRecord>& LoopSounds();
int WaveOpenCount();
void ClearRecords();

// ---- The transcript (also written to --transcript=FILE; kept in memory only when the run has
// no script file, as in tests).
const std::vector<std::string>& TranscriptLines();

}  // namespace plat::headless
