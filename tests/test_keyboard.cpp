// The key queue: extended keys, Alt codes, control characters, the braille keyboard, the line
// input, and the mouse keys.
#include <string>
#include <vector>

#include "console/mouse.h"
#include "tests/support/fixture.h"

using testing_support::HeadlessTest;

namespace {

class KeyboardTest : public HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    con::OpenConsole();
    con::PumpMessages();
  }
  std::vector<int> Drain() {
    std::vector<int> out;
    while (con::KeyPressed()) out.push_back(con::ReadKey());
    return out;
  }
  std::vector<int> Keys(const std::string& action) {
    std::string error;
    EXPECT_TRUE(plat::headless::InjectNow(action, &error)) << error;
    return Drain();
  }
  void Post(uint32_t msg, int vk, uint8_t state = 0) {
    plat::Message m;
    m.message = msg;
    m.wParam = static_cast<uintptr_t>(vk);
    m.hasKeyState = true;
    m.keyState = state;
    plat::PostMessage(m);
  }
  // Presses the keys together, then releases them in the same order.
  std::vector<int> Chord(const std::string& keys) {
    for (char k : keys) Post(plat::WM_KEYDOWN, k == ' ' ? plat::VK_SPACE : k);
    for (char k : keys) Post(plat::WM_CHAR, k == ' ' ? ' ' : k + 32);
    for (char k : keys) Post(plat::WM_KEYUP, k == ' ' ? plat::VK_SPACE : k);
    return Drain();
  }
};

TEST_F(KeyboardTest, KeyCodes) {
  struct Case {
    const char* action;
    std::vector<int> bytes;
  } cases[] = {
      {"key F1", {0, 59}},          {"key F11", {0, 69}},         {"key ctrl+F11", {0, 104}},
      {"key F12", {0, 70}},         {"key shift+Ins", {0, 254}},  {"key ctrl+Ins", {0, 255}},
      {"key Ins", {0, 82}},         {"key Del", {0, 83}},         {"key ctrl+Del", {0, 83}},
      {"key Home", {0, 71}},        {"key ctrl+PgUp", {0, 132}},  {"key PgDn", {0, 81}},
      {"key Up", {0, 72}},          {"key ctrl+Right", {0, 116}}, {"key alt+Left", {0, 75}},
      {"key ctrl+Backspace", {127}}, {"key Backspace", {8}},      {"key ctrl+Enter", {10}},
      {"key Enter", {13}},          {"key Esc", {27}},            {"key Tab", {9}},
      {"key ctrl+[", {27}},         {"key ctrl+\\", {28}},        {"key ctrl+]", {29}},
      {"key ctrl+^", {30}},         {"key ctrl+_", {31}},         {"key ctrl+-", {}},
      {"key alt+F", {}},            {"key ctrl+alt+F", {0, 33}},  {"key ctrl+alt+A", {0, 30}},
      {"key ctrl+alt+Z", {0, 44}},  {"key ctrl+alt+1", {0, 120}}, {"key ctrl+alt+9", {0, 128}},
      {"key ctrl+alt+0", {0, 129}}, {"type aB1 é", {'a', 'B', '1', ' ', 0xE9}},
      {"key ctrl+C", {3}},
  };
  for (const Case& c : cases) EXPECT_EQ(Keys(c.action), c.bytes) << c.action;
}

// Each key is handed out with the modifiers of its own moment: a chord whose releases were taken
// from the queue with it (a quick hand) still reads as the chord.
TEST_F(KeyboardTest, AKeyIsReadWithTheModifiersOfItsMoment) {
  Post(plat::WM_KEYDOWN, 0x78, plat::KS_CTRL | plat::KS_SHIFT);  // Ctrl+Shift+F9
  Post(plat::WM_KEYUP, 0x78, plat::KS_CTRL | plat::KS_SHIFT);
  Post(plat::WM_KEYUP, plat::VK_SHIFT, plat::KS_CTRL);
  Post(plat::WM_KEYUP, plat::VK_CONTROL, 0);
  Post(plat::WM_KEYDOWN, plat::VK_UP, 0);
  ASSERT_TRUE(con::KeyPressed());
  EXPECT_FALSE(plat::IsKeyDown(plat::VK_SHIFT));  // the last message pumped
  EXPECT_EQ(con::ReadKey(), 0);
  EXPECT_EQ(con::ReadKey(), 102);
  EXPECT_TRUE(plat::IsKeyDown(plat::VK_SHIFT));
  EXPECT_TRUE(plat::IsKeyDown(plat::VK_CONTROL));
  EXPECT_EQ(con::ReadKey(), 0);
  EXPECT_EQ(con::ReadKey(), 72);
  EXPECT_FALSE(plat::IsKeyDown(plat::VK_SHIFT));
}

// A lone Ctrl types nothing (it silences speech: see the prompts' tests).
TEST_F(KeyboardTest, ALoneCtrlTypesNothing) {
  EXPECT_EQ(Keys("key ctrl"), std::vector<int>{});
  EXPECT_TRUE(con::KeyboardState().silenced);
  EXPECT_EQ(Keys("key ctrl+A"), std::vector<int>{1});
  EXPECT_FALSE(con::KeyboardState().silenced);  // the key read ends the silence
}

TEST_F(KeyboardTest, CtrlBreakAndAltF4EndTheProgram) {
  EXPECT_EQ(RunProgram([&] { Keys("key ctrl+Break"); }), 0);
  con::InitConsole();
  con::OpenConsole();
  EXPECT_EQ(RunProgram([&] { Keys("key alt+F4"); }), 0);
}

TEST_F(KeyboardTest, TheQueueHoldsSixtyFourBytes) {
  for (int i = 0; i < 70; ++i) Post(plat::WM_CHAR, 'a' + i % 26);
  auto keys = Drain();
  ASSERT_EQ(keys.size(), 64u);
  EXPECT_EQ(keys[63], 'a' + 63 % 26);
  // An extended key needs room for both of its bytes.
  for (int i = 0; i < 63; ++i) Post(plat::WM_CHAR, 'x');
  Post(plat::WM_KEYDOWN, plat::VK_F1);
  EXPECT_EQ(Drain().size(), 63u);
}

TEST_F(KeyboardTest, BrailleModeOneChords) {
  con::SetBrailleKeyboardMode(1);
  EXPECT_EQ(Chord("FD"), std::vector<int>{'b'});
  EXPECT_EQ(Chord("FDSJKL"), std::vector<int>{0xE9});
  EXPECT_EQ(Chord(" "), std::vector<int>{' '});
  EXPECT_EQ(Chord(" F"), std::vector<int>{1});
  EXPECT_EQ(Chord("A"), std::vector<int>{' '});  // not a chord key: a space
  // Keys that are not letters or the space bar still work as usual.
  EXPECT_EQ(Keys("key Enter"), std::vector<int>{13});
  EXPECT_EQ(Keys("key Up"), (std::vector<int>{0, 72}));
  // With Ctrl down the letters are not chord keys.
  EXPECT_EQ(Keys("key ctrl+F"), std::vector<int>{6});
}

TEST_F(KeyboardTest, BrailleModeTwoSigns) {
  con::SetBrailleKeyboardMode(2);
  EXPECT_EQ(Chord("SJKL"), std::vector<int>{});  // number sign
  EXPECT_EQ(Chord("F"), std::vector<int>{'1'});
  EXPECT_EQ(Chord("FD"), std::vector<int>{'2'});
  EXPECT_EQ(Chord("K"), std::vector<int>{'~'});  // dot 5 ends the number and is typed
  EXPECT_EQ(Chord("F"), std::vector<int>{'a'});

  EXPECT_EQ(Chord("JL"), std::vector<int>{});  // capital sign
  EXPECT_EQ(Chord("F"), std::vector<int>{'A'});
  EXPECT_EQ(Chord("F"), std::vector<int>{'a'});

  EXPECT_EQ(Chord("JL"), std::vector<int>{});
  EXPECT_EQ(Chord("JL"), std::vector<int>{});  // twice: caps lock
  EXPECT_EQ(Chord("F"), std::vector<int>{'A'});
  EXPECT_EQ(Chord("FD"), std::vector<int>{'B'});
  EXPECT_EQ(Chord(" "), std::vector<int>{' '});  // a chord with the space bar clears the signs
  EXPECT_EQ(Chord("F"), std::vector<int>{'a'});

  EXPECT_EQ(Chord("S"), std::vector<int>{'.'});
  EXPECT_EQ(Chord("FKL"), std::vector<int>{'@'});

  // A key that is not a chord key also clears caps lock.
  Chord("JL");
  Chord("JL");
  Keys("key Enter");
  EXPECT_EQ(Chord("F"), std::vector<int>{'a'});
}

TEST_F(KeyboardTest, ModeKeysAndTheirTones) {
  auto tones = [] {
    std::vector<std::string> out;
    for (const auto& line : plat::headless::TranscriptLines())
      if (line.find(" sound tone ") != std::string::npos) out.push_back(line.substr(line.find("tone")));
    return out;
  };
  Keys("key ctrl+alt+F11");
  EXPECT_EQ(con::KeyboardState().brailleMode, 1);
  Keys("key ctrl+alt+F11");
  EXPECT_EQ(con::KeyboardState().brailleMode, 2);
  Keys("key ctrl+alt+F11");
  EXPECT_EQ(con::KeyboardState().brailleMode, 1);
  Keys("key ctrl+alt+F12");
  EXPECT_EQ(con::KeyboardState().brailleMode, 0);
  Keys("key ctrl+alt+F12");  // already off: silent
  EXPECT_EQ(tones(), (std::vector<std::string>{"tone 800 200", "tone 1600 200", "tone 800 200",
                                               "tone 400 200", "tone 800 200", "tone 1600 200",
                                               "tone 100 200"}));
}

TEST_F(KeyboardTest, ConsoleReadLine) {
  plat::headless::InjectNow("type abc");
  Post(plat::WM_CHAR, 8);
  Post(plat::WM_CHAR, 'd');
  Post(plat::WM_CHAR, 13);
  char buf[128];
  uint16_t n = con::ConsoleReadLine(buf, sizeof buf);
  EXPECT_EQ(std::string(buf, n), "abd\r\n");
  EXPECT_EQ(con::WhereY(), 2);

  // Typed one key at a time while the line is read: the 127th and later are dropped.
  for (int i = 0; i < 130; ++i) plat::headless::AddScriptLine("type x");
  plat::headless::AddScriptLine("key Enter");
  n = con::ConsoleReadLine(buf, sizeof buf);
  EXPECT_EQ(n, 128);
  EXPECT_EQ(std::string(buf, 126), std::string(126, 'x'));
  EXPECT_EQ(buf[126], 13);
  EXPECT_EQ(buf[127], 10);
}

TEST_F(KeyboardTest, DelayPassesVirtualTimeAndThenTakesTheKeys) {
  ASSERT_TRUE(plat::headless::AddScriptLine("@50 key X"));
  uint32_t t0 = plat::TickCount();
  con::Delay(200);
  EXPECT_EQ(plat::TickCount() - t0, 200u);
  EXPECT_EQ(con::KeyboardState().count, 1);
  EXPECT_EQ(con::ReadKey(), 'x');
}

TEST_F(KeyboardTest, MouseKeys) {
  EXPECT_EQ(Keys("click left"), std::vector<int>{13});
  EXPECT_EQ(Keys("click right"), std::vector<int>{27});
  EXPECT_EQ(Keys("click middle"), (std::vector<int>{0, 67}));
  EXPECT_EQ(Keys("wheel up"), (std::vector<int>{0, 72}));
  EXPECT_EQ(Keys("wheel down"), (std::vector<int>{0, 80}));
  plat::Message wheel;
  wheel.message = plat::WM_MOUSEWHEEL;
  wheel.wParam = static_cast<uintptr_t>(static_cast<uint16_t>(-240)) << 16;
  plat::PostMessage(wheel);
  EXPECT_EQ(Drain(), (std::vector<int>{0, 80}));
  wheel.wParam = 0;
  plat::PostMessage(wheel);
  EXPECT_EQ(Drain(), std::vector<int>{});
}

TEST_F(KeyboardTest, TheClickThatBringsTheWindowToTheFrontTypesNothing) {
  plat::headless::SetFocus(false);
  con::PumpMessages();
  plat::headless::SetButtons(plat::KS_LBUTTON);
  plat::headless::SetFocus(true);
  con::PumpMessages();
  plat::headless::SetButtons(0);
  EXPECT_EQ(Keys("click left"), std::vector<int>{});
  EXPECT_EQ(Keys("click left"), std::vector<int>{13});
  // Losing the focus clears the flag.
  plat::headless::SetButtons(plat::KS_RBUTTON);
  plat::headless::SetFocus(false);
  con::PumpMessages();
  plat::headless::SetButtons(0);
  EXPECT_EQ(Keys("click right"), std::vector<int>{27});
  con::MouseState().enabled = false;
  EXPECT_EQ(Keys("click right"), std::vector<int>{});
}

}  // namespace
