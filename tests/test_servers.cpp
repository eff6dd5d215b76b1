// The speech server table: every kind a configuration can name reaches a complete set of
// operations, and while no real server is built, every open fails and leaves nothing open, so
// the built-in voice speaks.
#include <gtest/gtest.h>

#include "engines/server.h"
#include "engines/servers.h"

namespace {

TEST(ServerTable, EveryKindHasACompleteServerAndNoneOpensYet) {
  for (int kind : {0, 1, 3, 4, 5, 6, 54, 55, -1}) {
    const eng::ServerOps& ops = eng::ServerOpsFor(kind);
    ASSERT_TRUE(ops.name && ops.open && ops.speak && ops.isSpeaking && ops.stop && ops.close)
        << kind;
    eng::InitServerSelection();
    EXPECT_FALSE(eng::OpenSpeechServer(2, -3, 50, kind)) << kind;
    const eng::ServerSelection& s = eng::ServerState();
    EXPECT_EQ(s.open, nullptr);
    EXPECT_EQ(s.kind, kind);
    EXPECT_EQ(s.voice, 2);
    EXPECT_EQ(s.rate, -3);
    EXPECT_EQ(s.pitch, 50);
    EXPECT_EQ(s.openRequests, 1);
    // With nothing open the calls are harmless: text is recorded, nothing is speaking.
    eng::ServerSpeak("ol\xE1");
    EXPECT_EQ(eng::ServerState().lastText, "ol\xE1");
    EXPECT_FALSE(eng::ServerIsSpeaking(true));
    eng::ServerStop();
    eng::CloseSpeechServer();
  }
  // Kinds outside the table are served as the newer system voices.
  EXPECT_EQ(&eng::ServerOpsFor(77), &eng::ServerOpsFor(5));
  eng::InitServerSelection();
}

}  // namespace
