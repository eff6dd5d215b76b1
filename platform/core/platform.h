// The platform layer: the only part of the program that talks to the operating system.
//
// Everything above this header sees a small Windows-like world: one console window with a message
// queue, a waveform output device that reports finished blocks by message, private-profile (INI)
// files, a registry, a clock and Windows-style paths. All text crossing this interface is
// single-byte Windows-1252; conversion to UTF-8 happens inside the layer.
//
// Three front ends implement the window and the audio device: a real one (an SDL2 window and SDL2
// audio), one in a text terminal (escape sequences and SDL2 audio) and a headless one with a
// virtual clock for tests and scripted runs (see headless.h).
// Files, profile reads, the registry and paths are shared Linux code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace plat {

// ---------------------------------------------------------------------------------------------
// Messages

constexpr uint32_t WM_CREATE = 0x0001;
constexpr uint32_t WM_DESTROY = 0x0002;
constexpr uint32_t WM_SETFOCUS = 0x0007;
constexpr uint32_t WM_KILLFOCUS = 0x0008;
constexpr uint32_t WM_PAINT = 0x000F;
constexpr uint32_t WM_CLOSE = 0x0010;
constexpr uint32_t WM_QUIT = 0x0012;
constexpr uint32_t WM_GETMINMAXINFO = 0x0024;
constexpr uint32_t WM_NOTIFY = 0x004E;
constexpr uint32_t WM_KEYDOWN = 0x0100;
constexpr uint32_t WM_KEYUP = 0x0101;
constexpr uint32_t WM_CHAR = 0x0102;
constexpr uint32_t WM_SYSKEYDOWN = 0x0104;
constexpr uint32_t WM_SYSKEYUP = 0x0105;
constexpr uint32_t WM_LBUTTONDOWN = 0x0201;
constexpr uint32_t WM_LBUTTONUP = 0x0202;
constexpr uint32_t WM_RBUTTONDOWN = 0x0204;
constexpr uint32_t WM_RBUTTONUP = 0x0205;
constexpr uint32_t WM_MBUTTONDOWN = 0x0207;
constexpr uint32_t WM_MBUTTONUP = 0x0208;
constexpr uint32_t WM_MOUSEWHEEL = 0x020A;
constexpr uint32_t MM_WOM_DONE = 0x03BD;
constexpr uint32_t WM_USER = 0x0400;
// Ctrl pressed and released alone: silence speech (no key is typed). Posted by the front ends.
constexpr uint32_t WM_SILENCE = WM_USER + 0x200;

// Virtual keys used by the program.
constexpr int VK_LBUTTON = 0x01, VK_RBUTTON = 0x02, VK_CANCEL = 0x03, VK_MBUTTON = 0x04;
constexpr int VK_BACK = 0x08, VK_TAB = 0x09, VK_RETURN = 0x0D, VK_SHIFT = 0x10, VK_CONTROL = 0x11;
constexpr int VK_MENU = 0x12, VK_ESCAPE = 0x1B, VK_SPACE = 0x20, VK_PRIOR = 0x21, VK_NEXT = 0x22;
constexpr int VK_END = 0x23, VK_HOME = 0x24, VK_LEFT = 0x25, VK_UP = 0x26, VK_RIGHT = 0x27;
constexpr int VK_DOWN = 0x28, VK_INSERT = 0x2D, VK_DELETE = 0x2E, VK_F1 = 0x70, VK_F12 = 0x7B;

// Key-state bits carried by input messages (the state of the modifiers when the event happened).
constexpr uint8_t KS_SHIFT = 1, KS_CTRL = 2, KS_ALT = 4, KS_LBUTTON = 8, KS_RBUTTON = 16,
                  KS_MBUTTON = 32;

struct Message {
  uint32_t message = 0;
  uintptr_t wParam = 0;
  intptr_t lParam = 0;
  bool toWindow = true;      // false: a thread message (WM_QUIT)
  bool hasKeyState = false;  // input messages carry the key state of their moment
  uint8_t keyState = 0;
};

// Posts a message to the console window's queue. Safe from any thread.
void PostMessage(const Message& m);
void PostMessage(uint32_t message, uintptr_t wParam = 0, intptr_t lParam = 0);
void PostQuitMessage(int code);
// Takes the first waiting message (the console window's only, when windowOnly). Before returning
// it, the key state queries below start answering with the state the message carries.
bool PeekMessage(Message& out, bool windowOnly = false);
// Sleeps until a message is waiting, or the timeout (milliseconds, negative = none) has passed.
void WaitMessage(int timeoutMs = -1);
// Hands a message to the installed window procedure.
void DispatchMessage(const Message& m);
// A registered message number (0xC000 upwards), the same for the same name.
uint32_t RegisterWindowMessage(const std::string& name);

// The console window procedure: returns true when the message was handled.
using WindowProc = bool (*)(const Message& m);
void SetWindowProc(WindowProc proc);
// What Windows would do with a message the console declines (Alt+F4 closes, and so on).
void DefWindowProc(const Message& m);

// Key and button state: the state carried by the message being handled.
bool IsKeyDown(int vk);
// That state as a whole, and putting an earlier one back: the console hands out each key with
// the state of the moment it was pressed, so that IsKeyDown answers for that key even when the
// modifiers' releases have already been taken from the queue.
uint8_t KeyState();
void RestoreKeyState(uint8_t state);
// The console window has the input focus and is in front.
bool IsForeground();
// Brings the console window to the front and gives it the input focus.
void TakeForeground();

// ---------------------------------------------------------------------------------------------
// The console window

struct FontSpec {
  std::string face;  // empty: the system's choice
  int width = 0;     // logical units; 0 = from the height
  int height = 0;
  int weight = 0;    // 0 = default, 700 = bold
};

struct CellMetrics {
  int cellWidth = 8;
  int cellHeight = 16;
  int ascent = 13;
  int overhang = 0;
};

struct WindowSpec {
  std::string title;
  FontSpec font;
  bool maximised = true;
  bool blockCaret = false;  // the caret covers the whole cell (else its lower third)
};

// Work area of the desktop (not covered by task bars), in pixels.
void GetWorkArea(int& width, int& height);

// Creates and shows the console window. The window procedure receives WM_CREATE during the call
// (and WM_SETFOCUS afterwards, by message, when the window takes the focus). False when no window
// can be made.
bool CreateConsoleWindow(const WindowSpec& spec);
void DestroyConsoleWindow();
bool ConsoleWindowExists();
CellMetrics GetCellMetrics();

// Painting is done in cell units of the 80 x 25 screen. Invalidate marks the whole window for
// repainting; UpdateWindow delivers the pending WM_PAINT at once, through the window procedure.
void InvalidateWindow();
void UpdateWindow();
// Inside WM_PAINT: the cells to repaint, [firstCol, endCol) x [firstRow, endRow).
void GetPaintCells(int& firstCol, int& firstRow, int& endCol, int& endRow);
void BeginDraw();
void EndDraw();
// Draws n characters (Windows-1252) from screen cell (col, row) in the given colours (0xRRGGBB).
void DrawRun(int col, int row, const uint8_t* chars, int n, uint32_t fg, uint32_t bg);
// Moves the pixels of the cells [left..right] x [top+1..bottom] up by one row and fills row
// bottom of that span with fill.
void ScrollUp(int left, int top, int right, int bottom, uint32_t fill);
// Draws an image of size w x h pixels (0xRRGGBB each) at pixel (x, y) of the client area.
void DrawPixels(int x, int y, int w, int h, const std::vector<uint32_t>& pixels);

// Draws text (Windows-1252) at pixel (x, y) of the client area in the given font, on an opaque
// background: the magnifier's enlarged line.
void DrawText(int x, int y, const std::string& text, const FontSpec& font, uint32_t fg,
              uint32_t bg);

// The caret: a bar of the cell's width over its lower third, or the whole cell (blockCaret).
void ShowCaret(int col, int row);
void HideCaret();
// The cell where the text being read aloud starts: a front end read by the user's own screen
// reader (the terminal) leaves its cursor there while no caret is shown, until the next drawing.
void SetReadingPosition(int col, int row);

void MessageBeep(unsigned type);
// A message box with an OK button; returns when it is dismissed.
void MessageBox(const std::string& text, const std::string& caption);

// Clipboard text (Windows-1252 inside the program).
bool ClipboardOpen();  // false: the clipboard cannot be used now
bool ClipboardSetText(const std::string& text);
// hasText is false when the clipboard holds no text.
bool ClipboardGetText(std::string& text, bool& hasText);

// ---------------------------------------------------------------------------------------------
// The waveform output device

constexpr int MMSYSERR_NOERROR = 0;
constexpr int MMSYSERR_ERROR = 1;
constexpr int MMSYSERR_BADDEVICEID = 2;
constexpr int MMSYSERR_ALLOCATED = 4;
constexpr int MMSYSERR_INVALHANDLE = 5;
constexpr int MMSYSERR_NODRIVER = 6;
constexpr int MMSYSERR_NOMEM = 7;
constexpr int MMSYSERR_INVALPARAM = 11;
constexpr int WAVERR_BADFORMAT = 32;
constexpr int WAVERR_STILLPLAYING = 33;
constexpr int WAVERR_UNPREPARED = 34;

struct WaveFormat {
  uint32_t rate = 11025;
  uint16_t bits = 8;
  uint16_t channels = 1;
};

// A block handed to the device; the device reports its return by posting MM_WOM_DONE to the
// console window with wParam 0 and lParam = the header's address. Also for blocks returned by
// WaveOutReset.
struct WaveHeader {
  const uint8_t* data = nullptr;
  uint32_t length = 0;
  uintptr_t user = 0;
  uint32_t flags = 0;  // internal to the device
};

int WaveOutDeviceCount();
std::string WaveOutDeviceName(int device);  // -1: the default device
int WaveOutOpen(int device, const WaveFormat& format);
// Why WaveOutOpen failed with code, in Portuguese (Windows-1252), with what the system said.
std::string WaveOutErrorText(int code);
bool WaveOutIsOpen();
int WaveOutPrepare(WaveHeader* header);
int WaveOutUnprepare(WaveHeader* header);
int WaveOutWrite(WaveHeader* header);
int WaveOutReset();
int WaveOutClose();

// Describes the sound whose blocks are queued next (for transcripts and measurements):
// what = the file path relative to the data root, or "click", "beep", "tone <Hz>", "synth",
// "image"; durationMs = its whole length.
void SoundLabel(const std::string& what, uint32_t durationMs);

// Plays a WAVE image held in memory in a loop, asynchronously, until StopLoopSound.
bool PlayLoopSound(const uint8_t* image, size_t size);
void StopLoopSound();

// ---------------------------------------------------------------------------------------------
// Time

uint32_t TickCount();        // milliseconds since start (virtual in the headless front end)
// Real time in microseconds on a clock that only goes forward, whatever the front end (never
// the virtual clock): the platform's own deadlines, time stamps of other threads, measurements.
uint64_t MonotonicMicros();
void Sleep(uint32_t ms);     // without pumping messages
struct LocalTime {
  int year = 0, month = 0, day = 0, dayOfWeek = 0;  // 0 = Sunday
  int hour = 0, minute = 0, second = 0, millisecond = 0;
};
LocalTime Now();
uint32_t RandomSeed();       // --seed=N when given, else from the clock
// True when the run was given --seed=N: it is to repeat itself, whenever its keys come.
bool SeededRun();

// ---------------------------------------------------------------------------------------------
// Files, paths and the system (shared Linux code; see files.h for file access)

// Forgets what the path and profile lookups remember (see system.h): the data root, the
// application-data folder, folder listings and parsed profiles. Part of the runtime's reset.
void InitFileLookups();
// How many files the program has opened for writing, created or deleted through the file
// functions so far: a cache of file contents above this layer drops what it holds when this
// changes.
uint64_t FileWriteCount();

// The installation's data root (Linux path, no trailing slash).
std::string DataRoot();
// Maps a program path (Windows-1252; backslashes or slashes; "X:\..." and "\..." are relative to
// the data root, "/..." is a Linux absolute path, anything else is relative to the current folder)
// to a Linux path in UTF-8. Each component that does not exist as written is matched without
// regard to letter case.
std::string MapPath(const std::string& programPath);
// A Linux path (UTF-8) back to a program path (Windows-1252).
std::string ProgramPath(const std::string& linuxPath);
bool FileExists(const std::string& programPath);
// What tells one state of a file from another: its device and inode, size and change times.
// settled: its last modification was long enough ago that any later change gives another stamp, so
// equal settled stamps mean the same contents.
struct FileStamp {
  uint64_t dev = 0, ino = 0;
  int64_t size = 0, mtimeNs = 0, ctimeNs = 0;
  bool settled = false;
  bool operator==(const FileStamp&) const = default;
};
// The stamp of a regular file; false when there is none (missing, a folder, a device...).
bool GetFileStamp(const std::string& programPath, FileStamp& stamp);
bool FolderExists(const std::string& programPath);
// The Windows folder: the folder under the data root that holds the shipped configuration file.
std::string WindowsFolder();
// The program's own executable, as a program path.
std::string ModuleFileName();

// Private-profile read: the value of key in section of file, or def when the file, section or key
// is missing; sections and keys are matched without regard to case; the value is cut to
// bufferSize - 1 characters. A file name without a folder is looked for in the Windows folder.
std::string GetPrivateProfileString(const std::string& section, const std::string& key,
                                    const std::string& def, const std::string& file,
                                    size_t bufferSize);

// Registry reads answered from Linux conventions.
constexpr uintptr_t HKEY_CURRENT_USER = 0x80000001;
constexpr uintptr_t HKEY_LOCAL_MACHINE = 0x80000002;
constexpr uint32_t REG_SZ = 1, REG_EXPAND_SZ = 2, REG_BINARY = 3, REG_DWORD = 4;
// Reads a value: false when the key or value does not exist.
bool RegQueryValue(uintptr_t root, const std::string& key, const std::string& valueName,
                   uint32_t& type, std::vector<uint8_t>& data);

// Text conversion at the boundary.
std::string Cp1252ToUtf8(const std::string& s);
std::string Utf8ToCp1252(const std::string& s);  // characters with no Windows-1252 form become '?'

// ---------------------------------------------------------------------------------------------
// Start-up and the end of the program

struct Options {
  std::string frontend;    // "window", "terminal" or "headless"; empty: environment, then window
                           // if a display, terminal if standard input and output are one
  std::string script;      // headless key script
  std::string transcript;  // headless transcript
  bool hasSeed = false;
  uint32_t seed = 0;
  std::string program = "hexafala";  // the program's name in its messages
};
// Reads --frontend=, --script=, --transcript=, --seed= (removed from args); returns false with a
// message in error when an option is wrong.
bool ParseOptions(std::vector<std::string>& args, Options& options, std::string& error);
// The front end a run will use: --frontend, else $HEXAFALA_FRONTEND, else the window when a
// display is present, else the headless one when a script is given; empty: none can be used.
std::string ChosenFrontend(const Options& options);
// Starts the chosen front end; false with a message in error when it cannot start.
bool Init(const Options& options, std::string& error);
// The running program's name (Options::program of the last Init or ParseOptions).
const std::string& ProgramName();
// The user is told once per session that there is no sound: whether this run, or the program
// that started it (the reader started by Hexafala), has told it; and the note that it has been
// told, which the programs this run starts inherit.
bool SoundWarningGiven();
void NoteSoundWarningGiven();
// Writes "<program>: <text>" and a line end on standard error; text is Windows-1252.
void ReportError(const std::string& text);
// Writes text (Windows-1252) on standard output.
void PrintText(const std::string& text);
void Shutdown();
bool IsHeadless();
// This layer's modules back to their start state: what the file lookups remember, the mbrola
// child, the shell and the power supply. The speech clients are reset with their servers, the
// braille client when the front end shuts down.
void InitLayer();

// Ends the program: unwinds to main, which returns the code.
struct ProgramExit {
  int code;
};
[[noreturn]] void ExitProgram(int code);

// The console reports what it is doing, so that scripted runs know when the program waits.
// InputIdle: a poll for a key found none. WaitingForKey: ReadKey is about to wait.
void InputIdle();
void WaitingForKey();

}  // namespace plat
