// The SDL front end's sound: the waveform device on SDL audio, and the sound effects (the looping
// sound and the message beep).
//
// The waveform device runs SDL's audio callback on its own thread. The callback takes the queued
// blocks in order, converted to the device's own format, and posts MM_WOM_DONE for each one it
// has used up; a reset hands every queued block back at once and the callback produces silence
// from its next period. The block queue and the measurements are shared with that thread under
// one mutex. SDL's device is opened once and kept: opening the waveform device in another format
// only changes the conversion (reopening the sound system took 25 to 30 ms, and more on a busy
// machine, before the first sound of the new format).
#include <algorithm>
#include <cstdlib>
#include <cmath>
#include <cstring>
#include <numbers>

#include "platform/frontends/sdl/sdl_parts.h"
#include "platform/core/wave_chunks.h"

namespace plat::sdlfe {

namespace {

// Header flags kept by the device (the values Windows uses).
constexpr uint32_t kDone = 0x01, kPrepared = 0x02, kInQueue = 0x10;

uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

bool FormatPlayable(const WaveFormat& f) {
  return f.rate > 0 && f.rate <= 384000 && (f.bits == 8 || f.bits == 16) &&
         (f.channels == 1 || f.channels == 2);
}

// Frames per device period: the largest power of two that lasts at most about 6 ms, so that a
// reset is heard within one short period and a new sound starts within one. Through a sound
// server (PulseAudio, PipeWire), which keeps about one more period of its own that a reset
// cannot take back, what a key leaves sounding stays within about 12 ms. bench_key_to_silence
// counts the periods the callback comes too late for (each a crackle): none in 49,000 periods
// idle, in 25,000 on two cores under two busy loops, nor in 25,000 beside a parallel build (the
// longer period of 12 ms it once had for devices without a server gave no fewer).
// The largest power of two from 64 to 4096 that is at most `limit` (64 below it).
uint16_t PowerOfTwoFrames(uint32_t limit) {
  uint16_t frames = 64;
  while (static_cast<uint32_t>(frames) * 2 <= limit && frames < 4096) frames *= 2;
  return frames;
}

uint16_t PeriodFrames(uint32_t rate) { return PowerOfTwoFrames(rate * 6 / 1000); }

// SDL's waveform device: 16 bits, two channels (a stereo file keeps its sides), at four times
// the rate of the program's own sounds, which the voices' rates divide or nearly so; a system
// that prefers another rate or one channel gets it, and the conversion follows.
constexpr int kDeviceRate = 44100, kDeviceChannels = 2;

// The rate conversion's filter: a windowed sinc, kHalfTaps input frames on either side of the
// point, read from a table of kSteps values per frame.
constexpr int kHalfTaps = 8, kSteps = 256;
constexpr size_t kTableEnd = size_t{kHalfTaps} * kSteps;

const std::vector<float>& FilterTable() {
  static const std::vector<float> table = [] {
    std::vector<float> t(kTableEnd + 2);
    for (size_t i = 0; i < t.size(); ++i) {
      double x = static_cast<double>(i) / kSteps;
      double sinc = x == 0 ? 1 : std::sin(std::numbers::pi * x) / (std::numbers::pi * x);
      double window = x < kHalfTaps ? 0.5 + 0.5 * std::cos(std::numbers::pi * x / kHalfTaps) : 0;
      t[i] = static_cast<float>(sinc * window);
    }
    return t;
  }();
  return table;
}

// The filter at x input frames from the point (0 beyond kHalfTaps).
float Filter(double x) {
  x = std::fabs(x) * kSteps;
  size_t i = static_cast<size_t>(x);
  if (i >= kTableEnd) return 0;
  const std::vector<float>& t = FilterTable();
  float f = static_cast<float>(x - static_cast<double>(i));
  return t[i] + (t[i + 1] - t[i]) * f;
}

}  // namespace

void SdlSound::Start() {
  audioReady_ = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
  // The reason in the user's language (SDL's own words are English), naming the sound system
  // that was asked for, if one was.
  if (!audioReady_) {
    const char* asked = std::getenv("SDL_AUDIODRIVER");
    startDetail_ = "o sistema de som n\xC3\xA3o p\xC3\xB4""de come\xC3\xA7""ar";
    if (asked && *asked) startDetail_ += std::string(" (SDL_AUDIODRIVER=") + asked + ")";
  }
}

void SdlSound::CloseDevices() {
  if (wave_.id) SDL_CloseAudioDevice(wave_.id);
  wave_.id = 0;
  wave_.open = false;
  if (fx_.id) SDL_CloseAudioDevice(fx_.id);
  fx_.id = 0;
}

void SdlSound::Quit() {
  if (audioReady_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  audioReady_ = false;
}

void SdlSound::MessageBeep(unsigned) {
  // A short 880 Hz blip on the effects device; nothing without a sound device.
  constexpr uint32_t rate = 11025, n = rate / 8;
  std::vector<uint8_t> s(n);
  for (uint32_t i = 0; i < n; ++i) {
    double env = std::min(1.0, std::min(i, n - i) / 200.0);
    s[i] = static_cast<uint8_t>(128 + 48 * env * std::sin(2 * std::numbers::pi * 880.0 * i / rate));
  }
  WaveFormat f;
  f.rate = rate;
  f.bits = 8;
  f.channels = 1;
  PlayEffect(f, s.data(), s.size(), false, true);
}

int SdlSound::WaveDeviceCount() {
  if (!audioReady_) return 0;
  return std::max(0, SDL_GetNumAudioDevices(0));
}

std::string SdlSound::WaveDeviceName(int device) {
  int count = WaveDeviceCount();
  if (device == -1 && count > 0) {
    char* name = nullptr;
    SDL_AudioSpec spec;
    if (SDL_GetDefaultAudioInfo(&name, &spec, 0) == 0 && name) {
      std::string n = Utf8ToCp1252(name);
      SDL_free(name);
      return n;
    }
    device = 0;
  }
  if (device < 0 || device >= count) return std::string();
  const char* name = SDL_GetAudioDeviceName(device, 0);
  return name ? Utf8ToCp1252(name) : std::string();
}

// Opens SDL's waveform device, or keeps the one already open for the same choice of device.
bool SdlSound::OpenWaveOutput(int device) {
  if (wave_.id && wave_.index == device) return true;
  if (wave_.id) {
    SDL_CloseAudioDevice(wave_.id);
    wave_.id = 0;
  }
  WaveFormat ask;
  ask.rate = kDeviceRate;
  ask.bits = 16;
  ask.channels = kDeviceChannels;
  SDL_AudioSpec want = SpecFor(ask, &SdlSound::WaveCallback), have;
  want.format = AUDIO_S16SYS;  // the conversion writes the machine's own 16-bit samples
  const char* name = device >= 0 ? SDL_GetAudioDeviceName(device, 0) : nullptr;
  const int changes = SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE;
  if (fx_.id && !EffectPlaying()) CloseEffectsDevice();
  SDL_AudioDeviceID id = SDL_OpenAudioDevice(name, 0, &want, &have, changes);
  if (id == 0 && fx_.id) {
    // The system may have room for one device only: the sound effect moves into this one.
    CloseEffectsDevice();
    id = SDL_OpenAudioDevice(name, 0, &want, &have, changes);
  }
  if (id == 0 || have.freq <= 0 || have.channels == 0) {
    if (id) SDL_CloseAudioDevice(id);
    openDetail_ = std::string("a sa\xC3\xAD""da de som ") + (name ? std::string("\"") + name + "\" " : "") +
                  "recusou-se a abrir";
    return false;
  }
  {
    std::lock_guard<std::mutex> lock(wave_.mutex);
    wave_.device.rate = static_cast<uint32_t>(have.freq);
    wave_.device.bits = 16;
    wave_.device.channels = have.channels;
    wave_.periodFrames = have.samples;
    wave_.periodUs = static_cast<uint32_t>(uint64_t{have.samples} * 1000000 / wave_.device.rate);
    wave_.queue.clear();
    wave_.headPos = 0;
    wave_.callbacks = 0;
    wave_.soundEndUs = 0;
    wave_.soundStartUs = 0;
    wave_.lastCallbackUs = 0;
    wave_.startPending = true;
  }
  wave_.id = id;
  wave_.index = device;
  SDL_PauseAudioDevice(id, 0);
  return true;
}

int SdlSound::WaveOpen(int device, const WaveFormat& format) {
  openDetail_.clear();
  int count = WaveDeviceCount();
  if (count == 0) {
    openDetail_ = !audioReady_ ? startDetail_ : "o sistema n\xC3\xA3o lista nenhuma sa\xC3\xAD""da de som";
    return MMSYSERR_NODRIVER;
  }
  if (device < -1 || device >= count) return MMSYSERR_BADDEVICEID;
  if (wave_.open) return MMSYSERR_ALLOCATED;
  if (!FormatPlayable(format)) return WAVERR_BADFORMAT;
  if (!OpenWaveOutput(device)) return MMSYSERR_NODRIVER;
  std::lock_guard<std::mutex> lock(wave_.mutex);
  ForgetFrames();
  // Room for what is kept at the program's rates, so that the callback need not allocate.
  wave_.frames.reserve(size_t{2} * (4096 + 2 * 512 + 64) * wave_.device.channels);
  wave_.format = format;
  wave_.queue.clear();
  wave_.headPos = 0;
  wave_.startPending = true;
  wave_.open = true;
  return MMSYSERR_NOERROR;
}

int SdlSound::WavePrepare(WaveHeader* h) {
  if (!wave_.open) return MMSYSERR_INVALHANDLE;
  if (!h || !h->data) return MMSYSERR_INVALPARAM;
  std::lock_guard<std::mutex> lock(wave_.mutex);
  h->flags |= kPrepared;
  return MMSYSERR_NOERROR;
}

int SdlSound::WaveUnprepare(WaveHeader* h) {
  if (!wave_.open) return MMSYSERR_INVALHANDLE;
  if (!h) return MMSYSERR_INVALPARAM;
  std::lock_guard<std::mutex> lock(wave_.mutex);
  if (h->flags & kInQueue) return WAVERR_STILLPLAYING;
  h->flags &= ~kPrepared;
  return MMSYSERR_NOERROR;
}

int SdlSound::WaveWrite(WaveHeader* h) {
  if (!wave_.open) return MMSYSERR_INVALHANDLE;
  if (!h) return MMSYSERR_INVALPARAM;
  std::lock_guard<std::mutex> lock(wave_.mutex);
  if (!(h->flags & kPrepared)) return WAVERR_UNPREPARED;
  if (h->flags & kInQueue) return WAVERR_STILLPLAYING;
  h->flags = (h->flags & ~kDone) | kInQueue;
  // A block written to an empty queue starts a sound, even when the one before ended only in
  // the period now sounding.
  if (wave_.queue.empty()) wave_.startPending = true;
  wave_.queue.push_back(h);
  return MMSYSERR_NOERROR;
}

int SdlSound::WaveReset() {
  if (!wave_.open) return MMSYSERR_INVALHANDLE;
  std::vector<WaveHeader*> returned;
  {
    std::lock_guard<std::mutex> lock(wave_.mutex);
    if (!wave_.queue.empty()) wave_.lastResetUs = MonotonicMicros();
    for (WaveHeader* h : wave_.queue) {
      h->flags = (h->flags & ~kInQueue) | kDone;
      returned.push_back(h);
    }
    wave_.queue.clear();
    wave_.headPos = 0;
    wave_.startPending = true;
    ForgetFrames();
  }
  for (WaveHeader* h : returned) PostDone(h);
  return MMSYSERR_NOERROR;
}

int SdlSound::WaveClose() {
  if (!wave_.open) return MMSYSERR_INVALHANDLE;
  // SDL's device stays open, producing silence, for the next format.
  std::lock_guard<std::mutex> lock(wave_.mutex);
  if (!wave_.queue.empty()) return WAVERR_STILLPLAYING;
  ForgetFrames();
  wave_.open = false;
  return MMSYSERR_NOERROR;
}

bool SdlSound::PlayLoop(const uint8_t* image, size_t size) {
  WaveLayout layout;
  if (!WalkWaveChunks(image, size, layout) || layout.dataLength == 0) return false;
  WaveFormat f;
  f.channels = layout.format.channels;
  f.rate = layout.format.rate;
  f.bits = layout.format.bits;
  return PlayEffect(f, image + layout.dataOffset, layout.dataLength, true, false);
}

void SdlSound::StopLoop() {
  {
    std::lock_guard<std::mutex> lock(fx_.mutex);
    if (!fx_.loop) return;
    fx_.loop = false;
    fx_.playing = false;
  }
  CloseEffectsDevice();
}

bool SdlSound::Idle() {
  std::lock_guard<std::mutex> lock(wave_.mutex);
  return wave_.queue.empty();
}

sdl::WaveTiming SdlSound::Timing() {
  std::lock_guard<std::mutex> lock(wave_.mutex);
  sdl::WaveTiming t;
  t.lastResetUs = wave_.lastResetUs;
  t.soundEndUs = wave_.soundEndUs;
  t.callbacks = wave_.callbacks;
  t.periodFrames = wave_.periodFrames;
  t.periodUs = wave_.periodUs;
  t.soundStartUs = wave_.soundStartUs;
  t.underruns = wave_.underruns;
  return t;
}
// What a device is asked for to play this format, fed by this callback.
SDL_AudioSpec SdlSound::SpecFor(const WaveFormat& format, SDL_AudioCallback callback) {
  SDL_AudioSpec want;
  SDL_zero(want);
  want.freq = static_cast<int>(format.rate);
  want.format = format.bits == 8 ? AUDIO_U8 : AUDIO_S16LSB;
  want.channels = static_cast<Uint8>(format.channels);
  // A period asked for by a measurement counts frames at the program's own rate, 11025 per
  // second: at another rate it is as long (to a power of two).
  uint32_t preferred = PreferredPeriodFrames();
  want.samples = preferred ? PowerOfTwoFrames(preferred * format.rate / 11025)
                           : PeriodFrames(format.rate);
  want.callback = callback;
  want.userdata = this;
  return want;
}

// ---- Audio threads.

void SDLCALL SdlSound::WaveCallback(void* self, Uint8* stream, int len) {
  static_cast<SdlSound*>(self)->FillWave(stream, static_cast<size_t>(len));
}

void SdlSound::FillWave(uint8_t* out, size_t len) {
  uint64_t now = MonotonicMicros();
  // Blocks used up in this period; announced once the mutex is released.
  WaveHeader* used[16];
  size_t nUsed = 0;
  WaveFormat format;
  {
    std::lock_guard<std::mutex> lock(wave_.mutex);
    format = wave_.device;
    FillWaveLocked(out, len, now, used, nUsed);
  }
  MixEffect(out, len, format);
  for (size_t i = 0; i < nUsed; ++i) PostDone(used[i]);
}

void SdlSound::FillWaveLocked(uint8_t* out, size_t len, uint64_t now, WaveHeader* (&used)[16],
                    size_t& nUsed) {
  // Each output frame is the blocks' frames around its point, weighed by the filter (its
  // width stretched when the blocks' rate is above the device's, so that it also keeps out
  // what the device's rate cannot carry). A block is used up once all its frames are taken,
  // a few frames before the last of them is heard.
  bool sound = false;
  const size_t channels = wave_.device.channels;
  const size_t outFrames = len / (2 * channels);
  int16_t* samples = reinterpret_cast<int16_t*>(out);
  std::memset(out, 0, len);
  if (wave_.open && wave_.format.rate > 0) {
    const double step = static_cast<double>(wave_.format.rate) / wave_.device.rate;
    const double scale = std::min(1.0, 1 / step);
    const int reach = static_cast<int>(std::ceil(kHalfTaps / scale));
    for (size_t f = 0; f < outFrames; ++f) {
      const long centre = static_cast<long>(std::floor(wave_.position));
      const size_t have = wave_.frames.size() / channels;
      if (static_cast<long>(have) <= centre + reach)
        TakeFrames(static_cast<size_t>(centre + reach + 1) - have + 64, used, nUsed);
      const long last = static_cast<long>(wave_.frames.size() / channels) - 1;
      const long from = std::max(0L, centre - reach + 1), to = std::min(last, centre + reach);
      if (from > to) {
        // No frame within reach: the sound has ended (or the blocks came too late), or there
        // is none.
        ForgetFrames();
        break;
      }
      double v[2] = {0, 0};
      for (long i = from; i <= to; ++i) {
        const double w = Filter((wave_.position - static_cast<double>(i)) * scale);
        const float* frame = &wave_.frames[static_cast<size_t>(i) * channels];
        for (size_t c = 0; c < channels; ++c) v[c] += w * frame[c];
      }
      for (size_t c = 0; c < channels; ++c) {
        samples[f * channels + c] =
            static_cast<int16_t>(std::clamp(std::lround(v[c] * scale * 32767), -32768L, 32767L));
      }
      sound = true;
      wave_.position += step;
      // What lies behind the filter's reach is left behind now and then.
      const long behind = static_cast<long>(std::floor(wave_.position)) - reach;
      if (behind > 4096) {
        const auto dropped = static_cast<std::ptrdiff_t>(static_cast<size_t>(behind) * channels);
        wave_.frames.erase(wave_.frames.begin(), wave_.frames.begin() + dropped);
        wave_.position -= static_cast<double>(behind);
      }
    }
  }
  ++wave_.callbacks;
  // An underrun: in the middle of a sound (this period and the one before both carry it), the
  // callback came more than two periods after the one before. A device keeps one period
  // sounding and one more ahead of it, so it has run dry in between (a late callback within
  // that margin is not heard).
  bool wasSounding = wave_.lastCallbackUs != 0 && wave_.soundEndUs > wave_.lastCallbackUs;
  if (sound && wasSounding && now - wave_.lastCallbackUs > 2 * uint64_t{wave_.periodUs}) {
    ++wave_.underruns;
  }
  wave_.lastCallbackUs = now;
  // The samples just handed over sound for one period from now.
  if (sound) {
    if (wave_.startPending) wave_.soundStartUs = now;
    wave_.startPending = false;
    wave_.soundEndUs = now + wave_.periodUs;
    MarkFirstSound();
  } else {
    wave_.startPending = true;
  }
}

// Takes up to `count` more frames from the queued blocks, in the device's channels; the blocks
// used up are returned (at most 16 a period, as many as a period can announce).
void SdlSound::TakeFrames(size_t count, WaveHeader* (&used)[16], size_t& nUsed) {
  const WaveFormat& from = wave_.format;
  const size_t inFrame = size_t{from.channels} * (from.bits / 8);
  const size_t channels = wave_.device.channels;
  while (count > 0 && !wave_.queue.empty() && nUsed < 16) {
    WaveHeader* h = wave_.queue.front();
    while (count > 0 && wave_.headPos + inFrame <= h->length) {
      const uint8_t* p = h->data + wave_.headPos;
      float v[2];
      for (size_t c = 0; c < from.channels; ++c) {
        v[c] = from.bits == 8 ? (p[c] - 128) / 128.0f
                              : static_cast<int16_t>(Le16(p + 2 * c)) / 32768.0f;
      }
      if (from.channels == 1) v[1] = v[0];
      if (channels == 1) {
        wave_.frames.push_back(from.channels == 1 ? v[0] : (v[0] + v[1]) / 2);
      } else {
        wave_.frames.push_back(v[0]);
        wave_.frames.push_back(v[1]);
      }
      wave_.headPos += static_cast<uint32_t>(inFrame);
      --count;
    }
    // A byte or two short of a whole frame at the end of a block is not played.
    if (wave_.headPos + inFrame > h->length) {
      wave_.queue.pop_front();
      wave_.headPos = 0;
      h->flags = (h->flags & ~kInQueue) | kDone;
      used[nUsed++] = h;
    }
  }
}

// The conversion starts anew with the next block.
void SdlSound::ForgetFrames() {
  wave_.frames.clear();
  wave_.position = 0;
}

// Announces a returned block to the program. Posted straight to the queue, so that the audio
// thread never reaches into the layer's front-end pointer.
void SdlSound::PostDone(WaveHeader* h) {
  Message m;
  m.message = MM_WOM_DONE;
  m.wParam = 0;
  m.lParam = reinterpret_cast<intptr_t>(h);
  QueuePush(m);
  wake_.Wake();
}

void SDLCALL SdlSound::EffectsCallback(void* self, Uint8* stream, int len) {
  static_cast<SdlSound*>(self)->FillEffects(stream, static_cast<size_t>(len));
}

void SdlSound::FillEffects(uint8_t* out, size_t len) {
  std::lock_guard<std::mutex> lock(fx_.mutex);
  size_t filled = 0;
  while (fx_.playing && filled < len && !fx_.samples.empty()) {
    size_t n = std::min(fx_.samples.size() - fx_.pos, len - filled);
    std::memcpy(out + filled, fx_.samples.data() + fx_.pos, n);
    filled += n;
    fx_.pos += n;
    if (fx_.pos >= fx_.samples.size()) {
      fx_.pos = 0;
      if (!fx_.loop) fx_.playing = false;
    }
  }
  std::memset(out + filled, fx_.format.bits == 8 ? 0x80 : 0, len - filled);
}

// Adds the sound effect to a period of the waveform device, when it has no device of its own:
// nearest-sample rate conversion, its channels averaged into every output channel.
void SdlSound::MixEffect(uint8_t* out, size_t len, const WaveFormat& to) {
  std::lock_guard<std::mutex> lock(fx_.mutex);
  if (!fx_.playing || fx_.id || fx_.samples.empty() || to.rate == 0) return;
  const WaveFormat& from = fx_.format;
  const size_t inFrame = size_t{from.channels} * (from.bits / 8);
  const size_t outFrame = size_t{to.channels} * (to.bits / 8);
  const size_t inFrames = fx_.samples.size() / inFrame;
  const double step = static_cast<double>(from.rate) / to.rate;
  for (size_t f = 0; f + outFrame <= len && fx_.playing; f += outFrame) {
    auto at = static_cast<size_t>(fx_.mixPos);
    if (at >= inFrames) {
      if (!fx_.loop) {
        fx_.playing = false;
        break;
      }
      fx_.mixPos -= static_cast<double>(inFrames);
      at = std::min(static_cast<size_t>(fx_.mixPos), inFrames - 1);
    }
    double v = 0;
    for (size_t c = 0; c < from.channels; ++c) {
      const uint8_t* p = &fx_.samples[at * inFrame + c * (from.bits / 8)];
      v += from.bits == 8 ? (p[0] - 128) / 128.0 : static_cast<int16_t>(Le16(p)) / 32768.0;
    }
    v /= from.channels;
    for (size_t c = 0; c < to.channels; ++c) {
      uint8_t* p = out + f + c * (to.bits / 8);
      if (to.bits == 8) {
        p[0] = static_cast<uint8_t>(std::clamp(p[0] + static_cast<int>(v * 127), 0, 255));
      } else {
        int x = std::clamp(static_cast<int16_t>(Le16(p)) + static_cast<int>(v * 32767), -32768,
                           32767);
        p[0] = static_cast<uint8_t>(x & 0xFF);
        p[1] = static_cast<uint8_t>((x >> 8) & 0xFF);
      }
    }
    fx_.mixPos += step;
  }
}

bool SdlSound::EffectPlaying() {
  std::lock_guard<std::mutex> lock(fx_.mutex);
  return fx_.playing;
}

// Not under the effects mutex: closing waits for the callback, which takes it.
void SdlSound::CloseEffectsDevice() {
  if (!fx_.id) return;
  SDL_CloseAudioDevice(fx_.id);
  fx_.id = 0;
  std::lock_guard<std::mutex> lock(fx_.mutex);
  fx_.mixPos = static_cast<double>(fx_.pos) /
               std::max<size_t>(1, size_t{fx_.format.channels} * (fx_.format.bits / 8));
}

// Starts a sound effect, on a device of its own, or mixed into the waveform device when the
// system will not open a second one. A beep (onlyIfIdle) does not interrupt a looping sound.
bool SdlSound::PlayEffect(const WaveFormat& f, const uint8_t* data, size_t length, bool loop,
                bool onlyIfIdle) {
  if (!audioReady_ || !FormatPlayable(f) || WaveDeviceCount() == 0) return false;
  size_t frame = static_cast<size_t>(f.channels) * (f.bits / 8);
  length -= length % frame;
  if (length == 0) return false;
  {
    std::lock_guard<std::mutex> lock(fx_.mutex);
    if (onlyIfIdle && fx_.playing && fx_.loop) return true;
  }
  CloseEffectsDevice();
  {
    std::lock_guard<std::mutex> lock(fx_.mutex);
    fx_.format = f;
    fx_.samples.assign(data, data + length);
    fx_.pos = 0;
    fx_.mixPos = 0;
    fx_.loop = loop;
    fx_.playing = true;
  }
  SDL_AudioSpec want = SpecFor(f, &SdlSound::EffectsCallback), have;
  SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (id) {
    fx_.id = id;
    SDL_PauseAudioDevice(id, 0);
    return true;
  }
  if (wave_.id) return true;  // mixed into the waveform device
  std::lock_guard<std::mutex> lock(fx_.mutex);
  fx_.playing = false;
  return false;
}

}  // namespace plat::sdlfe
