// The WAV playback engine and the tone generator (see wave_engine.h).
#include "console/wave_engine.h"

#include <algorithm>
#include <cstring>
#include <ostream>

#include "console/console.h"
#include "platform/os/files.h"
#include "platform/core/wave_chunks.h"

namespace wav {

namespace {

WaveEngine engine;


void PutLe16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

void PutLe32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// The formats the engine plays: 8-bit unsigned or 16-bit signed PCM, mono or stereo, at a rate
// a device can be asked for. Anything else is not sound to this engine.
constexpr uint32_t kMaxRate = 384000;
bool FormatPlayable(uint32_t rate, uint16_t bits, uint16_t channels) {
  return (bits == 8 || bits == 16) && (channels == 1 || channels == 2) && rate > 0 &&
         rate <= kMaxRate;
}

uint32_t RaisedRate(uint32_t rate) {
  return static_cast<uint32_t>(static_cast<uint64_t>(rate) * 3 / 2);
}

uint32_t DurationMs(uint64_t bytes, uint32_t rate, uint16_t bits, uint16_t channels) {
  uint64_t bytesPerSecond = static_cast<uint64_t>(rate) * channels * (bits / 8);
  if (bytesPerSecond == 0) return 0;
  uint64_t ms = bytes * 1000 / bytesPerSecond;
  return ms > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(ms);
}

void SetPendingLabel(const std::string& what, uint32_t durationMs) {
  engine.pendingLabel = PendingLabel{true, what, durationMs};
}

void ClearPendingLabel() { engine.pendingLabel = PendingLabel{}; }

// What a played file is called in the sound records: its path under the data root when it lies
// there, otherwise the path as the program gave it.
std::string FileLabel(const std::string& name) {
  std::string mapped = plat::MapPath(name);
  std::string root = plat::DataRoot();
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  if (!root.empty() && mapped.size() > root.size() + 1 &&
      mapped.compare(0, root.size(), root) == 0 && mapped[root.size()] == '/') {
    return plat::Utf8ToCp1252(mapped.substr(root.size() + 1));
  }
  return name;
}

// The "rapido\" version of a file: folder part + "rapido\" + file part.
std::string FastVersion(const std::string& name) {
  size_t cut = name.find_last_of("\\/");
  if (cut == std::string::npos) return "rapido\\" + name;
  return name.substr(0, cut + 1) + "rapido\\" + name.substr(cut + 1);
}

// Where a played file's bytes come from: the file itself, or its image kept in memory.
struct SoundSource {
  plat::File* file = nullptr;
  const std::vector<uint8_t>* image = nullptr;
  size_t position = 0;  // in the image

  size_t Read(uint8_t* p, size_t count) {
    if (file) return file->Read(p, count);
    size_t n = std::min(count, image->size() - position);
    std::memcpy(p, image->data() + position, n);
    position += n;
    return n;
  }
  int64_t Size() const { return file ? file->Size() : static_cast<int64_t>(image->size()); }
};

// Reads exactly count bytes unless the source ends first; returns the bytes read.
size_t ReadFull(SoundSource& f, uint8_t* p, size_t count) {
  size_t got = 0;
  while (got < count) {
    size_t r = f.Read(p + got, count - got);
    if (r == 0) break;
    got += r;
  }
  return got;
}

// Reads past count bytes through the read buffer, a buffer's worth at a time. False when the
// source ends first.
bool SkipBytes(SoundSource& f, uint64_t count) {
  while (count > 0) {
    size_t piece = static_cast<size_t>(std::min<uint64_t>(count, kBlockSize));
    size_t got = ReadFull(f, engine.readBuffer, piece);
    if (got != piece) return false;
    count -= got;
  }
  return true;
}

int SlotOfHeader(const plat::WaveHeader* h) {
  for (int i = 0; i < kSlotCount; ++i) {
    if (&engine.slots[i].header == h) return i + 1;
  }
  return 0;
}

void ReleaseSlot(int slot) {
  WaveSlot& s = engine.slots[slot - 1];
  if (!s.inUse) return;
  s.inUse = false;
  if (engine.inFlight > 0) engine.inFlight -= 1;
}

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return "";
  size_t e = s.find_last_not_of(" \t");
  return s.substr(b, e - b + 1);
}

bool EqualNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 32);
    if (x != y) return false;
  }
  return true;
}

// How long a wait for a free slot lasts before the block is given up.
constexpr uint32_t kSlotWaitMs = 2000;

// Sleeps until a message is waiting (a returned block, a key...), but not past limitMs after
// start. False when that time has already passed.
bool WaitForMessage(uint32_t start, uint32_t limitMs) {
  uint32_t waited = plat::TickCount() - start;
  if (waited >= limitMs) return false;
  plat::WaitMessage(static_cast<int>(limitMs - waited));
  return true;
}

bool DeviceNumberValid(int number) {
  return number == -1 || (number >= 0 && number < plat::WaveOutDeviceCount());
}

}  // namespace

WaveEngine& WaveEngineState() { return engine; }

void InitWaveEngine() {
  // Whatever an earlier run left sounding is silenced first: the device and the tone loop may
  // still hold the engine's memory.
  StopTone();
  if (plat::WaveOutIsOpen()) {
    plat::WaveOutReset();
    plat::WaveOutClose();
  }
  engine = WaveEngine{};
}

// ---------------------------------------------------------------------------------------------
// WAVE images and files

bool ParseWaveImage(const uint8_t* image, size_t size, WaveImageInfo& info) {
  info = WaveImageInfo{};
  if (image == nullptr || size < 20) return false;
  plat::WaveLayout layout;
  if (!plat::WalkWaveChunks(image, size, layout)) return false;
  info.format = layout.format;
  info.data = image + layout.dataOffset;
  info.dataLength = layout.dataLength;
  info.totalLength = static_cast<size_t>(layout.dataOffset + info.dataLength);
  return true;
}

void LabelNextImage(const std::string& what) { engine.nextImageLabel = what; }

int PlayWaveImage(const uint8_t* image, size_t size) {
  std::string label = engine.nextImageLabel.empty() ? "image" : engine.nextImageLabel;
  engine.nextImageLabel.clear();
  WaveImageInfo info;
  if (!ParseWaveImage(image, size, info)) return -1;
  const plat::WaveChunkFormat& f = info.format;
  uint32_t rate = engine.RaiseRate ? RaisedRate(f.rate) : f.rate;
  SetPendingLabel(label, DurationMs(info.dataLength, rate, f.bits, f.channels));
  int result = PlayWaveData(info.data, info.dataLength, f.rate, f.bits, f.channels);
  ClearPendingLabel();
  return result;
}

namespace {

// Streams a WAVE file's samples from source to the device; the label is what the sound records
// call it. 0, -1 or the device's error code, as PlayWaveFile.
int PlayFromSource(SoundSource& source, const std::string& label) {
  uint8_t* buf = engine.readBuffer;
  uint64_t position = 0;  // bytes of the file read so far
  plat::WaveChunkFormat format;
  bool found = false;
  uint32_t dataLength = 0;
  // The chunk headers are read in order; what lies between them is read past.
  auto read = [&](uint64_t offset, uint8_t* out, size_t count) {
    if (offset < position || !SkipBytes(source, offset - position)) return false;
    position = offset;
    if (ReadFull(source, out, count) != count) return false;
    position += count;
    return true;
  };
  plat::WaveLayout layout;
  if (plat::WalkWaveChunks(read, layout)) {
    format = layout.format;
    found = FormatPlayable(format.rate, format.bits, format.channels);
    dataLength = layout.dataLength;
  }
  if (!found) return -1;

  int result = 0;
  int64_t fileSize = source.Size();
  uint64_t present = dataLength;
  if (fileSize >= 0) {
    uint64_t left = static_cast<uint64_t>(fileSize) > position
                        ? static_cast<uint64_t>(fileSize) - position
                        : 0;
    present = std::min(present, left);
  }
  uint32_t rate = engine.RaiseRate ? RaisedRate(format.rate) : format.rate;
  SetPendingLabel(label, DurationMs(present, rate, format.bits, format.channels));
  uint32_t remaining = dataLength;
  while (remaining > 0) {
    result = -1;
    // Whole 8192-byte pieces, except that the last piece is never shorter than 257 bytes.
    uint32_t piece = kBlockSize;
    if (remaining <= kBlockSize) {
      piece = remaining;
    } else if (remaining <= kBlockSize + kMinBlock - 1) {
      piece = kBlockSize - kMinBlock;
    }
    size_t got = ReadFull(source, buf, piece);
    if (got == 0) break;
    result = PlayWaveData(buf, static_cast<uint32_t>(got), format.rate, format.bits,
                          format.channels);
    remaining -= static_cast<uint32_t>(got);
    if (result != 0) break;
    if (engine.StopOnKey && con::SpeechCut()) break;
  }
  ClearPendingLabel();
  return result;
}

void WaitUnlessNoWait() {
  if (!engine.NoWait) {
    while (IsWavePlaying()) plat::WaitMessage();
  }
}

// The kept sound of a file, read on first use or when the file has changed; null when the
// file is missing, or cannot be kept (not under the data root, too large, unreadable: it is then
// played from the disk, as any file).
const KeptSound* KeptSoundOf(const std::string& name, bool& missing) {
  missing = false;
  KeptSounds& kept = engine.kept;
  const std::string root = plat::DataRoot();
  if (kept.root != root || kept.writes != plat::FileWriteCount()) {
    kept = KeptSounds{};
    kept.root = root;
    kept.writes = plat::FileWriteCount();
  }
  plat::FileStamp stamp;
  if (!plat::GetFileStamp(name, stamp)) {
    missing = true;
    return nullptr;
  }
  auto it = kept.sounds.find(name);
  if (it != kept.sounds.end()) {
    if (it->second.stamp.settled && it->second.stamp == stamp) {
      it->second.lastUse = ++kept.uses;
      return &it->second;
    }
    kept.bytes -= it->second.image.size();
    kept.sounds.erase(it);
  }
  if (stamp.size > static_cast<int64_t>(kMaxKeptFile)) return nullptr;
  const std::string label = FileLabel(name);
  if (label == name) return nullptr;  // not under the data root
  KeptSound sound;
  plat::File file;
  if (!file.Open(name, plat::File::ForRead)) return nullptr;
  int64_t size = file.Size();
  if (size < 0 || size > static_cast<int64_t>(kMaxKeptFile)) return nullptr;
  sound.image.resize(static_cast<size_t>(size));
  SoundSource source{&file, nullptr, 0};
  if (ReadFull(source, sound.image.data(), sound.image.size()) != sound.image.size())
    return nullptr;
  ++kept.reads;
  sound.label = label;
  // A file changed while it was read keeps an unsettled stamp: it is read again next time.
  sound.stamp = stamp;
  if (size != stamp.size) sound.stamp.settled = false;
  // The least recently played sounds make room.
  while (kept.bytes + sound.image.size() > kMaxKeptBytes && !kept.sounds.empty()) {
    auto oldest = kept.sounds.begin();
    for (auto i = kept.sounds.begin(); i != kept.sounds.end(); ++i)
      if (i->second.lastUse < oldest->second.lastUse) oldest = i;
    kept.bytes -= oldest->second.image.size();
    kept.sounds.erase(oldest);
  }
  kept.bytes += sound.image.size();
  sound.lastUse = ++kept.uses;
  return &(kept.sounds[name] = std::move(sound));
}

}  // namespace

int PlayWaveFile(const std::string& name) {
  if (engine.StopOnKey && con::SpeechCut()) {
    StopWave();
    return 0;
  }
  if (engine.ShortenSpeech) {
    std::string fast = FastVersion(name);
    if (plat::FileExists(fast)) {
      engine.ShortenSpeech = false;
      int result = PlayWaveFile(fast);
      engine.ShortenSpeech = true;
      return result;
    }
  }

  int result = -1;
  {
    plat::File file;
    if (!file.Open(name, plat::File::ForRead)) return -1;
    SoundSource source{&file, nullptr, 0};
    result = PlayFromSource(source, FileLabel(name));
  }
  WaitUnlessNoWait();
  return result;
}

int PlayKeptWaveFile(const std::string& name) {
  if (engine.StopOnKey && con::SpeechCut()) {
    StopWave();
    return 0;
  }
  bool missing = false;
  if (engine.ShortenSpeech) {
    std::string fast = FastVersion(name);
    KeptSoundOf(fast, missing);
    if (!missing) {
      engine.ShortenSpeech = false;
      int result = PlayKeptWaveFile(fast);
      engine.ShortenSpeech = true;
      return result;
    }
  }
  const KeptSound* kept = KeptSoundOf(name, missing);
  if (missing) return -1;
  if (!kept) return PlayWaveFile(name);
  // The image stays put while it plays: nothing is kept or dropped until the next call.
  SoundSource source{nullptr, &kept->image, 0};
  int result = PlayFromSource(source, kept->label);
  WaitUnlessNoWait();
  return result;
}

// ---------------------------------------------------------------------------------------------
// The device

int PlayWaveData(const uint8_t* data, uint32_t length, uint32_t rate, uint16_t bits,
                 uint16_t channels) {
  if (!FormatPlayable(rate, bits, channels)) return plat::WAVERR_BADFORMAT;
  if (data == nullptr) length = 0;
  if (engine.RaiseRate) rate = RaisedRate(rate);
  // Shortened 16-bit mono is converted to 8-bit block by block below.
  bool toEightBit = engine.ShortenSpeech && channels == 1 && bits == 16;
  int r = toEightBit ? SetWaveFormat(rate, 8, 1) : SetWaveFormat(rate, bits, channels);
  if (r != 0) return r;

  const uint32_t frame = static_cast<uint32_t>(bits / 8) * channels;
  while (length > 0) {
    // Waits for a free slot on the message queue, for about two seconds at most (QueueWaveBlock
    // then gives up on its own after about two seconds more). A returned block and a key both
    // arrive as messages, so either ends the wait at once.
    const uint32_t waitStart = plat::TickCount();
    while (engine.inFlight >= kSlotCount) {
      if (con::SpeechCut() && engine.StopOnKey) {  // pumps: returned blocks are collected
        StopWave();
        return 0;
      }
      if (engine.inFlight < kSlotCount || !WaitForMessage(waitStart, kSlotWaitMs)) break;
    }
    if (engine.StopOnKey && con::SpeechCut()) {
      StopWave();
      return 0;
    }
    uint32_t n = std::min(length, kBlockSize);
    uint32_t whole = n - n % frame;  // a trailing partial sample frame is not played
    if (whole == 0) break;
    const uint8_t* block = data;
    uint32_t m = whole;
    if (engine.ShortenSpeech && channels == 1) {
      // Shortened on a copy: the caller's data (a memory image) is left as it was.
      std::memcpy(engine.shortenBuffer, data, whole);
      m = ShortenBlock(engine.shortenBuffer, whole, bits, rate);
      block = engine.shortenBuffer;
    }
    QueueWaveBlock(block, m);
    data += n;
    length -= n;
  }
  return 0;
}

int SetWaveFormat(uint32_t rate, uint16_t bits, uint16_t channels) {
  plat::WaveFormat& f = engine.format;
  if (f.rate != rate || f.bits != bits || f.channels != channels) {
    while (IsWavePlaying()) plat::WaitMessage();
    if (engine.deviceOpen) {
      int r = plat::WaveOutClose();
      if (r != plat::MMSYSERR_NOERROR) return r;  // still the old format
      engine.deviceOpen = false;
    }
  }
  f.rate = rate;
  f.bits = bits;
  f.channels = channels;
  return OpenWaveDevice();
}

int OpenWaveDevice() {
  if (engine.deviceOpen) return 0;
  con::ScreenState().soundHandler = &WaveBlockDone;
  int r = plat::WaveOutOpen(engine.device, engine.format);
  if (r == plat::MMSYSERR_NOERROR) engine.deviceOpen = true;
  return r;
}

bool QueueWaveBlock(const uint8_t* data, uint32_t n) {
  if (n > kBlockSize) n = kBlockSize;
  if (data == nullptr) n = 0;
  const uint32_t waitStart = plat::TickCount();
  while (engine.inFlight >= kSlotCount) {
    con::PumpMessages();
    if (engine.inFlight < kSlotCount || !WaitForMessage(waitStart, kSlotWaitMs)) break;
  }
  if (engine.inFlight >= kSlotCount) return false;

  // The slot after the last one used, or the next free one after it should the device have
  // returned blocks out of order.
  int slot = 0;
  for (int i = 1; i <= kSlotCount; ++i) {
    int candidate = (engine.slotCursor + i - 1) % kSlotCount + 1;
    if (!engine.slots[candidate - 1].inUse) {
      slot = candidate;
      break;
    }
  }
  if (slot == 0) return false;
  engine.inFlight += 1;
  engine.slotCursor = slot;
  WaveSlot& s = engine.slots[slot - 1];
  s.inUse = true;

  const bool mono8 = engine.format.bits == 8 && engine.format.channels == 1;
  if (n < kMinBlock) {
    // A short block is handed over as 256 bytes, the rest silence for the format.
    std::memset(s.data + n, engine.format.bits == 8 ? 128 : 0, kMinBlock - n);
  }
  if (n > 0) std::memcpy(s.data, data, n);
  if (mono8 && n != kBlockSize && n > 0) s.data[n - 1] = 128;  // short blocks end on silence

  s.header = plat::WaveHeader{};
  s.header.data = s.data;
  s.header.length = std::max(n, kMinBlock);
  s.header.user = static_cast<uintptr_t>(slot);

  if (engine.pendingLabel.set) {
    plat::SoundLabel(engine.pendingLabel.what, engine.pendingLabel.durationMs);
    ClearPendingLabel();
  }
  if (plat::WaveOutPrepare(&s.header) != plat::MMSYSERR_NOERROR) {
    ReleaseSlot(slot);
    return false;
  }
  if (plat::WaveOutWrite(&s.header) != plat::MMSYSERR_NOERROR) {
    // A block the device did not take is never returned: free its slot now.
    plat::WaveOutUnprepare(&s.header);
    ReleaseSlot(slot);
    return false;
  }
  return true;
}

void WaveBlockDone(uintptr_t /*wParam*/, intptr_t lParam) {
  if (lParam == 0) return;
  auto* header = reinterpret_cast<plat::WaveHeader*>(lParam);
  int slot = SlotOfHeader(header);
  if (slot == 0) return;  // not one of the engine's blocks
  if (!engine.slots[slot - 1].inUse) return;  // already collected
  int r = plat::WaveOutUnprepare(header);
  if (r != plat::MMSYSERR_NOERROR) {
    const char* text = nullptr;
    switch (r) {
      case plat::MMSYSERR_INVALHANDLE: text = "Specified device handle is invalid."; break;
      case plat::MMSYSERR_NODRIVER: text = "No device driver is present."; break;
      case plat::MMSYSERR_NOMEM: text = "Unable to allocate or lock memory."; break;
      case plat::WAVERR_STILLPLAYING:
        text = "The data block pointed to by the pwh parameter is still in queue";
        break;
      default: break;
    }
    // The slot is freed first: the line read below pumps messages, and further block-done
    // messages are handled inside it.
    ReleaseSlot(slot);
    if (text != nullptr) con::Out() << text << std::endl;
    con::ReadLine();
    return;
  }
  ReleaseSlot(slot);
}

bool IsWavePlaying() {
  con::PumpMessages();
  if ((engine.StopOnKey && con::SpeechCut()) || engine.inFlight == 0) StopWave();
  return engine.inFlight != 0;
}

void StopWave() {
  if (!engine.deviceOpen) return;
  if (engine.inFlight > 0) plat::WaveOutReset();
  con::PumpMessages();
}

// ---------------------------------------------------------------------------------------------
// Shortening

uint32_t ShortenBlock(uint8_t* block, uint32_t n, uint16_t bits, uint32_t rate) {
  if (block == nullptr) return 0;
  if (bits == 16) {
    // The high byte of each little-endian sample, made unsigned.
    n /= 2;
    for (uint32_t i = 0; i < n; ++i) block[i] = block[2 * i + 1] ^ 0x80;
  }
  if (n < 1000) return n;
  uint32_t P = 800, S = 320, W = 200;
  if ((rate & 0xFFFF) == 11025) {
    P = 200;
    S = 80;
    W = 50;
  }
  // The first position of the largest byte above 0 in [from, to] (inside the block); pos is
  // left as it was when there is none.
  auto scan = [&](uint32_t from, uint32_t to, uint32_t& pos) {
    uint8_t best = 0;
    bool found = false;
    for (uint32_t i = from; i <= to && i < n; ++i) {
      if (block[i] > best) {
        best = block[i];
        pos = i;
        found = true;
      }
    }
    return found;
  };

  uint32_t first = 0;
  scan(P, P + S + W, first);
  uint32_t src = first, dst = first;
  while (static_cast<int64_t>(n) - 2 * static_cast<int64_t>(S + W) > src) {
    // Drop the stretch up to the next peak. A window without any byte above 0 (a flat floor)
    // moves on by S, so that the walk always advances.
    uint32_t next = src;
    if (!scan(src + S, src + S + W, next)) next = src + S;
    src = next;
    // Keep the stretch up to the peak after it.
    uint32_t q = src;
    if (!scan(src + S, src + S + W, q)) q = src + S;
    uint32_t count = q - src + 1;
    std::memmove(block + dst, block + src, count);
    dst += count;
    src = q;
  }
  // Finish the stretch being kept until the signal is near silence.
  while (src < n && (block[dst] > 148 || block[dst] < 108)) {
    block[dst] = block[src];
    dst += 1;
    src += 1;
  }
  return dst;
}

// ---------------------------------------------------------------------------------------------
// Device selection

std::string OutputDeviceName(int number) {
  if (!DeviceNumberValid(number)) return "";
  return plat::WaveOutDeviceName(number);
}

void ListOutputDevices(std::vector<std::string>& list) {
  list.clear();
  int count = plat::WaveOutDeviceCount();
  for (int i = 0; i < count; ++i) list.push_back(Trim(plat::WaveOutDeviceName(i)));
}

bool FindOutputDevice(const std::string& name, int& number) {
  int count = plat::WaveOutDeviceCount();
  for (int i = 0; i < count; ++i) {
    if (EqualNoCase(Trim(plat::WaveOutDeviceName(i)), name)) {
      number = i;
      return true;
    }
  }
  return false;
}

bool SelectWaveDevice(int number) {
  if (!DeviceNumberValid(number)) return false;
  engine.device = number;
  return true;
}

int GetOutputDevice() { return engine.device; }

void WriteWaveHeader(uint8_t* header, uint32_t dataSize, uint32_t sampleRate,
                     uint16_t bitsPerSample, uint16_t channels) {
  std::memcpy(header, "RIFF", 4);
  PutLe32(header + 4, dataSize + 36);
  std::memcpy(header + 8, "WAVE", 4);
  std::memcpy(header + 12, "fmt ", 4);
  PutLe32(header + 16, 16);
  PutLe16(header + 20, 1);
  PutLe16(header + 22, channels);
  PutLe32(header + 24, sampleRate);
  PutLe32(header + 28, sampleRate * channels * (bitsPerSample / 8u));
  PutLe16(header + 32, 1);
  PutLe16(header + 34, bitsPerSample);
  std::memcpy(header + 36, "data", 4);
  PutLe32(header + 40, dataSize);
}

// ---------------------------------------------------------------------------------------------
// The tone generator

void StartTone(uint16_t frequency) {
  if (!engine.toneImage.empty()) StopTone();
  if (frequency == 0) return;
  std::vector<uint8_t>& image = engine.toneImage;
  image.assign(44 + kToneRate + 2, 0);
  // A square wave between 96 and 160; period k starts at 44 + floor(k * 11025 / frequency), so
  // the frequency is exact on average even where the period is not a whole number of samples.
  const uint32_t p = kToneRate / frequency;
  uint32_t pos = 44, k = 0;
  while (pos + p <= kToneRate) {
    uint32_t h = p / 2;
    std::memset(&image[pos], 96, h + 1);
    std::memset(&image[pos + h], 160, p - h + 1);
    pos = 44 + (k * kToneRate) / frequency;
    k += 1;
  }
  image[pos - 1] = 128;
  const uint32_t dataLength = pos - 44;
  WriteWaveHeader(image.data(), dataLength, kToneRate, 8, 1);
  plat::SoundLabel("tone " + std::to_string(frequency), 0);
  plat::PlayLoopSound(image.data(), 44 + dataLength);
}

void StopTone() {
  if (engine.toneImage.empty()) return;
  plat::StopLoopSound();
  engine.toneImage.clear();
  engine.toneImage.shrink_to_fit();
}

}  // namespace wav
