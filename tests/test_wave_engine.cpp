// The WAV playback engine and the tone generator, checked on what the headless audio device
// recorded: block sizes, padding, formats, timing, and what a key press cuts.
#include <cstring>
#include <string>
#include <vector>

#include "console/wave_engine.h"
#include "speech/prompts.h"
#include "tests/support/fixture.h"
#include "tests/support/wav_files.h"

using testing_support::HeadlessTest;
using testing_support::MakeWav;
using testing_support::Samples;
using testing_support::WavSpec;

namespace {

namespace hl = plat::headless;

class WaveEngineTest : public HeadlessTest {
 protected:
  // Writes a file under the data root; returns its program path ("\som\x.wav").
  std::string Put(const std::string& relative, const std::vector<uint8_t>& bytes) {
    testing_support::WriteBytes(root_ / relative, bytes);
    std::string program = "\\" + relative;
    for (char& c : program) if (c == '/') c = '\\';
    return program;
  }
  static std::vector<size_t> BlockSizes() {
    std::vector<size_t> sizes;
    for (const auto& b : hl::PlayedBlocks()) sizes.push_back(b.data.size());
    return sizes;
  }
  static std::vector<uint8_t> AllPlayed() {
    std::vector<uint8_t> all;
    for (const auto& b : hl::PlayedBlocks()) all.insert(all.end(), b.data.begin(), b.data.end());
    return all;
  }
  wav::WaveEngine& E() { return wav::WaveEngineState(); }
};

// ---- Pieces and padding.

TEST_F(WaveEngineTest, FilesAreStreamedInPiecesWhoseLastIsNeverShorterThan257Bytes) {
  struct Case {
    size_t samples;
    std::vector<size_t> blocks;
  };
  const Case cases[] = {
      {8300, {7936, 364}},
      {8192, {8192}},
      {8447, {7936, 511}},
      {8448, {8192, 256}},
      {16639, {8192, 7936, 511}},
      {20000, {8192, 8192, 3616}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.samples);
    hl::ClearRecords();
    std::vector<uint8_t> s = Samples(c.samples, static_cast<uint32_t>(c.samples));
    ASSERT_EQ(wav::PlayWaveFile(Put("som/p.wav", MakeWav(s))), 0);
    EXPECT_EQ(BlockSizes(), c.blocks);
    // Every byte is played in order; only a block shorter than 8192 ends on silence.
    std::vector<uint8_t> expected = s;
    size_t end = 0;
    for (size_t n : c.blocks) {
      end += n;
      if (n != 8192) expected[end - 1] = 128;
    }
    EXPECT_EQ(AllPlayed(), expected);
    EXPECT_EQ(wav::WaveEngineState().inFlight, 0);
  }
}

TEST_F(WaveEngineTest, AShortBlockIsPlayedAs256BytesEndingInSilence) {
  std::vector<uint8_t> s = Samples(100);
  ASSERT_EQ(wav::PlayWaveFile(Put("som/short.wav", MakeWav(s))), 0);
  ASSERT_EQ(hl::PlayedBlocks().size(), 1u);
  const std::vector<uint8_t>& d = hl::PlayedBlocks()[0].data;
  ASSERT_EQ(d.size(), 256u);
  EXPECT_TRUE(std::equal(s.begin(), s.begin() + 99, d.begin()));
  for (size_t i = 99; i < 256; ++i) ASSERT_EQ(d[i], 128) << i;

  // Other formats are padded with their own silence (0 for 16-bit samples) and keep their
  // last sample.
  hl::ClearRecords();
  WavSpec sixteen;
  sixteen.bits = 16;
  std::vector<uint8_t> s16 = Samples(100, 7);
  ASSERT_EQ(wav::PlayWaveFile(Put("som/short16.wav", MakeWav(s16, sixteen))), 0);
  ASSERT_EQ(hl::PlayedBlocks().size(), 1u);
  const std::vector<uint8_t>& d16 = hl::PlayedBlocks()[0].data;
  ASSERT_EQ(d16.size(), 256u);
  EXPECT_TRUE(std::equal(s16.begin(), s16.end(), d16.begin()));
  for (size_t i = 100; i < 256; ++i) ASSERT_EQ(d16[i], 0) << i;
}

TEST_F(WaveEngineTest, PlayingWaitsForTheEndAndLabelsTheSoundWithItsPathAndLength) {
  std::vector<uint8_t> s = Samples(22050);  // two seconds
  uint32_t before = plat::TickCount();
  ASSERT_EQ(wav::PlayWaveFile(Put("som/Hexafala/dois.wav", MakeWav(s))), 0);
  // (Each poll of the keyboard lets a millisecond of virtual time pass.)
  EXPECT_NEAR(plat::TickCount() - before, 2000u, 10);
  const auto& blocks = hl::PlayedBlocks();
  ASSERT_EQ(blocks.size(), 3u);
  EXPECT_NEAR(static_cast<double>(blocks[2].endUs - blocks[0].startUs), 2e6, 10);
  ASSERT_EQ(hl::Sounds().size(), 1u);
  EXPECT_EQ(hl::Sounds()[0].what, "som/Hexafala/dois.wav");
  EXPECT_EQ(hl::Sounds()[0].durationMs, 2000u);
  EXPECT_FALSE(hl::Sounds()[0].cut);

  // NoWait returns as soon as the blocks are queued.
  hl::ClearRecords();
  E().NoWait = true;
  before = plat::TickCount();
  ASSERT_EQ(wav::PlayWaveFile("\\som\\hexafala\\DOIS.WAV"), 0);  // any letter case
  EXPECT_LE(plat::TickCount() - before, 10u);
  EXPECT_TRUE(wav::IsWavePlaying());
  EXPECT_EQ(E().inFlight, 3);
}

// ---- Speed options.

TEST_F(WaveEngineTest, ShortenSpeechPlaysTheFastVersionAsItIs) {
  std::vector<uint8_t> slow = Samples(6000, 1), fast = Samples(3000, 2);
  std::string path = Put("som/p.wav", MakeWav(slow));
  Put("som/rapido/p.wav", MakeWav(fast));
  E().ShortenSpeech = true;
  ASSERT_EQ(wav::PlayWaveFile(path), 0);
  EXPECT_TRUE(E().ShortenSpeech);
  ASSERT_EQ(hl::PlayedBlocks().size(), 1u);
  std::vector<uint8_t> expected = fast;
  expected.back() = 128;
  EXPECT_EQ(hl::PlayedBlocks()[0].data, expected);  // not shortened further
  ASSERT_EQ(hl::Sounds().size(), 1u);
  EXPECT_EQ(hl::Sounds()[0].what, "som/rapido/p.wav");
}

// A 16-bit mono signal with a clear peak every 100 samples.
std::vector<uint8_t> PeakySixteenBit(size_t samples) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i < samples; ++i) {
    int v = i % 100 == 0 ? 20000 : (i % 100 < 50 ? 3000 : -3000);
    uint16_t u = static_cast<uint16_t>(static_cast<int16_t>(v));
    out.push_back(static_cast<uint8_t>(u));
    out.push_back(static_cast<uint8_t>(u >> 8));
  }
  return out;
}

TEST_F(WaveEngineTest, ShortenSpeechMakesSixteenBitMonoEightBitAndShorterButLeavesStereo) {
  WavSpec mono16;
  mono16.bits = 16;
  E().ShortenSpeech = true;
  std::vector<uint8_t> s = PeakySixteenBit(4000);
  ASSERT_EQ(wav::PlayWaveFile(Put("som/m16.wav", MakeWav(s, mono16))), 0);
  ASSERT_EQ(hl::PlayedBlocks().size(), 1u);
  const auto& b = hl::PlayedBlocks()[0];
  EXPECT_EQ(b.format.bits, 8);
  EXPECT_EQ(b.format.channels, 1);
  EXPECT_EQ(b.format.rate, 11025u);
  EXPECT_GT(b.data.size(), 1000u);
  EXPECT_LT(b.data.size(), 3000u);  // 4000 samples as 8-bit, with stretches dropped
  EXPECT_EQ(b.data[0], static_cast<uint8_t>(s[1] ^ 0x80));  // the high byte, made unsigned

  hl::ClearRecords();
  WavSpec stereo16;
  stereo16.bits = 16;
  stereo16.channels = 2;
  std::vector<uint8_t> st = Samples(8000, 3);
  ASSERT_EQ(wav::PlayWaveFile(Put("som/s16.wav", MakeWav(st, stereo16))), 0);
  ASSERT_EQ(hl::PlayedBlocks().size(), 1u);
  EXPECT_EQ(hl::PlayedBlocks()[0].format.bits, 16);
  EXPECT_EQ(hl::PlayedBlocks()[0].format.channels, 2);
  EXPECT_EQ(hl::PlayedBlocks()[0].data, st);
}

TEST_F(WaveEngineTest, RaiseRatePlaysAtOneAndAHalfTimesTheRate) {
  E().RaiseRate = true;
  uint32_t before = plat::TickCount();
  ASSERT_EQ(wav::PlayWaveFile(Put("som/r.wav", MakeWav(Samples(16537)))), 0);
  ASSERT_FALSE(hl::PlayedBlocks().empty());
  EXPECT_EQ(hl::PlayedBlocks()[0].format.rate, 16537u);
  EXPECT_NEAR(plat::TickCount() - before, 1000u, 10);
  EXPECT_EQ(hl::Sounds()[0].durationMs, 1000u);
}

// ---- What the reader accepts and refuses.

TEST_F(WaveEngineTest, HeadersAndChunksAreReadAsTheyStandAndBadFilesPlayNothing) {
  const std::vector<uint8_t> s = Samples(600);
  auto with = [&](auto change) {
    WavSpec spec;
    change(spec);
    return MakeWav(s, spec);
  };
  std::vector<uint8_t> good = MakeWav(s);
  std::vector<uint8_t> dataPastEnd = with([](WavSpec& w) {
    w.dataLengthOverride = true;
    w.dataLength = 5000;
  });
  std::vector<uint8_t> chunkPastEnd = with([](WavSpec& w) {
    w.chunksBefore = {{"LIST", std::vector<uint8_t>(4, 'x')}};
  });
  // The LIST chunk's length is made to claim far more than the file holds.
  chunkPastEnd[36 + 4] = 0xFF;
  chunkPastEnd[36 + 5] = 0xFF;
  std::vector<uint8_t> truncated(good.begin(), good.begin() + 30);
  std::vector<uint8_t> garbage = Samples(700, 9);

  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    int result;
    size_t played;  // sample bytes that reach the device
  };
  const Case cases[] = {
      {"canonical", good, 0, 600},
      {"lower-case ids", with([](WavSpec& w) { w.riff = "riff"; w.fmt = "FMT "; w.dataId = "DATA"; }), 0, 600},
      {"mixed-case RIFF", with([](WavSpec& w) { w.riff = "RiFf"; }), 0, 600},
      {"fourth byte not F", with([](WavSpec& w) { w.riff = "RIFX"; }), -1, 0},
      {"no fmt chunk first", with([](WavSpec& w) { w.fmt = "junk"; }), -1, 0},
      {"LIST chunk before data", with([](WavSpec& w) { w.chunksBefore = {{"LIST", std::vector<uint8_t>(26, 'i')}}; }), 0, 600},
      {"chunk longer than the read buffer", with([](WavSpec& w) { w.chunksBefore = {{"LIST", std::vector<uint8_t>(20000, 'i')}, {"fact", {1, 0, 0, 0}}}; }), 0, 600},
      {"format chunk longer than the read buffer", with([](WavSpec& w) { w.fmtLength = 9000; }), 0, 600},
      {"format chunk of 18 bytes", with([](WavSpec& w) { w.fmtLength = 18; }), 0, 600},
      {"format chunk too short", with([](WavSpec& w) { w.fmtLength = 14; }), -1, 0},
      {"format chunk past the end", with([](WavSpec& w) { w.fmtLengthOverride = true; w.declaredFmtLength = 0x7FFFFFFF; }), -1, 0},
      {"zero channels", with([](WavSpec& w) { w.channels = 0; }), -1, 0},
      {"six channels", with([](WavSpec& w) { w.channels = 6; }), -1, 0},
      {"zero bits", with([](WavSpec& w) { w.bits = 0; }), -1, 0},
      {"12 bits", with([](WavSpec& w) { w.bits = 12; }), -1, 0},
      {"zero rate", with([](WavSpec& w) { w.rate = 0; }), -1, 0},
      {"no data chunk", with([](WavSpec& w) { w.dataId = "dat4"; }), -1, 0},
      {"chunk length past the end", chunkPastEnd, -1, 0},
      {"data length past the end", dataPastEnd, -1, 600},
      {"truncated header", truncated, -1, 0},
      {"empty file", {}, -1, 0},
      {"garbage", garbage, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    hl::ClearRecords();
    EXPECT_EQ(wav::PlayWaveFile(Put("som/case.wav", c.bytes)), c.result);
    size_t played = 0;
    for (const auto& b : hl::PlayedBlocks()) played += b.data.size();
    EXPECT_EQ(played, c.played);
    if (c.played) {
      std::vector<uint8_t> expected = s;
      expected.back() = 128;
      EXPECT_EQ(AllPlayed(), expected);
    }
    EXPECT_EQ(E().inFlight, 0);
  }
  EXPECT_EQ(wav::PlayWaveFile("\\som\\missing.wav"), -1);
}

TEST_F(WaveEngineTest, ParseWaveImageStaysInsideTheImage) {
  std::vector<uint8_t> s = Samples(300);
  WavSpec withList;
  withList.chunksBefore = {{"LIST", std::vector<uint8_t>(10, 'i')}};
  std::vector<uint8_t> image = MakeWav(s, withList);
  wav::WaveImageInfo info;
  ASSERT_TRUE(wav::ParseWaveImage(image.data(), image.size(), info));
  EXPECT_EQ(info.data, image.data() + 44 + 18);
  EXPECT_EQ(info.dataLength, 300u);
  EXPECT_EQ(info.totalLength, image.size());
  EXPECT_EQ(info.format.rate, 11025u);
  EXPECT_EQ(info.format.bits, 8);
  EXPECT_EQ(info.format.channels, 1);

  // Every prefix of the image is parsed on its own bytes only (each in a buffer of exactly its
  // size, so that a read past it is caught): it fails until the data chunk's header is whole,
  // and from then on the data is cut to what is there.
  for (size_t n = 0; n < image.size(); ++n) {
    std::vector<uint8_t> prefix(image.begin(), image.begin() + static_cast<long>(n));
    bool ok = wav::ParseWaveImage(prefix.data(), prefix.size(), info);
    ASSERT_EQ(ok, n >= 44 + 18) << n;
    if (ok) {
      ASSERT_EQ(info.totalLength, n) << n;
    }
  }

  // A memory image plays from its data chunk and is labelled as its caller says.
  wav::LabelNextImage("click");
  ASSERT_EQ(wav::PlayWaveImage(image.data(), image.size()), 0);
  while (wav::IsWavePlaying()) plat::WaitMessage();
  ASSERT_EQ(hl::PlayedBlocks().size(), 1u);
  EXPECT_EQ(hl::PlayedBlocks()[0].data.size(), 300u);
  ASSERT_EQ(hl::Sounds().size(), 1u);
  EXPECT_EQ(hl::Sounds()[0].what, "click");
  EXPECT_EQ(wav::PlayWaveImage(s.data(), s.size()), -1);  // not a WAVE image
}

// ---- The device.

TEST_F(WaveEngineTest, ASecondRateWaitsForTheFirstSoundBeforeTheDeviceIsReopened) {
  E().NoWait = true;
  ASSERT_EQ(wav::PlayWaveFile(Put("som/a.wav", MakeWav(Samples(11025)))), 0);
  E().NoWait = false;
  WavSpec fast;
  fast.rate = 22050;
  ASSERT_EQ(wav::PlayWaveFile(Put("som/b.wav", MakeWav(Samples(22050), fast))), 0);
  const auto& blocks = hl::PlayedBlocks();
  ASSERT_EQ(blocks.size(), 5u);  // 8192 + 2833, then 8192 + 8192 + 5666
  EXPECT_EQ(blocks[1].format.rate, 11025u);
  EXPECT_FALSE(blocks[1].reset);
  EXPECT_NEAR(static_cast<double>(blocks[1].endUs - blocks[0].startUs), 1e6, 10);
  EXPECT_EQ(blocks[2].format.rate, 22050u);
  EXPECT_GE(blocks[2].startUs, blocks[1].endUs);
  EXPECT_EQ(hl::WaveOpenCount(), 2);
  EXPECT_NEAR(plat::TickCount(), 2000u, 10);

  // The same format again keeps the device open.
  ASSERT_EQ(wav::PlayWaveFile("\\som\\b.wav"), 0);
  EXPECT_EQ(hl::WaveOpenCount(), 2);
}

TEST_F(WaveEngineTest, DeviceSelectionKeepsToTheDevicesThatExist) {
  hl::SetWaveDevices({"  Alto-falantes ", "Fones", "HDMI"});
  std::vector<std::string> list = {"stale"};
  wav::ListOutputDevices(list);
  EXPECT_EQ(list, (std::vector<std::string>{"Alto-falantes", "Fones", "HDMI"}));
  int number = -7;
  EXPECT_TRUE(wav::FindOutputDevice("fones", number));
  EXPECT_EQ(number, 1);
  EXPECT_TRUE(wav::FindOutputDevice("alto-falantes", number));
  EXPECT_EQ(number, 0);
  EXPECT_FALSE(wav::FindOutputDevice("Fone", number));
  EXPECT_EQ(wav::OutputDeviceName(2), "HDMI");
  EXPECT_EQ(wav::OutputDeviceName(-1), "  Alto-falantes ");
  EXPECT_EQ(wav::OutputDeviceName(3), "");
  EXPECT_EQ(wav::OutputDeviceName(-2), "");

  EXPECT_EQ(wav::GetOutputDevice(), -1);
  EXPECT_TRUE(wav::SelectWaveDevice(2));
  EXPECT_FALSE(wav::SelectWaveDevice(5));
  EXPECT_FALSE(wav::SelectWaveDevice(3));
  EXPECT_FALSE(wav::SelectWaveDevice(-2));
  EXPECT_EQ(wav::GetOutputDevice(), 2);
  EXPECT_EQ(wav::PlayWaveFile(Put("som/x.wav", MakeWav(Samples(300)))), 0);
  EXPECT_EQ(hl::PlayedBlocks().size(), 1u);
  EXPECT_TRUE(wav::SelectWaveDevice(-1));
  EXPECT_EQ(wav::GetOutputDevice(), -1);
}

TEST_F(WaveEngineTest, WithoutADeviceTheErrorIsReturnedAndTheProgramGoesOnSilent) {
  hl::SetWaveDevices({});
  std::string path = Put("som/x.wav", MakeWav(Samples(20000)));
  EXPECT_EQ(wav::PlayWaveFile(path), plat::MMSYSERR_NODRIVER);
  EXPECT_EQ(wav::PlayWaveFile(path), plat::MMSYSERR_NODRIVER);
  std::vector<uint8_t> image = MakeWav(Samples(100));
  EXPECT_EQ(wav::PlayWaveImage(image.data(), image.size()), plat::MMSYSERR_NODRIVER);
  EXPECT_FALSE(wav::IsWavePlaying());
  EXPECT_TRUE(hl::PlayedBlocks().empty());
  EXPECT_EQ(E().inFlight, 0);
  std::vector<std::string> list;
  wav::ListOutputDevices(list);
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(wav::OutputDeviceName(-1), "");

  // A device that appears later is used.
  hl::SetWaveDevices({"USB"});
  EXPECT_EQ(wav::PlayWaveFile(path), 0);
  EXPECT_EQ(hl::PlayedBlocks().size(), 3u);
}

TEST_F(WaveEngineTest, AFailedBlockReturnIsReportedOnTheConsoleAndWaitsForEnter) {
  // A header handed back while the device still holds it cannot be unprepared: the engine
  // writes the device's complaint, reads a line, and goes on.
  E().NoWait = true;
  std::string path = Put("som/x.wav", MakeWav(Samples(1000)));
  ASSERT_EQ(wav::PlayWaveFile(path), 0);
  ASSERT_EQ(E().inFlight, 1);
  ASSERT_TRUE(hl::AddScriptLine("key Enter"));
  wav::WaveBlockDone(0, reinterpret_cast<intptr_t>(&E().slots[0].header));
  std::string screen;
  const con::Screen& sc = con::ScreenState();
  for (int r = 0; r < con::kRows; ++r) {
    screen.append(reinterpret_cast<const char*>(&sc.chars[r * con::kColumns]), con::kColumns);
    screen += '\n';
  }
  EXPECT_NE(screen.find("The data block pointed to by the pwh parameter is still in queue"),
            std::string::npos)
      << screen;
  EXPECT_EQ(E().inFlight, 0);
  // The device's own return of that block later is not counted twice.
  E().NoWait = false;
  ASSERT_EQ(wav::PlayWaveFile(path), 0);
  EXPECT_EQ(E().inFlight, 0);
  EXPECT_EQ(hl::PlayedBlocks().size(), 2u);
  wav::WaveBlockDone(0, 0);  // no header: nothing
  uint8_t notOurs[64] = {};
  wav::WaveBlockDone(0, reinterpret_cast<intptr_t>(notOurs));  // not one of ours: ignored
  EXPECT_EQ(E().inFlight, 0);
}

// ---- Keys.

TEST_F(WaveEngineTest, AKeyCutsALongPromptAndStaysWaiting) {
  std::string path = Put("som/longo.wav", MakeWav(Samples(11025 * 5)));
  ASSERT_TRUE(hl::AddScriptLine("@1250 key shift+A"));
  EXPECT_EQ(wav::PlayWaveFile(path), 0);
  // Stopped within the poll that saw the key (a poll lets a millisecond pass).
  EXPECT_NEAR(hl::LastResetUs(), 1250000u, 1000);
  const uint32_t cutAt = plat::TickCount();
  EXPECT_NEAR(cutAt, 1250u, 1);
  EXPECT_EQ(E().inFlight, 0);
  ASSERT_EQ(hl::PlayedBlocks().size(), 7u);
  uint32_t played = 0;
  for (const auto& b : hl::PlayedBlocks()) played += b.playedBytes;
  // 1.25 s of sound, less the few milliseconds of polls before the first block was queued.
  EXPECT_NEAR(played, 13781u, 60);
  EXPECT_FALSE(hl::PlayedBlocks()[0].reset);
  EXPECT_TRUE(hl::PlayedBlocks()[1].reset);
  EXPECT_TRUE(hl::PlayedBlocks()[6].reset);
  ASSERT_EQ(hl::Sounds().size(), 1u);
  EXPECT_TRUE(hl::Sounds()[0].cut);
  EXPECT_EQ(hl::Sounds()[0].durationMs, 5000u);

  // While the key waits nothing more is played.
  EXPECT_EQ(wav::PlayWaveFile(path), 0);
  EXPECT_EQ(hl::PlayedBlocks().size(), 7u);
  EXPECT_EQ(plat::TickCount(), cutAt);

  ASSERT_TRUE(con::KeyPressed());
  EXPECT_EQ(con::ReadKey(), 'A');
  EXPECT_FALSE(con::KeyPressed());

  // With StopOnKey off a key does not stop the sound.
  E().StopOnKey = false;
  ASSERT_TRUE(hl::AddScriptLine("@1500 key shift+B"));
  EXPECT_EQ(wav::PlayWaveFile(path), 0);
  EXPECT_NEAR(plat::TickCount(), cutAt + 5000u, 10);
  EXPECT_EQ(con::ReadKey(), 'B');
}

TEST_F(WaveEngineTest, AKeyCutsASoundStillBeingStreamedAtOnce) {
  // 20 s: 27 blocks, of which the device holds 16; the rest wait for free slots.
  std::string path = Put("som/muito_longo.wav", MakeWav(Samples(11025 * 20)));
  ASSERT_TRUE(hl::AddScriptLine("@1250 key shift+A"));
  EXPECT_EQ(wav::PlayWaveFile(path), 0);
  // The engine was waiting for a free slot (the second block returns at 1486 ms): the key ends
  // that wait when it arrives, not at the next check of a sleeping loop.
  EXPECT_NEAR(hl::LastResetUs(), 1250000u, 1000);
  EXPECT_EQ(E().inFlight, 0);
  EXPECT_EQ(hl::PlayedBlocks().size(), 17u);
  EXPECT_EQ(con::ReadKey(), 'A');

  // With StopOnKey off, a key that comes during the wait for a free slot neither stops the
  // sound nor is taken: every block is played to the end.
  hl::ClearRecords();
  E().StopOnKey = false;
  const uint32_t start = plat::TickCount();
  ASSERT_TRUE(hl::AddScriptLine("@" + std::to_string(start + 1500) + " key shift+B"));
  EXPECT_EQ(wav::PlayWaveFile(path), 0);
  EXPECT_NEAR(plat::TickCount(), start + 20000u, 10);
  ASSERT_EQ(hl::PlayedBlocks().size(), 27u);
  for (const auto& b : hl::PlayedBlocks()) EXPECT_FALSE(b.reset);
  EXPECT_EQ(con::ReadKey(), 'B');
}

// ---- Shortening.

TEST_F(WaveEngineTest, ShortenBlockDropsEveryOtherPeriod) {
  // 8-bit speech-like signal at 11025: a peak every 100 samples, a different shape in each
  // period so that the periods kept can be told apart.
  const uint32_t n = 2000;
  std::vector<uint8_t> in(n);
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t period = i / 100;
    in[i] = i % 100 == 0 ? 230 : static_cast<uint8_t>(100 + (period * 7 + i % 100) % 50);
  }
  std::vector<uint8_t> block = in;
  uint32_t m = wav::ShortenBlock(block.data(), n, 8, 11025);
  // The walk starts at the first peak (200), drops 200..299, keeps 300..400, drops 401..499,
  // keeps 500..600, ... while the source is below n - 260.
  EXPECT_EQ(m, 1008u);
  EXPECT_TRUE(std::equal(in.begin(), in.begin() + 200, block.begin()));
  EXPECT_TRUE(std::equal(in.begin() + 300, in.begin() + 401, block.begin() + 200));
  EXPECT_TRUE(std::equal(in.begin() + 500, in.begin() + 601, block.begin() + 301));
  EXPECT_TRUE(std::equal(in.begin() + 1700, in.begin() + 1801, block.begin() + 907));

  // The same signal as 16-bit samples (the high byte carries it) gives the same result.
  std::vector<uint8_t> wide;
  for (uint8_t v : in) {
    wide.push_back(0x5A);
    wide.push_back(v ^ 0x80);
  }
  uint32_t m16 = wav::ShortenBlock(wide.data(), 2 * n, 16, 11025);
  EXPECT_EQ(m16, m);
  EXPECT_TRUE(std::equal(block.begin(), block.begin() + m, wide.begin()));

  // Short blocks are left alone; 16-bit ones are still made 8-bit.
  std::vector<uint8_t> small = Samples(999);
  std::vector<uint8_t> copy = small;
  EXPECT_EQ(wav::ShortenBlock(copy.data(), 999, 8, 11025), 999u);
  EXPECT_EQ(copy, small);
  EXPECT_EQ(wav::ShortenBlock(copy.data(), 998, 16, 11025), 499u);
  EXPECT_EQ(copy[0], small[1] ^ 0x80);
}

TEST_F(WaveEngineTest, ShortenBlockEndsOnFlatSignalsAndStaysInsideTheBlock) {
  struct Case {
    uint32_t n;
    uint8_t fill;
    uint32_t rate;
  };
  // A floor of zeros (no peak at all), silence, and blocks just long enough to be shortened at
  // rates whose first search reaches past their end.
  const Case cases[] = {{8192, 0, 11025}, {8192, 128, 11025}, {1000, 0, 22050},
                        {1100, 200, 16000}, {1320, 60, 16537}, {4000, 0, 16537}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.n << " " << int(c.fill) << " " << c.rate);
    std::vector<uint8_t> block(c.n, c.fill);  // exactly n bytes: a read past them is caught
    uint32_t m = wav::ShortenBlock(block.data(), c.n, 8, c.rate);
    EXPECT_LE(m, c.n);
    for (uint32_t i = 0; i < m; ++i) ASSERT_EQ(block[i], c.fill);
  }
}

// ---- The tone generator.

TEST_F(WaveEngineTest, StartToneLoopsASquareWaveOfTheExactFrequencyUntilStopTone) {
  wav::StartTone(800);
  ASSERT_EQ(hl::LoopSounds().size(), 1u);
  const std::vector<uint8_t>& img = hl::LoopSounds()[0].image;
  wav::WaveImageInfo info;
  ASSERT_TRUE(wav::ParseWaveImage(img.data(), img.size(), info));
  EXPECT_EQ(info.format.rate, 11025u);
  EXPECT_EQ(info.format.bits, 8);
  EXPECT_EQ(info.format.channels, 1);
  EXPECT_EQ(info.format.blockAlign, 1);
  EXPECT_EQ(info.format.byteRate, 11025u);
  EXPECT_EQ(info.totalLength, img.size());
  const uint8_t* d = info.data;
  const uint32_t len = info.dataLength;
  // Period k starts at floor(k * 11025 / 800): 13 or 14 samples apart, 13.78 on average; each
  // is 7 samples low (96), then high (160) up to the next start.
  uint32_t k = 1;
  for (; (k + 1) * 11025 / 800 < len; ++k) {
    uint32_t start = k * 11025 / 800, next = (k + 1) * 11025 / 800;
    ASSERT_EQ(d[start - 1], 160) << k;
    for (uint32_t i = start; i < start + 6; ++i) ASSERT_EQ(d[i], 96) << k << " " << i;
    for (uint32_t i = start + 6; i < next; ++i) ASSERT_EQ(d[i], 160) << k << " " << i;
  }
  EXPECT_GT(k, 780u);  // about a second of tone
  EXPECT_EQ(d[len - 1], 128);
  EXPECT_FALSE(hl::LoopSounds()[0].stopped);

  // A second tone replaces the first.
  wav::StartTone(1600);
  ASSERT_EQ(hl::LoopSounds().size(), 2u);
  EXPECT_TRUE(hl::LoopSounds()[0].stopped);
  plat::Sleep(200);
  wav::StopTone();
  EXPECT_TRUE(hl::LoopSounds()[1].stopped);
  EXPECT_EQ(hl::LoopSounds()[1].stopUs - hl::LoopSounds()[1].startUs, 200000u);
  wav::StopTone();  // nothing playing: nothing happens
  wav::StartTone(0);  // no such tone
  EXPECT_EQ(hl::LoopSounds().size(), 2u);
}

}  // namespace
