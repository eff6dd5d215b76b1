// The braille display: the translation of rows into Portuguese literary braille and its cells, and
// whole consultations shown on a real braille daemon whose virtual driver the test plays.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <thread>

#include "app/consultation.h"
#include "console/braille.h"
#include "console/console.h"
#include "editor/line_editor.h"
#include "platform/clients/atspi/atspi_window.h"
#include "platform/clients/brlapi/brlapi_display.h"
#include "platform/os/shell.h"
#include "console/config.h"
#include "speech/diphone.h"
#include "speech/speech.h"
#include "speech/translator.h"
#include "tests/support/fake_braille_display.h"
#include "tests/support/fixture.h"

namespace fs = std::filesystem;
using testing_support::FakeBrailleDisplay;
using testing_support::HeadlessTest;
using testing_support::StartsWith;

namespace {

std::vector<uint8_t> Dots(const std::string& cells) { return FakeBrailleDisplay::Dots(cells); }
constexpr uint8_t kCursorDots = 0xC0;  // dots 7 and 8: the cursor's cell

// ---- The translation and the cells (no display needed).

TEST(BrailleTranslation, RowsOfText) {
  struct Case {
    const char* text;
    const char* braille;
  } cases[] = {
      {"Casa", "{casa"},
      {"ABCdef", "{{abc~def"},
      {"ABC def", "{{abc def"},
      {"\xC1GUA fria", "{{\xE1gua fria"},      // a run of capitals with an accent
      {"\xC9 j\xE1", "{\xE9 j\xE1"},           // a single accented capital
      {"m\xE3o-de-obra", "m\xE3o-de-obra"},    // hyphens inside a word
      {"12", "#ab"},
      {"3.14", "#c.#ad"},
      {"1.000", "#a.jjj"},
      {"12,5", "#ab,e"},
      {"3a", "#c~a"},
      {"1\xBA, 1o.", "#,o, #,o"},
      {"2as.", "#;as"},
      {"3\xAA vez", "#:a vez"},
      {"(12)", "\xEA#ab\xE3"},
      {"[7]", "\xE1#g\xFA"},
      {"(casa)", "(.casa\\)"},
      {"`3/4", "#:4"},
      {"`x", "\xD7"},
      {"`x`2", "\xD7#b"},  // the closing accent goes with the opening one
      {"5%", "#e_}"},
      {"a/b", "a\\,b"},
      {"\x93sim\x94", "\"sim\""},
      {"\xABsim\xBB", "\\\"sim\\\""},
      {"\x91sim\x92", "$\"sim$\""},
      {"x\x96y", "x--y"},
      {"\xBD", "#,b"},
      {"\x80", "\x80" "e"},
      {"fim\x85", "fim..."},
      {"\xDF", "\xAC" "b"},
  };
  for (const Case& k : cases) {
    con::InitBraille();
    EXPECT_EQ(con::TranslateToBraille(k.text), k.braille) << k.text;
  }
}

TEST(BrailleTranslation, ABracketStaysOpenFromOneRowToTheNext) {
  con::InitBraille();
  EXPECT_EQ(con::TranslateToBraille("(nota"), "(.nota");
  // The bracket opened by the row before: its closer is text, not a number's bracket.
  EXPECT_EQ(con::TranslateToBraille("fim 5)"), "fim #e\\)");
  EXPECT_FALSE(con::BrailleState().inBracket);
  EXPECT_EQ(con::TranslateToBraille("fim 5)"), "fim #e\xE3");
}

TEST(BrailleTranslation, CellsOfCharacters) {
  struct Case {
    uint8_t ch;
    const char* dots;
  } cases[] = {
      {'a', "1"},          {'A', "1"},       {'{', "46"},     {'#', "3456"},   {'.', "3"},
      {',', "2"},          {'?', "26"},      {'~', "5"},      {'\\', "6"},     {0xE7, "12346"},
      {0xE3, "345"},     {0xEA, "126"},  {0xE1, "12356"}, {0xE9, "123456"}, {0xF5, "246"},
      {0xFA, "23456"},   {0xD7, "236"},  {0xF7, "256"}, {0x80, "4"},   {0xAC, "45"},
      {' ', "0"},          {0, "0"},         {0x0F, "46"},  {127, "123456"},
  };
  for (const Case& k : cases)
    EXPECT_EQ(con::BrailleCell(k.ch), Dots(k.dots)[0]) << static_cast<int>(k.ch);
  // Characters without a cell of their own show dots 7 and 8.
  for (uint8_t ch : {0x86, 0x99, 0xA9, 0xB5, 0xD0, 0xF8}) EXPECT_EQ(con::BrailleCell(ch), con::kNoCell);
}

// The window of a row's braille that a display shorter than the row shows: the one that holds
// the cursor; panned, the one asked for, within the row.
TEST(BrailleTranslation, TheWindowHoldsTheCursorOrWhereThePanningKeysMovedIt) {
  struct Case {
    int length, cells, cursor;
    bool panned;
    int start, want;
  } cases[] = {
      {60, 40, 10, false, 0, 0},   {60, 40, 39, false, 0, 0},   {60, 40, 40, false, 0, 40},
      {60, 40, 60, false, 0, 40},  {90, 40, 85, false, 0, 80},  {60, 40, -1, false, 40, 0},
      {60, 40, 10, true, 40, 40},  {60, 40, 10, true, 80, 40},  {60, 40, 50, true, -40, 0},
      {100, 40, 5, true, 80, 80},  {30, 40, 5, true, 40, 0},    {20, 20, 20, false, 0, 20},
  };
  for (const Case& c : cases)
    EXPECT_EQ(con::BrailleWindowStart(c.length, c.cells, c.cursor, c.panned, c.start), c.want)
        << c.length << " " << c.cells << " " << c.cursor << " " << c.panned << " " << c.start;
}

TEST(BrailleTranslation, TheRowIsPaddedAndCutToTheDisplay) {
  std::string row(80, 'x');
  row[0] = 'a';
  auto forty = con::BraillePatterns(row, 40);
  ASSERT_EQ(forty.size(), 40u);
  EXPECT_EQ(forty[0], Dots("1")[0]);
  EXPECT_EQ(forty[39], Dots("1346")[0]);
  // A full row on an 80-cell display is padded and cut back to 80 cells: no blank is added.
  auto eighty = con::BraillePatterns(row, 80);
  ASSERT_EQ(eighty.size(), 80u);
  EXPECT_EQ(eighty[79], Dots("1346")[0]);
  auto shortRow = con::BraillePatterns("ab", 80);
  ASSERT_EQ(shortRow.size(), 80u);
  EXPECT_EQ(std::count(shortRow.begin() + 2, shortRow.end(), 0), 78);
}

// ---- A real braille daemon with its virtual driver.

void WriteFile(const fs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary);
  out << text;
}

class BrailleDisplayTest : public HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    display_ = std::make_unique<FakeBrailleDisplay>(40);
    if (!display_->Started()) GTEST_SKIP() << "no braille daemon here: " << display_->Why();
    setenv("BRLAPI_HOST", display_->Host().c_str(), 1);
    fs::create_directories(root_ / "config" / "Arauto");
    fs::create_directories(root_ / "textos");
    setenv("HEXAFALA_DATA", HEXAFALA_BINARY_DIR "/share/hexafala", 1);
    WriteFile(root_ / "config" / "Arauto" / "Arauto.ini",
              "[HEXAFALA]\r\nDIRHEXAFALA=C:\\winara\\som\\hexafala\r\nTEXTOHEXAFALA=" +
                  (root_ / "textos").string() + "\r\nLEITOR=/bin/true\r\n[TRADUTOR]\r\n"
                  "DIRLETRAS=C:\\winara\\som\\letras\r\nDIRDIFONES=C:\\winara\\som\\difones\r\n");
    con::InitConfig();
    spc::InitTranslator();
    spc::InitDiphoneSynth();
    spc::InitSpeech();
    ed::InitLineEditor();
    app::InitApplication();
  }
  void TearDown() override {
    if (user_.joinable()) user_.join();
    unsetenv("BRLAPI_HOST");
    HeadlessTest::TearDown();  // leaves the display before the daemon stops
    display_.reset();
  }
  void Script(const std::vector<std::string>& lines) {
    for (const auto& l : lines) ASSERT_TRUE(plat::headless::AddScriptLine(l)) << l;
  }
  int RunAll() {
    return RunProgram([] { app::RunConsultations(); });
  }
  std::string ScreenRow(int row) {  // 1-based, from the console's buffer, trailing blanks cut
    std::string r(reinterpret_cast<const char*>(&con::ScreenState().chars[(row - 1) * 80]), 80);
    return r.substr(0, r.find_last_not_of(' ') + 1);
  }

  // The user at the display, on a thread of its own: waits until the program waits for the
  // display, presses a key, and waits until the program waits again.
  struct User {
    FakeBrailleDisplay* display;
    uint64_t base = plat::Braille().InputWaits();  // the program's waits before the user sits down
    std::vector<std::string> failures{};
    size_t mark = 0;  // rows before this one were looked at
    void AwaitProgram(uint64_t waitsBefore) {
      auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      while (plat::Braille().InputWaits() <= waitsBefore) {
        if (std::chrono::steady_clock::now() > deadline) {
          failures.push_back("the program never waited for the display");
          return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
    }
    // Expects a row (from the mark on) that starts with these cells.
    bool Shows(const std::string& cells, const std::string& what) {
      std::vector<uint8_t> want = Dots(cells);
      int i = display->WaitForRow([&](const std::vector<uint8_t>& r) { return StartsWith(r, want); },
                                  5000, mark);
      if (i < 0) {
        auto rows = display->Rows();
        failures.push_back(what + ": no row " + cells + "; last row " +
                           (rows.empty() ? "none" : FakeBrailleDisplay::Describe(rows.back().dots)));
        return false;
      }
      mark = static_cast<size_t>(i);
      return true;
    }
    // Expects the row of a line with its first coins: "{linha #n", two blanks, then "#b" or "#c"
    // and a blank for each coin.
    void ShowsCoins(const std::string& linha, int coins) {
      std::vector<uint8_t> head = Dots(linha + "|0|0");
      const uint8_t number = Dots("3456")[0], two = Dots("12")[0], three = Dots("14")[0];
      auto match = [&](const std::vector<uint8_t>& r) {
        if (!StartsWith(r, head)) return false;
        size_t at = head.size();
        // The cursor waits for the next coin on the cell after the last, marked with dots 7-8.
        for (int k = 0; k < coins; ++k, at += 3)
          if (at + 2 >= r.size() || r[at] != number || (r[at + 1] != two && r[at + 1] != three) ||
              r[at + 2] != 0)
            return false;
        return at < r.size() && r[at] == kCursorDots;
      };
      int i = display->WaitForRow(match, 5000, mark);
      if (i < 0)
        failures.push_back(linha + ": no row with " + std::to_string(coins) + " coins");
      else
        mark = static_cast<size_t>(i);
    }
    // Presses a key; unless it ends the program, waits until the program waits again.
    void Press(const std::string& key, bool awaitProgram = true) {
      uint64_t w = plat::Braille().InputWaits();
      mark = display->Rows().size();
      display->Send(key);
      if (awaitProgram) AwaitProgram(w);
    }
  };

  std::unique_ptr<FakeBrailleDisplay> display_;
  std::thread user_;
};

// Cells of the rows the program shows.
const char* kQuestionCells =  // {é já a #:a vez, em #bjbg?
    "46|123456|0|245|12356|0|1|0|3456|25|1|0|1236|15|1356|2|0|15|134|0|3456|12|245|12|1245|26";
const char* kLinha = "46|123|24|1345|125|1|0|3456";  // {linha #
const char* kDigitCells[] = {"245", "1", "12", "14", "145", "15", "124", "1245", "125", "24"};
const char* kMenuCells =  // {qual sua opção (aperte {f#a para ajuda):
    "46|12345|136|1|123|0|234|136|1|0|135|1234|12346|345|135|0|126|3";

TEST_F(BrailleDisplayTest, AConsultationOnTheDisplayFromTheQuestionToTheMenu) {
  // The question is typed on the keyboard; Enter, the coins and the menu choice come from the
  // display.
  Script({"type \xC3\x89 j\xC3\xA1 a 3\xC2\xAA vez, em 2027?"});
  User u{display_.get()};
  user_ = std::thread([&u] {
    u.AwaitProgram(u.base);
    // The typed question on the cursor row: a capital, accents, an ordinal and a number.
    u.Shows(kQuestionCells, "the question");
    u.Press("KEY_ENTER");
    for (int line = 1; line <= 6; ++line) {
      std::string linha = std::string(kLinha) + "|" + kDigitCells[line];
      u.Shows(linha, "line " + std::to_string(line) + " before its coins");
      for (int coin = 1; coin <= 3; ++coin) {
        u.Press("PASSDOTS 0x2D");  // x (dots 1-3-4-6)
        // The first two coins stand on the line's row while the program waits for the next one.
        if (coin < 3) u.ShowsCoins(linha, coin);
      }
    }
    // The prompt is longer than the display: the window that holds the cursor, after the
    // prompt's end, is the second; the display's key pans to the first.
    u.Shows("6|345|25|0|78", "the end of the menu prompt (a):), then the cursor");
    u.Press("FWinLt");
    u.Shows(kMenuCells, "the menu prompt");
    u.Press("PASSDOTS 0x0B", false);  // f (dots 1-2-4): the end
  });
  int code = RunAll();
  user_.join();
  EXPECT_EQ(code, 0);
  for (const auto& f : u.failures) ADD_FAILURE() << f;
  EXPECT_EQ(ScreenRow(3), "\xC9 j\xE1 a 3\xAA vez, em 2027?");
  EXPECT_EQ(app::ApplicationState().c.coinCount, 18);
}

}  // namespace

namespace {

TEST_F(BrailleDisplayTest, TheDisplaysKeysReachTheKeyQueue) {
  con::OpenConsole();
  ASSERT_TRUE(con::BrailleState().inUse);
  EXPECT_EQ(con::BrailleState().cells, 40);
  EXPECT_EQ(con::BrailleState().displayName, "Virtual");
  struct Case {
    const char* key;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"LnUp", {0, 72}},          {"LnDn", {0, 80}},
      {"KEY_ENTER", {13}},        {"KEY_BACKSPACE", {8}},
      {"KEY_ESCAPE", {27}},       {"KEY_HOME", {0, 71}},
      {"KEY_END", {0, 79}},
      {"PASSDOTS 0x0B", {'f'}},   {"PASSDOTS 0x4E", {'S'}},   // dot 7 makes a capital
      {"PASSDOTS 0x37", {0xE1}},  {"PASSDOTS 0x7F", {0xC9}},  // \xE1 and \xC9
      {"PASSDOTS 0x83", {'2'}},   // dot 8 makes a digit
  };
  // One key at a time: the virtual driver drops keys that come on the heels of another.
  for (const Case& k : cases) {
    display_->Send(k.key);
    std::vector<uint8_t> got;
    int code = RunProgram([&] {
      while (got.size() < k.bytes.size()) got.push_back(con::ReadKey());
    });
    EXPECT_EQ(code, -1) << k.key << ": the key never arrived";
    EXPECT_EQ(got, k.bytes) << k.key;
  }
}

TEST_F(BrailleDisplayTest, TheProgramGoesOnWhenTheDaemonStopsAndFindsItAgain) {
  con::OpenConsole();
  ASSERT_TRUE(con::BrailleState().inUse);
  auto shows = [&](const std::string& cells, int timeoutMs) {
    std::vector<uint8_t> want = Dots(cells);
    return display_->WaitForRow([&](const std::vector<uint8_t>& r) { return StartsWith(r, want); },
                                timeoutMs) >= 0;
  };
  con::GotoXY(1, 5);
  con::Out() << "Antes" << std::flush;
  EXPECT_TRUE(shows("46|1|1345|2345|15|234", 5000));  // {antes
  int api = display_->ApiNumber();
  display_->Stop();
  // Rows are still written; nothing reaches a display and nothing fails.
  for (int row = 6; row <= 12; ++row) {
    con::GotoXY(1, row);
    con::Out() << "Sem linha braille " << row << std::flush;
  }
  EXPECT_FALSE(plat::Braille().Connected());
  EXPECT_TRUE(con::BrailleState().inUse);
  // The daemon comes back on the same port: a later row finds it again.
  display_ = std::make_unique<FakeBrailleDisplay>(40, api);
  ASSERT_TRUE(display_->Started()) << display_->Why();
  bool found = false;
  // (A lost display is looked for again at most once a second, at a row.)
  for (int tries = 0; tries < 50 && !found; ++tries) {
    con::GotoXY(1, 13 + tries % 2);
    con::Out() << "Outra vez" << std::flush;
    found = shows("46|135|136|2345|1235|1|0|1236|15|1356", 200);  // {outra vez
  }
  EXPECT_TRUE(found) << "the display was not found again";
  // Stopped again, the whole consultation runs to its end without it.
  display_->Stop();
  Script({"type Vou viajar?", "key Enter"});
  Script(std::vector<std::string>(18, "type x"));
  Script({"key F"});
  EXPECT_EQ(RunAll(), 0);
  EXPECT_EQ(app::ApplicationState().c.coinCount, 18);
}

// A question longer than the 40-cell display: the display shows the window with the cursor (its
// cell marked with dots 7-8), its panning keys move the window, and the cursor's next move
// brings it back.
TEST_F(BrailleDisplayTest, ALongQuestionIsSeenThroughTheWindowThatHoldsTheCursor) {
  // 30 a's and 20 b's: the cursor, after them, is on cell 50 of the row's braille.
  Script({"type " + std::string(30, 'a') + std::string(20, 'b')});
  User u{display_.get()};
  const std::string as = [] {
    std::string cells = "1";
    for (int i = 1; i < 30; ++i) cells += "|1";
    return cells;
  }();
  user_ = std::thread([&u, as] {
    u.AwaitProgram(u.base);
    // Cells 40-49 are the last ten b's, then the cursor.
    std::string second = "12";
    for (int i = 1; i < 10; ++i) second += "|12";
    second += "|78";
    u.Shows(second, "the window with the cursor");
    u.Press("FWinLt");
    u.Shows(as + "|12", "the first window");
    u.Press("FWinLt");  // no further left: the same
    u.Press("FWinRt");
    u.Shows(second, "back to the second window");
    u.Press("FWinLt");
    u.Shows(as, "the first window again");
    u.Press("KEY_BACKSPACE");  // the cursor moves: the window follows it
    u.Shows(second.substr(0, second.size() - 6) + "|78", "the cursor's window after a change");
    u.Press("KEY_ESCAPE", false);
  });
  RunProgram([] { app::RunConsultations(); });
  user_.join();
  for (const auto& f : u.failures) ADD_FAILURE() << f;
}

TEST_F(BrailleDisplayTest, AQuestionTypedOnTheDisplaysKeys) {
  User u{display_.get()};
  user_ = std::thread([&u] {
    u.AwaitProgram(u.base);
    // S (dots 2-3-4 and 7), i, m, á, a wrong letter taken back, ?, Enter; then Esc at the coins.
    const char* keys[] = {"PASSDOTS 0x4E", "PASSDOTS 0x0A", "PASSDOTS 0x0D", "PASSDOTS 0x01",
                          "KEY_BACKSPACE", "PASSDOTS 0x37", "PASSDOTS 0x22"};
    for (const char* k : keys) u.Press(k);
    u.Shows("46|234|24|134|12356|26", "the typed question");  // {sim\xE1?
    u.Press("KEY_ENTER");
    u.Shows(std::string(kLinha) + "|1", "the first line");
    u.Press("KEY_ESCAPE", false);
  });
  int code = RunAll();
  user_.join();
  for (const auto& f : u.failures) ADD_FAILURE() << f;
  EXPECT_EQ(code, 0);
  EXPECT_EQ(ScreenRow(3), "Sim\xE1?");
  EXPECT_EQ(app::ApplicationState().c.coinCount, 0);
}

// A daemon that never answers (a port that takes connections and says nothing, or the daemon
// under SIGSTOP) holds up neither the start nor the end: each is given up within seconds, with
// one message, and the console runs without braille.
TEST_F(BrailleDisplayTest, ADaemonThatNeverAnswersIsGivenUpAtTheStartAndAtTheEnd) {
  using Clock = std::chrono::steady_clock;
  auto seconds = [](Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
  };
  auto messages = [](const std::string& err) {
    int n = 0;
    for (size_t at = 0; (at = err.find("brltty n", at)) != std::string::npos; ++at) ++n;
    return n;
  };
  // The end: the display is open, the daemon stops answering, the console closes.
  con::OpenConsole();
  ASSERT_TRUE(con::BrailleState().inUse);
  display_->Pause(true);
  testing::internal::CaptureStderr();
  auto start = Clock::now();
  con::CloseBrailleDisplay();
  EXPECT_LT(seconds(start), 3.0);
  EXPECT_EQ(messages(testing::internal::GetCapturedStderr()), 1);
  display_->Pause(false);
  display_->Stop();
  // The call given up returns once the daemon has gone; until then the library is left alone.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));

  // The start, for each fault.
  int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  socklen_t len = sizeof a;
  ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len), 0);
  ASSERT_EQ(listen(listener, 4), 0);  // connections wait in the backlog, unanswered
  int port = ntohs(a.sin_port);
  if (port <= 4101) GTEST_SKIP() << "no port above the daemon's base here";
  for (const char* fault : {"stopped daemon", "silent port"}) {
    SCOPED_TRACE(fault);
    std::unique_ptr<FakeBrailleDisplay> stopped;
    if (fault[1] == 'i') {
      setenv("BRLAPI_HOST", ("127.0.0.1:" + std::to_string(port - 4101)).c_str(), 1);
    } else {
      stopped = std::make_unique<FakeBrailleDisplay>(40);
      ASSERT_TRUE(stopped->Started()) << stopped->Why();
      setenv("BRLAPI_HOST", stopped->Host().c_str(), 1);
      stopped->Pause(true);
    }
    con::InitConsole();
    testing::internal::CaptureStderr();
    start = Clock::now();
    con::OpenConsole();
    double took = seconds(start);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_LT(took, 4.0);
    EXPECT_FALSE(con::BrailleState().inUse);
    EXPECT_EQ(messages(err), 1);
    con::Out() << "Sem braille" << std::flush;
    EXPECT_EQ(con::CharAt(1, 1), 'S');
    // Later rows do not try the daemon again.
    start = Clock::now();
    for (int row = 2; row < 6; ++row) {
      con::GotoXY(1, row);
      con::Out() << "linha" << std::flush;
    }
    EXPECT_LT(seconds(start), 1.0);
    con::CloseBrailleDisplay();
    if (stopped) stopped->Stop();  // continued and ended: the call that waited for it returns
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
  close(listener);
}

// No daemon at all: the console runs without braille and sends no row.
class NoBrailleDaemonTest : public HeadlessTest {};

TEST_F(NoBrailleDaemonTest, TheConsoleRunsWithoutBraille) {
  for (bool named : {true, false}) {
    con::InitConsole();
    if (named)
      setenv("BRLAPI_HOST", "127.0.0.1:59999", 1);  // nothing listens there
    else
      unsetenv("BRLAPI_HOST");  // the headless front end then looks for no display
    con::OpenConsole();
    EXPECT_FALSE(con::BrailleState().inUse);
    EXPECT_EQ(con::ScreenState().brailleRow, nullptr);
    EXPECT_EQ(con::ScreenState().brailleHandler, nullptr);
    con::Out() << "Sem braille" << std::flush;
    EXPECT_EQ(con::CharAt(1, 1), 'S');
    con::CloseBrailleDisplay();
  }
  unsetenv("BRLAPI_HOST");
}

}  // namespace

namespace {

// Who writes the display when a screen reader has the console's text: the screen reader only
// while FALA=LEITOR is chosen and one runs; the program lets go and takes the display back, with
// its keys, when it is gone. With the program's own voice chosen, the program keeps it.
TEST_F(BrailleDisplayTest, TheDisplayIsTheScreenReadersOnlyWhileItHasTheText) {
  const fs::path ini = root_ / "config" / "Arauto" / "Arauto.ini";
  std::string base;
  {
    std::ifstream in(ini, std::ios::binary);
    base.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  WriteFile(ini, base + "[LEITORDETELA]\r\nFALA=LEITOR\r\n");
  con::InitConfig();
  con::OpenConsole();
  ASSERT_TRUE(con::BrailleState().inUse);
  con::EnableBrailleKeys();
  auto write = [](int row, const char* text) {
    con::GotoXY(1, row);
    con::Out() << text << std::flush;
  };
  auto shows = [&](const std::string& cells, int timeoutMs) {
    std::vector<uint8_t> want = Dots(cells);
    return display_->WaitForRow([&](const std::vector<uint8_t>& r) { return StartsWith(r, want); },
                                timeoutMs) >= 0;
  };
  plat::atspi::AssumeScreenReaderForTests(0);
  write(5, "Antes");
  EXPECT_TRUE(shows("46|1|1345|2345|15|234", 5000));  // {antes
  plat::atspi::AssumeScreenReaderForTests(1);
  write(6, "Leitor");
  EXPECT_FALSE(con::BrailleState().inUse);
  EXPECT_FALSE(plat::Braille().Connected());
  EXPECT_FALSE(shows("46|123|15|24|2345|135|1235", 300));  // {leitor never reaches it
  plat::atspi::AssumeScreenReaderForTests(0);
  write(7, "Depois");
  EXPECT_TRUE(shows("46|145|15|1234|135|24|234", 5000));  // {depois
  EXPECT_TRUE(con::BrailleState().inUse);
  EXPECT_TRUE(con::BrailleState().keysEnabled);
  // The program's own voice chosen: it keeps the display with a screen reader running.
  WriteFile(ini, base + "[LEITORDETELA]\r\nFALA=PROGRAMA\r\n");
  con::InitConfig();
  plat::atspi::AssumeScreenReaderForTests(1);
  write(8, "Programa");
  EXPECT_TRUE(shows("46|1234|1235|135|1245|1235|1|134|1", 5000));  // {programa
  plat::atspi::AssumeScreenReaderForTests(-2);
}

}  // namespace
