// The headless front end's sound device: a waveform device without a sound card. A block sounds
// for as long as its samples last on the virtual clock; every block handed over, every labelled
// sound and every looping sound is recorded, and each sound is written to the transcript when it
// ends ("<ms> sound <what> <ms>[ cut <ms>]").
#include <algorithm>

#include "platform/frontends/headless/headless_parts.h"

namespace plat::headless {

namespace {
// Header flags kept by the device (the values Windows uses).
constexpr uint32_t kDone = 0x01, kPrepared = 0x02, kInQueue = 0x10;
}  // namespace

FakeSound::FakeSound(VirtualClock& c, Transcript& l) : clock(c), log(l) {}

std::string FakeSound::WaveDeviceName(int device) {
  if (devices.empty()) return std::string();
  if (device == -1) return devices[0];
  if (device < 0 || device >= static_cast<int>(devices.size())) return std::string();
  return devices[device];
}

int FakeSound::WaveOpen(int device, const WaveFormat& f) {
  if (devices.empty()) return MMSYSERR_NODRIVER;
  if (device < -1 || device >= static_cast<int>(devices.size())) return MMSYSERR_BADDEVICEID;
  if (open) return MMSYSERR_ALLOCATED;
  if (f.rate == 0 || f.channels == 0 || f.channels > 2 || (f.bits != 8 && f.bits != 16))
    return WAVERR_BADFORMAT;
  format = f;
  open = true;
  ++opens;
  return MMSYSERR_NOERROR;
}

int FakeSound::WavePrepare(WaveHeader* h) {
  if (!open) return MMSYSERR_INVALHANDLE;
  if (!h || !h->data) return MMSYSERR_INVALPARAM;
  h->flags |= kPrepared;
  return MMSYSERR_NOERROR;
}

int FakeSound::WaveUnprepare(WaveHeader* h) {
  if (!open) return MMSYSERR_INVALHANDLE;
  if (h->flags & kInQueue) return WAVERR_STILLPLAYING;
  h->flags &= ~kPrepared;
  return MMSYSERR_NOERROR;
}

int FakeSound::WaveWrite(WaveHeader* h) {
  if (!open) return MMSYSERR_INVALHANDLE;
  if (!(h->flags & kPrepared)) return WAVERR_UNPREPARED;
  h->flags |= kInQueue;
  MarkFirstSound();  // the virtual device takes it at once
  PlayedBlock rec;
  rec.format = format;
  if (log.record) rec.data.assign(h->data, h->data + h->length);
  rec.length = h->length;
  played.push_back(std::move(rec));
  if (audioQueue.empty()) headStartUs = clock.now;
  audioQueue.push_back(QueuedBlock{h, played.size() - 1});
  if (currentSound < 0) BeginSound("data", 0);
  blockSound[played.size() - 1] = currentSound;
  ++soundOutstanding[currentSound];
  return MMSYSERR_NOERROR;
}

uint64_t FakeSound::NextEventUs() const {
  if (audioQueue.empty()) return kNever;
  return headStartUs + DurationUs(*audioQueue.front().header);
}

uint64_t FakeSound::DurationUs(const WaveHeader& h) const {
  uint64_t bytesPerSecond =
      static_cast<uint64_t>(format.rate) * format.channels * std::max(1, format.bits / 8);
  if (bytesPerSecond == 0) return 0;
  return static_cast<uint64_t>(h.length) * 1000000 / bytesPerSecond;
}

void FakeSound::CompleteHead(bool reset) {
  const uint64_t now = clock.now;
  QueuedBlock b = audioQueue.front();
  audioQueue.pop_front();
  PlayedBlock& rec = played[b.record];
  rec.startUs = headStartUs;
  uint64_t full = DurationUs(*b.header);
  if (reset) {
    uint64_t elapsed = now > headStartUs ? now - headStartUs : 0;
    uint64_t frame = static_cast<uint64_t>(format.channels) * std::max(1, format.bits / 8);
    uint64_t bytes = full ? elapsed * b.header->length / full : 0;
    bytes = std::min<uint64_t>(bytes - bytes % frame, b.header->length);
    rec.playedBytes = static_cast<uint32_t>(bytes);
    rec.endUs = std::max(now, headStartUs);
    rec.reset = true;
    headStartUs = now;
  } else {
    rec.playedBytes = b.header->length;
    rec.endUs = headStartUs + full;
    headStartUs = rec.endUs;
  }
  b.header->flags &= ~kInQueue;
  b.header->flags |= kDone;
  Message m;
  m.message = MM_WOM_DONE;
  m.wParam = 0;
  m.lParam = reinterpret_cast<intptr_t>(b.header);
  QueuePush(m);
  int s = blockSound[b.record];
  SoundRecordBlock(s, rec);
  if (!log.record && audioQueue.empty() && currentSound < 0) ForgetFinishedSounds();
}

// A scripted run keeps no records for inspection: once nothing sounds, the bookkeeping of the
// sounds already written to the transcript is dropped, so a long run does not grow.
void FakeSound::ForgetFinishedSounds() {
  for (size_t i = 0; i < soundOutstanding.size(); ++i)
    if (soundOutstanding[i] != 0) return;
  DropSoundRecords();
}

int FakeSound::WaveReset() {
  if (!open) return MMSYSERR_INVALHANDLE;
  if (!audioQueue.empty()) lastResetUs = clock.now;
  bool first = true;
  while (!audioQueue.empty()) {
    if (!first) headStartUs = clock.now;
    CompleteHead(true);
    first = false;
  }
  return MMSYSERR_NOERROR;
}

int FakeSound::WaveClose() {
  if (!open) return MMSYSERR_INVALHANDLE;
  if (!audioQueue.empty()) return WAVERR_STILLPLAYING;
  open = false;
  return MMSYSERR_NOERROR;
}

void FakeSound::SoundLabel(const std::string& what, uint32_t durationMs) {
  if (what.compare(0, 5, "tone ") == 0) {
    loopLabel = what;
    return;
  }
  BeginSound(what, durationMs);
}

void FakeSound::BeginSound(const std::string& what, uint32_t durationMs) {
  SoundRecord r;
  r.what = what;
  r.durationMs = durationMs;
  r.startUs = kNever;
  sounds.push_back(r);
  soundOutstanding.push_back(0);
  soundWritten.push_back(false);
  currentSound = static_cast<int>(sounds.size()) - 1;
}

void FakeSound::SoundRecordBlock(int s, const PlayedBlock& rec) {
  if (s < 0) return;
  SoundRecord& r = sounds[s];
  if (r.startUs == kNever) r.startUs = rec.startUs;
  uint64_t bps = static_cast<uint64_t>(rec.format.rate) * rec.format.channels *
                 std::max(1, rec.format.bits / 8);
  if (bps) playedUs[s] += static_cast<uint64_t>(rec.playedBytes) * 1000000 / bps;
  r.playedMs = static_cast<uint32_t>(playedUs[s] / 1000);
  if (rec.reset && rec.playedBytes < rec.length) r.cut = true;
  if (--soundOutstanding[s] == 0) {
    if (r.durationMs == 0 && !r.cut) r.durationMs = r.playedMs;
    WriteSound(s);
    if (currentSound == s) currentSound = -1;
  }
}

void FakeSound::WriteSound(int s) {
  if (soundWritten[s]) return;
  soundWritten[s] = true;
  const SoundRecord& r = sounds[s];
  uint64_t start = r.startUs == kNever ? clock.now : r.startUs;
  // The transcript names only files, click, beep, tone, synth and image; other labels (the
  // joined number words) stay in the records for tests and are written as the image they are.
  std::string what = r.what;
  if (what.compare(0, 6, "words ") == 0) what = "image";
  std::string line =
      std::to_string(start / 1000) + " sound " + what + " " + std::to_string(r.durationMs);
  if (r.cut) line += " cut " + std::to_string(r.playedMs);
  log.Log(line);
}

void FakeSound::FinishSounds() {
  for (size_t s = 0; s < sounds.size(); ++s)
    if (!soundWritten[s] && sounds[s].startUs != kNever) WriteSound(static_cast<int>(s));
}

bool FakeSound::PlayLoop(const uint8_t* image, size_t size) {
  StopLoop();
  LoopRecord r;
  r.startUs = clock.now;
  r.image.assign(image, image + size);
  loops.push_back(std::move(r));
  loopPlaying = true;
  loopWhat = loopLabel.empty() ? "tone" : loopLabel;
  loopLabel.clear();
  return true;
}

void FakeSound::StopLoop() {
  if (!loopPlaying) return;
  loopPlaying = false;
  auto& r = loops.back();
  r.stopUs = clock.now;
  r.stopped = true;
  log.Log(std::to_string(r.startUs / 1000) + " sound " + loopWhat + " " +
          std::to_string((r.stopUs - r.startUs) / 1000));
}

void FakeSound::MessageBeep(unsigned) {
  ++beeps;
  log.Log(clock.Stamp() + " sound beep 0");
}

// Every record of the blocks played and of the sounds they belong to.
void FakeSound::DropSoundRecords() {
  played.clear();
  blockSound.clear();
  sounds.clear();
  soundOutstanding.clear();
  soundWritten.clear();
  playedUs.clear();
}

void FakeSound::ClearRecords() {
  DropSoundRecords();
  currentSound = -1;
  loops.clear();
  loopPlaying = false;
  // Blocks still queued keep playing; their records are gone, so they are no longer tracked.
  for (auto& b : audioQueue) b.record = 0;
}

}  // namespace plat::headless
