// The speech servers for real: speech-dispatcher (a private instance with a paced test voice
// that records what it is asked to say) and espeak-ng in-process, its samples played by the WAV
// engine on the headless front end.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "console/wave_engine.h"
#include "editor/line_editor.h"
#include "engines/server.h"
#include "engines/servers.h"
#include "platform/clients/espeak/espeak_voice.h"
#include "platform/modules/modules.h"
#include "platform/clients/speechd/speechd_client.h"
#include "speech/speak_text.h"
#include "tests/support/private_speechd.h"
#include "tests/support/speaking_fixture.h"

namespace {

namespace hl = plat::headless;
using testing_support::PrivateSpeechd;

class ServersTest : public testing_support::SpeakingTest {
 protected:
  void TearDown() override {
    eng::InitServerSelection();  // closes what a test left open
    SpeakingTest::TearDown();
  }

  // A configuration asking for a server, and a speech layer that can start (an empty unit
  // database with the real rules).
  void StartWithServer(const std::string& servfala) {
    std::filesystem::path voice = root_ / "som" / "difones";
    std::filesystem::create_directories(voice);
    std::ofstream(voice / "REDIRER2.IND").flush();
    std::ofstream(voice / "REDIRER2.DIF").flush();
    for (const char* f : {"regras.rgr", "portug.exc"}) {
      std::filesystem::copy_file(std::filesystem::path(HEXAFALA_SOURCE_DIR) / "data/voice" / f,
                                 voice / f, std::filesystem::copy_options::overwrite_existing);
    }
    std::filesystem::create_directories(root_ / "config/Arauto");
    std::ofstream(root_ / "config/Arauto/Arauto.ini")
        << "[TRADUTOR]\r\nDIRLETRAS=\\som\\letras\r\nDIRDIFONES=\\som\\difones\r\n"
        << "VELOCIDADE=3\r\nSAPI=S\r\n[SERVFALA]\r\n" << servfala;
    spc::StartSpeech(0, "\\som\\hexafala");
  }

  // Starts with a server that cannot be had (none can be spawned either): no server is open,
  // the built-in voice speaks, and nothing is said about it in a message box.
  void ExpectTheBuiltInVoice(const std::string& servfala) {
    setenv("SPEECHD_CMD", "/bin/false", 1);
    StartWithServer(servfala);
    unsetenv("SPEECHD_CMD");
    EXPECT_FALSE(spc::SpeechState().serverActive);
    EXPECT_EQ(eng::ServerSelectionState().open, nullptr);
    hl::ClearRecords();
    spc::SpeakText("ola");
    spc::WaitSpeech();
    Names heard = Heard();
    EXPECT_NE(std::find(heard.begin(), heard.end(), "synth"), heard.end());
    EXPECT_TRUE(hl::MessageBoxes().empty());
    spc::EndSpeech();
  }

  // Polls as the speech layer does until the server is quiet (at most limitMs of real time).
  static bool WaitQuiet(int limitMs = 10000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    while (eng::ServerIsSpeaking(false)) {
      if (std::chrono::steady_clock::now() > end) return false;
      plat::WaitMessage();
    }
    return true;
  }

  // Takes the waiting messages; true when one was SpeechPollMessage.
  static bool TakePollMessages() {
    bool seen = false;
    plat::Message m;
    while (plat::PeekMessage(m)) seen = seen || m.message == plat::SpeechPollMessage;
    return seen;
  }
};

// ---- speech-dispatcher

class SpeechdTest : public ServersTest {
 protected:
  static void SetUpTestSuite() { server_ = new PrivateSpeechd("tests"); }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  void SetUp() override {
    ServersTest::SetUp();
    server_->WriteConfig(root_ / "config");
    server_->TakeSaid();
  }
  static PrivateSpeechd* server_;
};

PrivateSpeechd* SpeechdTest::server_ = nullptr;

TEST_F(SpeechdTest, VoiceNumberAndRateChooseTheVoiceAndRateTheServerSpeaksWith) {
  // The test voice lists voz-um and voz-dois for pt-BR, voz-tres for pt, and an English voice.
  struct Case {
    int voice, rate, kind;
    const char* heard;  // voice|rate|text as the voice module got them
  };
  eng::InitServerSelection();
  ASSERT_TRUE(eng::OpenSpeechServer(0, 0, 0, 5));
  eng::ServerSpeak("padr\xE3o");
  ASSERT_TRUE(WaitQuiet());
  eng::CloseSpeechServer();
  std::vector<std::string> said = server_->TakeSaid();
  ASSERT_EQ(said.size(), 1u);
  std::string defaultVoice = said[0].substr(0, said[0].find('|'));
  ASSERT_FALSE(defaultVoice.empty());

  const Case cases[] = {
      {1, 0, 5, "voz-um|0|a\xC3\xA7\xC3\xA3o"},  // Windows-1252 in, UTF-8 to the server
      {2, 5, 5, "voz-dois|50|a\xC3\xA7\xC3\xA3o"},
      {3, -10, 54, "voz-tres|-100|a\xC3\xA7\xC3\xA3o"},  // the pt voices come after pt-BR's
      {0, 5, 5, nullptr},                                // default voice, rate 0
      {4, 7, 7, nullptr},                                // beyond the last: the same
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(eng::OpenSpeechServer(c.voice, c.rate, 0, c.kind)) << c.voice;
    eng::ServerSpeak("a\xE7\xE3o");
    ASSERT_TRUE(WaitQuiet());
    eng::CloseSpeechServer();
    said = server_->TakeSaid();
    ASSERT_EQ(said.size(), 1u) << c.voice;
    std::string want = c.heard ? c.heard : defaultVoice + "|0|a\xC3\xA7\xC3\xA3o";
    EXPECT_EQ(said[0], want) << c.voice;
  }
  std::vector<std::string> names = eng::ServerVoiceNames(5);
  ASSERT_EQ(names.size(), 3u);
  EXPECT_EQ(names[0], "voz-um (pt-BR MALE1)");
  EXPECT_EQ(names[2], "voz-tres (pt MALE1)");
}

TEST_F(SpeechdTest, SpeakingIsReportedUntilTheEndAndPollsWakeTheWaiter) {
  ASSERT_TRUE(eng::OpenSpeechServer(1, 0, 0, 5));
  TakePollMessages();
  // Idle: not speaking, and nothing posted.
  EXPECT_FALSE(eng::ServerIsSpeaking(false));
  EXPECT_FALSE(TakePollMessages());
  // Texts queue: both are said, and the server counts as speaking until the second has ended.
  auto start = std::chrono::steady_clock::now();
  eng::ServerSpeak("primeiro texto");  // 14 bytes: 280 ms
  eng::ServerSpeak("");                // an empty text is sent as a blank
  eng::ServerSpeak("segundo");
  EXPECT_TRUE(eng::ServerIsSpeaking(false));
  EXPECT_TRUE(TakePollMessages());
  ASSERT_TRUE(WaitQuiet());
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(400));
  plat::SpeechdTimes t = plat::Speechd().LastTimes();
  EXPECT_GT(t.begun, 0u);
  EXPECT_EQ(t.cancelled, 0u);
  std::vector<std::string> said = server_->TakeSaid();
  ASSERT_GE(said.size(), 2u);
  EXPECT_EQ(said.front(), "voz-um|0|primeiro texto");
  EXPECT_EQ(said.back(), "voz-um|0|segundo");
  // Closing while a long text is spoken waits for its end instead of cutting it off.
  eng::ServerSpeak("um texto bem mais comprido que os outros");  // 40 bytes: 800 ms
  start = std::chrono::steady_clock::now();
  eng::CloseSpeechServer();
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(600));
  EXPECT_EQ(plat::Speechd().LastTimes().cancelled, 0u);
  EXPECT_FALSE(plat::Speechd().IsOpen());
}

TEST_F(SpeechdTest, AKeyCutsServerSpeechAndStaysForTheReader) {
  StartWithServer("VOZ=2\r\nVELOCIDADE=12\r\nTIPOSAPI=5\r\n");
  ASSERT_TRUE(spc::SpeechState().serverActive);
  EXPECT_EQ(eng::ServerSelectionState().rate, 0);  // above 10 for a kind other than 4
  // About four seconds with the test voice: still speaking when the key comes, however slowly
  // the server starts.
  spc::SpeakText("Uma frase bastante longa para ser cortada pela tecla, que segue e segue, sem "
                 "pressa nenhuma de acabar, porque quem a diz tem todo o tempo do mundo para "
                 "dizer o que pensa sobre o assunto.");
  auto start = std::chrono::steady_clock::now();
  // Wait until the voice speaks (its command has recorded the text), then type.
  // (file_size gives -1, not 0, for a file that is not there yet: the server may report the
  // start before the voice's command has written anything.)
  auto speaking = [&] {
    std::error_code ec;
    auto size = std::filesystem::file_size(server_->Said(), ec);
    return plat::Speechd().LastTimes().begun > 0 && !ec && size > 0;
  };
  while (!speaking() && std::chrono::steady_clock::now() - start < std::chrono::seconds(10)) {
    eng::ServerIsSpeaking(false);
  }
  ASSERT_TRUE(speaking());
  std::vector<std::string> said = server_->TakeSaid();
  ASSERT_FALSE(said.empty());
  EXPECT_EQ(said.back().substr(0, 11), "voz-dois|0|") << said.back();
  ASSERT_TRUE(hl::InjectNow("key x"));
  EXPECT_FALSE(spc::IsSpeaking());
  EXPECT_FALSE(eng::ServerIsSpeaking(false));
  EXPECT_TRUE(con::KeyPressed());
  EXPECT_GT(plat::Speechd().LastTimes().cancelSent, 0u);
  // The server reports the text cancelled, not ended.
  while (plat::Speechd().LastTimes().cancelled == 0 &&
         std::chrono::steady_clock::now() - start < std::chrono::seconds(10)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_GT(plat::Speechd().LastTimes().cancelled, 0u);
  EXPECT_EQ(con::ReadKey(), 'x');
  spc::EndSpeech();
}

TEST_F(SpeechdTest, ASpeedChangeReopensTheServerWithTheSameVoice) {
  StartWithServer("VOZ=2\r\nVELOCIDADE=-4\r\nTIPOSAPI=54\r\n");
  ASSERT_TRUE(spc::SpeechState().serverActive);
  EXPECT_EQ(eng::ServerSelectionState().openRequests, 1);
  Keys({"key ctrl+F4", "type 4", "key Enter"});
  std::string text;
  ed::EditField(text, 1, 1, true, 20, 20);
  EXPECT_EQ(spc::SpeechSettingsState().speedLevel, 4);
  EXPECT_EQ(eng::ServerSelectionState().openRequests, 2);
  ASSERT_TRUE(spc::SpeechState().serverActive);
  EXPECT_EQ(eng::ServerSelectionState().kind, 54);
  spc::SpeakText("depois");
  ASSERT_TRUE(WaitQuiet());
  std::vector<std::string> said = server_->TakeSaid();
  ASSERT_FALSE(said.empty());
  EXPECT_EQ(said.back(), "voz-dois|-40|depois");
  spc::EndSpeech();
}

// No server running and none can be started: the built-in voice speaks, without a message.
TEST_F(ServersTest, WithoutASpeechServerTheBuiltInVoiceSpeaks) {
  PrivateSpeechd nowhere("none");  // an empty runtime folder: no server socket
  ExpectTheBuiltInVoice("VOZ=1\r\nTIPOSAPI=5\r\n");
  EXPECT_EQ(eng::ServerSelectionState().openRequests, 1);
}

// A server that accepts the connection and never answers, and one that is stopped (SIGSTOP):
// the start goes on within seconds, without the server, and the built-in voice speaks.
TEST_F(ServersTest, AServerThatNeverAnswersIsGivenUpAtTheStart) {
  for (const char* fault : {"silent socket", "stopped server"}) {
    SCOPED_TRACE(fault);
    PrivateSpeechd daemon(std::string("hang") + (fault[1] == 'i' ? "1" : "2"));
    int listener = -1;
    if (fault[1] == 'i') {
      std::string path = (root_ / "silent.sock").string();
      listener = socket(AF_UNIX, SOCK_STREAM, 0);
      sockaddr_un a{};
      a.sun_family = AF_UNIX;
      std::snprintf(a.sun_path, sizeof a.sun_path, "%s", path.c_str());
      ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
      ASSERT_EQ(listen(listener, 4), 0);  // connections wait in the backlog, unanswered
      setenv("SPEECHD_ADDRESS", ("unix_socket:" + path).c_str(), 1);
    } else {
      daemon.WriteConfig(root_ / "config");
      ASSERT_TRUE(eng::OpenSpeechServer(1, 0, 0, 5));  // starts it
      eng::CloseSpeechServer();
      ASSERT_GT(daemon.Pid(), 0);
      ASSERT_EQ(::kill(daemon.Pid(), SIGSTOP), 0);
    }
    setenv("SPEECHD_CMD", "/bin/false", 1);
    auto start = std::chrono::steady_clock::now();
    StartWithServer("VOZ=1\r\nTIPOSAPI=5\r\n");
    auto took = std::chrono::steady_clock::now() - start;
    unsetenv("SPEECHD_CMD");
    unsetenv("SPEECHD_ADDRESS");
    EXPECT_LT(took, std::chrono::seconds(8));
    EXPECT_FALSE(spc::SpeechState().serverActive);
    hl::ClearRecords();
    spc::SpeakText("ola");
    spc::WaitSpeech();
    Names heard = Heard();
    EXPECT_NE(std::find(heard.begin(), heard.end(), "synth"), heard.end());
    spc::EndSpeech();
    if (listener >= 0) close(listener);
    daemon.Stop();
  }
}

// A server that takes texts and never begins them (its voice module is stopped, as one whose
// sound output cannot open never starts): it is given up within seconds, the user is told
// once, and the built-in voice says the text instead.
TEST_F(ServersTest, AServerThatTakesTextsAndNeverSpeaksThemGivesWayToTheBuiltInVoice) {
  PrivateSpeechd daemon("mute");
  daemon.WriteConfig(root_ / "config");
  StartWithServer("VOZ=1\r\nTIPOSAPI=5\r\n");
  ASSERT_TRUE(spc::SpeechState().serverActive);
  std::vector<pid_t> modules = PrivateSpeechd::ModulePids(root_ / "config");
  ASSERT_FALSE(modules.empty());
  for (pid_t m : modules) ASSERT_EQ(::kill(m, SIGSTOP), 0);
  hl::ClearRecords();
  // Standard error into a file (gtest's capture flushes every stream, and would wait for the
  // one the server's client library reads on its own thread).
  std::filesystem::path errFile = root_ / "stderr.txt";
  std::fflush(stderr);
  int savedErr = dup(2);
  int errFd = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(errFd, 0);
  dup2(errFd, 2);
  auto start = std::chrono::steady_clock::now();
  spc::SpeakText("ola");
  spc::WaitSpeech();
  auto took = std::chrono::steady_clock::now() - start;
  std::fflush(stderr);
  dup2(savedErr, 2);
  close(savedErr);
  close(errFd);
  for (pid_t m : modules) ::kill(m, SIGCONT);
  std::ifstream errIn(errFile);
  std::string err(std::istreambuf_iterator<char>(errIn), {});
  EXPECT_LT(took, std::chrono::seconds(10));
  EXPECT_FALSE(spc::SpeechState().serverActive);
  Names heard = Heard();
  EXPECT_NE(std::find(heard.begin(), heard.end(), "synth"), heard.end());
  size_t first = err.find(spc::kServerLostMessage);
  ASSERT_NE(first, std::string::npos) << err;
  EXPECT_EQ(err.find(spc::kServerLostMessage, first + 1), std::string::npos) << err;
  // Later texts go to the built-in voice at once.
  hl::ClearRecords();
  start = std::chrono::steady_clock::now();
  spc::SpeakText("ola");
  spc::WaitSpeech();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  heard = Heard();
  EXPECT_NE(std::find(heard.begin(), heard.end(), "synth"), heard.end());
  spc::EndSpeech();
}

// ---- Without the engines' modules

// The modules that reach the engines cannot be loaded (their folder is empty): a configured
// server is not available and the built-in voice speaks, as when the library is missing.
class NoModulesTest : public ServersTest {
 protected:
  void SetUp() override {
    ServersTest::SetUp();
    std::filesystem::create_directories(root_ / "no-modules");
    plat::modules::UseFolderForTests((root_ / "no-modules").string());
  }
  void TearDown() override {
    ServersTest::TearDown();
    plat::modules::UseFolderForTests("");
  }
};

TEST_F(NoModulesTest, EspeakGivesWayToTheBuiltInVoice) {
  ExpectTheBuiltInVoice("VOZ=1\r\nTIPOSAPI=4\r\n");
}

TEST_F(NoModulesTest, SpeechdGivesWayToTheBuiltInVoice) {
  ExpectTheBuiltInVoice("VOZ=1\r\nTIPOSAPI=5\r\n");
}

// ---- The text-to-speech server over a failing mbrola

// An mbrola that dies at the phoneme k, as one over a damaged database does: the server is given
// up after its failures, the speech layer says so once and speaks with the built-in voice, this
// text first.
TEST_F(ServersTest, AnMbrolaThatKeepsFailingGivesWayToTheBuiltInVoiceWithOneMessage) {
  if (!std::filesystem::exists("/usr/bin/mbrola") ||
      !std::filesystem::exists("/usr/share/mbrola/br4/br4"))
    GTEST_SKIP() << "mbrola or its br4 voice is not installed";
  std::filesystem::path tts = root_ / "winara" / "brisatts";
  std::filesystem::create_directories(tts);
  for (const char* ext : {"nrl", "exc", "abr", "pro"})
    std::filesystem::copy_file(std::string(HEXAFALA_SOURCE_DIR) + "/data/root/winara/brisatts/portug." + ext,
                               tts / (std::string("portug.") + ext));
  std::filesystem::copy_file(
      std::string(HEXAFALA_BINARY_DIR) + "/share/hexafala/winara/brisatts/portug.dfn",
      tts / "portug.dfn");
  std::filesystem::create_directories(root_ / "bin");
  std::ofstream(root_ / "bin" / "mbrola")
      << "#!/bin/sh\nawk -W interactive '/^k /{print \"PANIC\" > \"/dev/stderr\"; exit 3} "
         "{print; fflush()}' | /usr/bin/mbrola \"$@\"\n";
  std::filesystem::permissions(root_ / "bin" / "mbrola", std::filesystem::perms::owner_all);
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  setenv("PATH", ((root_ / "bin").string() + ":" + path).c_str(), 1);

  StartWithServer("TIPOSAPI=3\r\n");
  ASSERT_TRUE(spc::SpeechState().serverActive);
  hl::ClearRecords();
  spc::SpeakText("ola");  // no k: the server speaks it
  spc::WaitSpeech();
  EXPECT_TRUE(spc::SpeechState().serverActive);
  Names spoken = Heard();
  EXPECT_FALSE(spoken.empty());
  EXPECT_EQ(std::count(spoken.begin(), spoken.end(), "tts"), long(spoken.size()));

  hl::ClearRecords();
  testing::internal::CaptureStderr();
  spc::SpeakText("casa");
  spc::WaitSpeech();
  spc::SpeakText("casa");
  spc::WaitSpeech();
  std::string reported = testing::internal::GetCapturedStderr();
  setenv("PATH", path.c_str(), 1);
  EXPECT_FALSE(spc::SpeechState().serverActive);
  EXPECT_TRUE(eng::ServerDropped());
  EXPECT_EQ(eng::ServerSelectionState().open, nullptr);
  // One message, said and written once; the text after it, and the next one, by the built-in
  // voice.
  size_t first = reported.find("deixou de responder");
  EXPECT_NE(first, std::string::npos) << reported;
  EXPECT_EQ(reported.find("deixou de responder", first + 1), std::string::npos) << reported;
  Names heard = Heard();
  EXPECT_GE(std::count(heard.begin(), heard.end(), "synth"), 3) << heard.size();
  EXPECT_TRUE(hl::MessageBoxes().empty());
  spc::EndSpeech();
}

// ---- espeak-ng

class EspeakTest : public ServersTest {
 protected:
  void SetUp() override {
    ServersTest::SetUp();
    voices_ = plat::Espeak().PortugueseVoices();
    if (voices_.empty()) GTEST_SKIP() << "espeak-ng has no Portuguese voice here";
  }
  // Milliseconds of server audio played since the last ClearRecords, and the rates seen.
  static uint64_t ServerAudioMs(std::set<uint32_t>* rates = nullptr) {
    uint64_t ms = 0;
    for (const hl::PlayedBlock& b : hl::PlayedBlocks()) {
      if (b.format.bits != 16) continue;
      if (rates) rates->insert(b.format.rate);
      ms += uint64_t{b.playedBytes} * 1000 / (b.format.rate * 2);
    }
    return ms;
  }
  std::vector<plat::EspeakVoice> voices_;
};

TEST_F(EspeakTest, VoiceNumbersCountThePortugueseVoicesFromOne) {
  EXPECT_EQ(voices_.front().identifier, "roa/pt-BR");
  const std::string last = voices_.back().identifier;
  const struct {
    int voice;
    std::string expected;
  } cases[] = {{0, voices_.front().identifier},
               {1, voices_.front().identifier},
               {static_cast<int>(voices_.size()), last},
               {99, last}};
  for (const auto& c : cases) {
    ASSERT_TRUE(eng::OpenSpeechServer(c.voice, 0, 0, 4)) << c.voice;
    EXPECT_EQ(plat::Espeak().CurrentVoice(), c.expected) << c.voice;
    eng::CloseSpeechServer();
  }
  EXPECT_EQ(eng::ServerVoiceNames(4).size(), voices_.size());
  EXPECT_EQ(eng::ServerVoiceNames(4).front(), "Portuguese (Brazil) (roa/pt-BR)");
}

TEST_F(EspeakTest, SamplesPlayThroughTheWaveEngineAndTheRateIsWordsPerMinute) {
  // Rate 12 reaches this server unchanged (the library's slowest speed, 80 words a minute).
  StartWithServer("VOZ=1\r\nVELOCIDADE=12\r\nTIPOSAPI=4\r\n");
  ASSERT_TRUE(spc::SpeechState().serverActive);
  EXPECT_EQ(eng::ServerSelectionState().rate, 12);
  const std::string text = "Bom dia, esta \xE9 a voz do sistema.";
  hl::ClearRecords();
  spc::SpeakText(text);
  spc::WaitSpeech();
  std::set<uint32_t> rates;
  uint64_t slow = ServerAudioMs(&rates);
  EXPECT_EQ(rates, std::set<uint32_t>{static_cast<uint32_t>(plat::Espeak().SampleRate())});
  Names heard = Heard();
  EXPECT_NE(std::find(heard.begin(), heard.end(), "server"), heard.end());
  EXPECT_EQ(std::find(heard.begin(), heard.end(), "synth"), heard.end());
  spc::EndSpeech();
  // The same text at the voice's own speed (rate 0) and at 300 words a minute.
  std::vector<uint64_t> lengths;
  for (int rate : {0, 300}) {
    ASSERT_TRUE(eng::OpenSpeechServer(1, rate, 0, 4));
    hl::ClearRecords();
    eng::ServerSpeak(text);
    ASSERT_TRUE(WaitQuiet());
    lengths.push_back(ServerAudioMs());
    eng::CloseSpeechServer();
  }
  EXPECT_GT(slow, lengths[0] * 3 / 2);
  EXPECT_GT(lengths[0], lengths[1] * 3 / 2);
  EXPECT_GT(lengths[1], 500u);
}

TEST_F(EspeakTest, TheRateIsKeptWithinTheLibrarysRangeAndAnyPitchIsTaken) {
  const std::string text = "Bom dia, esta \xE9 a voz do sistema.";
  auto spoken = [&](int rate, int pitch) {
    EXPECT_TRUE(eng::OpenSpeechServer(1, rate, pitch, 4)) << rate << " " << pitch;
    hl::ClearRecords();
    eng::ServerSpeak(text);
    EXPECT_TRUE(WaitQuiet());
    eng::CloseSpeechServer();
    return ServerAudioMs();
  };
  // Far beyond the fastest speed: spoken at the fastest, not silenced.
  uint64_t fastest = spoken(450, 0), beyond = spoken(50000, 0);
  EXPECT_GT(fastest, 300u);
  EXPECT_NEAR(static_cast<double>(beyond), static_cast<double>(fastest), fastest * 0.1);
  for (int pitch : {INT_MIN, -1, 1, 251, INT_MAX}) EXPECT_GT(spoken(0, pitch), 300u) << pitch;
  // The configuration's values are kept within their ranges before they reach the server.
  StartWithServer("VOZ=2147483647\r\nVELOCIDADE=50000\r\nTOM=-2147483648\r\nTIPOSAPI=4\r\n");
  EXPECT_TRUE(spc::SpeechState().serverActive);
  EXPECT_EQ(eng::ServerSelectionState().voice, 999);
  EXPECT_EQ(eng::ServerSelectionState().rate, 450);
  EXPECT_EQ(eng::ServerSelectionState().pitch, -10);
  spc::EndSpeech();
}

// The field read with Ctrl+F1 while the program waits for the next key, twice: both readings
// sound in full (the samples are handed over while the editor waits), and the run ends cleanly.
TEST_F(EspeakTest, ReadingTheFieldWhileTheEditorWaitsSoundsEveryTime) {
  StartWithServer("VOZ=1\r\nTIPOSAPI=4\r\n");
  ASSERT_TRUE(spc::SpeechState().serverActive);
  for (const char* l : {"type casa amarela bonita", "key ctrl+F1", "wait 5000", "key End",
                        "wait 3000", "key ctrl+F1", "wait 5000", "key Enter"})
    ASSERT_TRUE(hl::AddScriptLine(l)) << l;
  hl::ClearRecords();
  std::string field;
  ed::EditLine(field);
  EXPECT_EQ(field, "casa amarela bonita");
  std::vector<uint32_t> readings;
  for (const hl::SoundRecord& r : hl::Sounds())
    if (r.what == "server") readings.push_back(r.cut ? r.playedMs : r.durationMs);
  uint64_t total = 0;
  for (uint32_t ms : readings) total += ms;
  // About 1.5 s each at the voice's own speed.
  EXPECT_GT(total, 2 * 1000u) << readings.size();
  spc::EndSpeech();
}

TEST_F(EspeakTest, StrictSpeakingEndsWithSynthesisLooseSpeakingWithTheSound) {
  ASSERT_TRUE(eng::OpenSpeechServer(1, 0, 0, 4));
  hl::ClearRecords();
  // Blanks only: nothing is sent, nothing sounds.
  eng::ServerSpeak("   ");
  EXPECT_FALSE(eng::ServerIsSpeaking(true));
  EXPECT_FALSE(eng::ServerIsSpeaking(false));
  EXPECT_TRUE(hl::PlayedBlocks().empty());
  // A long text: synthesis ends long before its sound has played. (Whether synthesis is still
  // running at the first look depends on how soon the library's thread gets the processor, so
  // only its end is checked, against the sound that goes on.)
  eng::ServerSpeak(
      "Quando a sorte muda, o s\xE1\x62io espera com paci\xEAncia e observa o caminho que se "
      "abre diante dele, sem pressa e sem medo.");
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (eng::ServerIsSpeaking(true) && std::chrono::steady_clock::now() < end) {
  }
  EXPECT_FALSE(eng::ServerIsSpeaking(true));
  EXPECT_TRUE(eng::ServerIsSpeaking(false));
  ASSERT_TRUE(WaitQuiet());
  EXPECT_GT(ServerAudioMs(), 3000u);
}

TEST_F(EspeakTest, AKeyStopsTheVoiceBetweenBlocks) {
  StartWithServer("VOZ=1\r\nVELOCIDADE=0\r\nTIPOSAPI=4\r\n");
  ASSERT_TRUE(spc::SpeechState().serverActive);
  hl::ClearRecords();
  const uint64_t keyMs = hl::NowMicros() / 1000 + 700;
  ASSERT_TRUE(hl::AddScriptLine("@" + std::to_string(keyMs) + " key x"));
  spc::SpeakText("Uma frase bastante longa, que a tecla deve cortar antes do fim dela.");
  spc::WaitSpeech();
  ASSERT_TRUE(con::KeyPressed());
  // The device fell silent when the key came, not at the end of a block.
  EXPECT_GE(hl::LastResetUs() / 1000, keyMs);
  EXPECT_LE(hl::LastResetUs() / 1000, keyMs + 20);
  EXPECT_FALSE(spc::IsSpeaking());
  EXPECT_FALSE(eng::ServerIsSpeaking(true));
  EXPECT_EQ(plat::Espeak().PendingTexts(), 0);
  EXPECT_EQ(wav::WaveEngineState().inFlight, 0);
  EXPECT_LT(ServerAudioMs(), 1000u);
  EXPECT_EQ(con::ReadKey(), 'x');
  spc::EndSpeech();
}

TEST_F(EspeakTest, AnMbrolaVoicePlaysAtItsOwnRate) {
  auto mb = std::find_if(voices_.begin(), voices_.end(), [](const plat::EspeakVoice& v) {
    return v.identifier.compare(0, 3, "mb/") == 0;
  });
  if (mb == voices_.end()) GTEST_SKIP() << "no MBROLA voice installed";
  ASSERT_TRUE(eng::OpenSpeechServer(static_cast<int>(mb - voices_.begin()) + 1, 0, 0, 4));
  hl::ClearRecords();
  eng::ServerSpeak("casa");
  ASSERT_TRUE(WaitQuiet());
  std::set<uint32_t> rates;
  EXPECT_GT(ServerAudioMs(&rates), 100u);
  EXPECT_EQ(rates, std::set<uint32_t>{static_cast<uint32_t>(plat::Espeak().SampleRate())});
  EXPECT_NE(plat::Espeak().SampleRate(), 22050);
}

}  // namespace
