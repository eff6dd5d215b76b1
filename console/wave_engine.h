// The WAV playback engine: streams RIFF/WAVE files and sound held in memory to the waveform
// output device in blocks of at most 8192 bytes, up to 16 of them queued, and stops at once when
// a key is waiting (the key stays in the queue). Also the console's tone generator.
//
// The device reports each finished block with MM_WOM_DONE to the console window; the console's
// window procedure hands it to WaveBlockDone (installed in the screen's sound slot when the
// device is opened). Everything runs on the program's one thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/core/platform.h"
#include "platform/core/wave_chunks.h"

namespace wav {

constexpr int kSlotCount = 16;
constexpr uint32_t kBlockSize = 8192;
constexpr uint32_t kMinBlock = 256;  // shorter blocks are handed over as 256 bytes
constexpr uint32_t kToneRate = 11025;

// One block slot: its sample data and the header handed to the device (user = slot number).
struct WaveSlot {
  WaveSlot() { std::memset(data, 128, sizeof data); }  // silence
  uint8_t data[kBlockSize];
  plat::WaveHeader header;
  bool inUse = false;  // handed to the device and not yet returned
};

// What the next blocks queued are, handed to plat::SoundLabel just before the first of them.
struct PendingLabel {
  bool set = false;
  std::string what;
  uint32_t durationMs = 0;
};

// Small sound files played again and again (the character sounds) are kept in memory: read
// from the disk once, played from their image after that. Before each play one stat of the file
// checks that it is unchanged (plat::FileStamp); a changed file is read again, a deleted one is
// missing. Only files under the data root are kept; what the program itself writes anywhere
// drops them all.
constexpr size_t kMaxKeptFile = 64 * 1024;     // a larger file is always played from the disk
constexpr size_t kMaxKeptBytes = 1024 * 1024;  // all kept images together

struct KeptSound {
  std::vector<uint8_t> image;  // the whole file
  plat::FileStamp stamp;       // of the file when it was read
  std::string label;           // what the sound records call it
  uint64_t lastUse = 0;
};

struct KeptSounds {
  std::map<std::string, KeptSound> sounds;  // by the name the program plays it by
  size_t bytes = 0;      // of all images
  uint64_t uses = 0;     // a clock for lastUse
  uint64_t reads = 0;    // files read into memory (for tests)
  std::string root;      // the data root they were read under
  uint64_t writes = 0;   // plat::FileWriteCount() when they were read
};

struct WaveEngine {
  // Flags other modules set directly.
  bool StopOnKey = true;       // a waiting key stops playback
  bool NoWait = false;         // PlayWaveFile returns once the file is queued
  bool RaiseRate = false;      // play at 1.5 times the file's rate
  bool ShortenSpeech = false;  // play the "rapido\" version when there is one, else shorten

  bool deviceOpen = false;
  int device = -1;            // chosen device; -1 = the system's default device
  plat::WaveFormat format{0, 0, 0};  // the device's current format (all 0 until first opened)

  WaveSlot slots[kSlotCount];  // numbered 1..16 (slots[0] is slot 1)
  int slotCursor = 0;          // the last slot used
  int inFlight = 0;            // blocks handed to the device and not yet returned

  uint8_t readBuffer[kBlockSize] = {};     // file pieces
  uint8_t shortenBuffer[kBlockSize] = {};  // a block being shortened (never the caller's data)

  std::string nextImageLabel;  // what the next PlayWaveImage is, for SoundLabel ("" = "image")
  PendingLabel pendingLabel;

  std::vector<uint8_t> toneImage;  // the looping tone's WAVE image, empty when no tone sounds

  KeptSounds kept;
};

WaveEngine& WaveEngineState();

// Resets the engine to its start state: flags as above, slots free, no device, device -1. A
// device or a tone left sounding is stopped and closed first. Blocks it returns later are
// ignored.
void InitWaveEngine();

struct WaveImageInfo {
  size_t totalLength = 0;    // data start - image start + data length
  plat::WaveChunkFormat format;
  const uint8_t* data = nullptr;  // the samples (just after the "data" chunk header)
  uint32_t dataLength = 0;   // as far as the image holds it
};

// Reads the layout of a WAVE image of `size` bytes: "RIFF" at 0 and "fmt " at 12 (either case),
// a format chunk of at least 16 bytes, then chunks up to the first "data" chunk. Never reads past
// `size`: a chunk that runs past the end ends the walk with failure; a "data" chunk longer than
// what is left is cut to what the image holds.
bool ParseWaveImage(const uint8_t* image, size_t size, WaveImageInfo& info);
// Fills the canonical 44-byte header of a PCM WAVE image (block alignment 1: the images built
// here are all 8-bit mono).
void WriteWaveHeader(uint8_t* header, uint32_t dataSize, uint32_t sampleRate,
                     uint16_t bitsPerSample, uint16_t channels);

// Plays a WAVE file (a program path). 0: played, or stopped by a key; -1: the file could not be
// opened, read or understood; otherwise the device's error code from opening. Waits until the
// sound has ended unless NoWait is on.
int PlayWaveFile(const std::string& name);

// PlayWaveFile for a small file that is played often: played from its kept image (see
// KeptSound), read on first use. What is heard and recorded is what PlayWaveFile gives.
int PlayKeptWaveFile(const std::string& name);

// Queues a WAVE image held in memory and returns once its last block is queued (the blocks are
// copied: the image may go when the call returns); nothing is played when it is not a WAVE
// image. Returns what PlayWaveData returned, or -1 for an image that is not a WAVE image.
int PlayWaveImage(const uint8_t* image, size_t size);
// Names the next PlayWaveImage for SoundLabel ("click", "beep", "synth"...).
void LabelNextImage(const std::string& what);

// Queues samples; 0, or the device's error code from opening (WAVERR_BADFORMAT for a format the
// engine does not play: bits other than 8 or 16, channels other than 1 or 2, rate 0).
int PlayWaveData(const uint8_t* data, uint32_t length, uint32_t rate, uint16_t bits,
                 uint16_t channels);

// Makes the device's format rate/bits/channels, waiting for playing sound and reopening when
// it differs. 0 or the device's error code.
int SetWaveFormat(uint32_t rate, uint16_t bits, uint16_t channels);
// Opens the chosen device with the current format unless it is open. 0 or the error code.
int OpenWaveDevice();
// Hands one block (n bytes, at most 8192) to the device in the next free slot. False when it is
// not played (no slot free within about two seconds, or the device refused it).
bool QueueWaveBlock(const uint8_t* data, uint32_t n);
// The sound slot's handler: one call for every MM_WOM_DONE (lParam = the block's header).
void WaveBlockDone(uintptr_t wParam, intptr_t lParam);

// Pumps messages; stops the sound when a key waits (StopOnKey) or nothing is queued; true while
// blocks are still in flight. The key is not taken from the queue.
bool IsWavePlaying();
// Cuts the sound off and collects the returned blocks.
void StopWave();

// Speeds speech up without changing its pitch by dropping every other stretch between two
// waveform peaks; 16-bit blocks are made 8-bit first. Rewrites the block in place and returns
// its new length (never more than n).
uint32_t ShortenBlock(uint8_t* block, uint32_t n, uint16_t bits, uint32_t rate);

// Device selection.
bool SelectWaveDevice(int number);
int GetOutputDevice();
bool FindOutputDevice(const std::string& name, int& number);
void ListOutputDevices(std::vector<std::string>& list);
std::string OutputDeviceName(int number);

// The tone generator: a square wave looped until StopTone.
void StartTone(uint16_t frequency);
void StopTone();

}  // namespace wav
