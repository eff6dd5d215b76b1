// The speech server table: every kind a configuration can name reaches a server; an open that
// fails (kind 3 without its voice) leaves nothing open, and the built-in voice speaks.
#include <gtest/gtest.h>

#include "engines/server.h"
#include "engines/servers.h"
#include "engines/tts/tts_driver.h"

namespace {

TEST(ServerTable, EveryKindHasACompleteServer) {
  for (int kind : {0, 1, 3, 4, 5, 6, 54, 55, -1}) {
    ASSERT_NE(eng::ServerFor(kind).Name(), nullptr) << kind;
  }
  EXPECT_EQ(&eng::ServerFor(4), &eng::EspeakServer());
  // 5, 54 and kinds outside the table are the system voices.
  for (int kind : {5, 54, 7, 0, -1}) EXPECT_EQ(&eng::ServerFor(kind), &eng::SpeechdServer());
  EXPECT_NE(&eng::ServerFor(3), &eng::NullServer());
}

TEST(ServerTable, AFailedOpenKeepsTheKindAndLeavesNothingOpen) {
  eng::InitTtsDriver();
  eng::InitServerSelection();
  eng::TtsDriverState().files.database = "nenhuma";  // no such voice: the text-to-speech open fails
  EXPECT_FALSE(eng::OpenSpeechServer(2, -3, 50, 3));
  const eng::ServerSelection& s = eng::ServerSelectionState();
  EXPECT_EQ(s.open, nullptr);
  EXPECT_EQ(s.kind, 3);
  EXPECT_EQ(s.voice, 2);
  EXPECT_EQ(s.rate, -3);
  EXPECT_EQ(s.pitch, 50);
  EXPECT_EQ(s.openRequests, 1);
  // With nothing open the calls are harmless: text is recorded, nothing is speaking.
  eng::ServerSpeak("ol\xE1");
  EXPECT_EQ(eng::ServerSelectionState().lastText, "ol\xE1");
  EXPECT_FALSE(eng::ServerIsSpeaking(true));
  eng::ServerStop();
  eng::CloseSpeechServer();
  EXPECT_TRUE(eng::ServerVoiceNames(3).empty());
  eng::InitServerSelection();
}

}  // namespace
