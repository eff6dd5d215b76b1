// Whole consultations on the headless front end with the real voice data: the casting on the
// screen, the hexagram tables, the menu, the spoken summary and its cut by a key, the texts of
// D, L and P with the reader program, and saving.
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>

#include "app/casting.h"
#include "app/consultation.h"
#include "app/reader.h"
#include "app/display.h"
#include "app/explanations.h"
#include "app/saving.h"
#include "app/tables.h"
#include "console/wave_engine.h"
#include "editor/line_editor.h"
#include "tests/support/privileges.h"
#include "platform/os/shell.h"
#include "console/config.h"
#include "speech/diphone.h"
#include "speech/prompts.h"
#include "speech/speech.h"
#include "speech/translator.h"
#include "tests/support/fixture.h"

namespace fs = std::filesystem;
using testing_support::HeadlessTest;

namespace {

std::vector<plat::ShellLaunch> g_launches;
int RecordLaunch(const plat::ShellLaunch& launch) {
  g_launches.push_back(launch);
  plat::headless::LoseForegroundFor(3000);
  return plat::kShellOpened;
}

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const fs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary);
  out << text;
}

// A hexagram text in the file form, lines joined with CR LF.
// The lines (Windows-1252) as the program writes the user's files: UTF-8 with LF.
std::string Text(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += plat::Cp1252ToUtf8(l) + "\n";
  return s;
}

// The lines as earlier versions wrote them: Windows-1252 with CR LF.
std::string OldText(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += l + "\r\n";
  return s;
}

class ConsultationTest : public HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    texts_ = root_ / "textos";
    fs::create_directories(texts_);
    fs::create_directories(root_ / "config" / "Arauto");
    // The voice data of the build; the user's configuration names the fixture texts.
    setenv("HEXAFALA_DATA", HEXAFALA_BINARY_DIR "/share/hexafala", 1);
    WriteFile(root_ / "config" / "Arauto" / "Arauto.ini",
              "[HEXAFALA]\r\nDIRHEXAFALA=C:\\winara\\som\\hexafala\r\nTEXTOHEXAFALA=" +
                  texts_.string() + "\r\nLEITOR=/bin/true\r\n[TRADUTOR]\r\n"
                  "DIRLETRAS=C:\\winara\\som\\letras\r\ndirLetras=C:\\winara\\som\\letras\r\n"
                  "DIRDIFONES=C:\\winara\\som\\difones\r\n[ARAUTO]\r\nTEMPOESPERAPROGVOLTAR=250\r\n");
    g_launches.clear();
    plat::SetShellStarter(RecordLaunch);
    oldCwd_ = fs::current_path();
    fs::current_path(root_);
    // The user's private runtime folder, where the temporary file goes.
    for (const char* name : {"XDG_RUNTIME_DIR", "XDG_CACHE_HOME", "HOME"}) {
      const char* v = std::getenv(name);
      savedEnv_.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
    }
    run_ = root_ / "run";
    fs::create_directories(run_);
    fs::permissions(run_, fs::perms::owner_all);
    setenv("XDG_RUNTIME_DIR", run_.c_str(), 1);
    setenv("HOME", (root_ / "home").c_str(), 1);
  }
  void TearDown() override {
    for (const auto& [name, value] : savedEnv_) {
      if (value) setenv(name.c_str(), value->c_str(), 1);
      else unsetenv(name.c_str());
    }
    fs::current_path(oldCwd_);
    plat::InitShell();
    HeadlessTest::TearDown();
  }
  // Starts the speech layer and the folders as the start-up does, without the opening prompt.
  void StartQuietly() {
    app::ApplicationState().textFolder = texts_.string() + "\\";
    spc::StartSpeech(0, "C:\\winara\\som\\hexafala");
  }
  void Script(const std::vector<std::string>& lines) {
    for (const auto& l : lines) ASSERT_TRUE(plat::headless::AddScriptLine(l)) << l;
  }
  std::vector<std::string> Coins18() { return std::vector<std::string>(18, "type x"); }
  int RunAll() {
    return RunProgram([] { app::RunConsultations(); });
  }
  // The prompt names played, in order (the base names of the sound files).
  std::vector<std::string> Played() {
    std::vector<std::string> out;
    for (const auto& s : plat::headless::Sounds()) {
      std::string w = s.what;
      size_t slash = w.find_last_of('/');
      if (slash != std::string::npos) w = w.substr(slash + 1);
      if (w.size() > 4 && w.compare(w.size() - 4, 4, ".wav") == 0) w.resize(w.size() - 4);
      out.push_back(w);
    }
    return out;
  }
  bool PlayedPrompt(const std::string& name) {
    auto p = Played();
    return std::find(p.begin(), p.end(), name) != p.end();
  }
  std::string ScreenRow(int row) {  // 1-based, from the console's buffer, trailing blanks cut
    std::string r(reinterpret_cast<const char*>(&con::ScreenState().chars[(row - 1) * 80]), 80);
    return r.substr(0, r.find_last_not_of(' ') + 1);
  }
  // The whole screen as one text, so that a line wrapped onto the next row can be found.
  std::string ScreenText() {
    return std::string(reinterpret_cast<const char*>(con::ScreenState().chars), 80 * 25);
  }
  bool ScreenHas(const std::string& text) {
    for (int r = 1; r <= 25; ++r)
      if (ScreenRow(r).find(text) != std::string::npos) return true;
    return false;
  }
  void SetLines(std::vector<int> values) {
    app::Consultation& c = app::ApplicationState().c;
    for (int i = 1; i <= 6; ++i) {
      c.lines[i] = values[i - 1];
      for (int k = 3 * i - 2; k <= 3 * i; ++k) c.coins[k] = 2;
      if (values[i - 1] == 7) c.coins[3 * i] = 3;
      if (values[i - 1] == 8) c.coins[3 * i - 1] = c.coins[3 * i] = 3;
      if (values[i - 1] == 9) c.coins[3 * i - 2] = c.coins[3 * i - 1] = c.coins[3 * i] = 3;
    }
    c.coinCount = 18;
    app::ComputeDiagnostic();
    app::ComputeMovingLines();
    app::ComputePrognostic();
  }
  void WriteHexagram(int n, const std::vector<std::string>& lines) {
    WriteFile(texts_ / ("ICH" + std::to_string(n) + ".TXT"), OldText(lines));
  }
  fs::path texts_;
  fs::path oldCwd_;
  fs::path run_;
  std::vector<std::pair<std::string, std::optional<std::string>>> savedEnv_;
};

TEST_F(ConsultationTest, HexagramsOfKnownLineSets) {
  con::OpenConsole();
  struct Case {
    std::vector<int> lines;
    int diagnostic, prognostic;
    app::MovingCase moving;
  } cases[] = {
      {{7, 8, 8, 8, 8, 8}, 24, 24, app::NoneMoving},
      {{6, 6, 6, 6, 6, 6}, 2, 1, app::AllMoving},
      {{9, 9, 9, 9, 9, 9}, 1, 2, app::AllMoving},
      {{6, 9, 6, 9, 6, 9}, 64, 63, app::SomeMoving},
      {{7, 7, 7, 9, 7, 7}, 1, 9, app::SomeMoving},
  };
  for (const Case& k : cases) {
    SetLines(k.lines);
    const app::Consultation& c = app::ApplicationState().c;
    EXPECT_EQ(c.diagnostic, k.diagnostic);
    EXPECT_EQ(c.prognostic, k.prognostic);
    EXPECT_EQ(c.movingCase, k.moving);
  }
  // Every number 1 to 64 comes from exactly one pair of trigrams.
  std::vector<int> seen(65, 0);
  for (uint8_t n : app::kHexagramTable) seen[n] += 1;
  for (int n = 1; n <= 64; ++n) EXPECT_EQ(seen[n], 1) << n;
}

TEST_F(ConsultationTest, AWholeConsultationOnTheScreenAndInTheVoice) {
  Script({"type Vou viajar?", "key Enter"});
  Script(Coins18());
  Script({"key F"});
  EXPECT_EQ(RunAll(), 0);
  const app::Consultation& c = app::ApplicationState().c;
  // The screen as the program waited for the menu choice, from the transcript.
  auto lines = plat::headless::TranscriptLines();
  std::vector<std::string> screen;
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i].size() > 7 && lines[i].compare(lines[i].size() - 7, 7, " screen") == 0)
      screen.assign(lines.begin() + i + 1, lines.begin() + i + 26);
  ASSERT_EQ(screen.size(), 25u);
  auto row = [&](int r) {
    std::string s = screen[r - 1].substr(1, screen[r - 1].size() - 2);
    return plat::Utf8ToCp1252(s.substr(0, s.find_last_not_of(' ') + 1));
  };
  EXPECT_EQ(row(1), "Projeto ARAUTO - HEXAFALA - v 1.2");
  EXPECT_EQ(row(3), "Vou viajar?");
  for (int i = 1; i <= 6; ++i) {
    std::string expected = "Linha " + std::to_string(i) + "  ";
    for (int k = 3 * i - 2; k <= 3 * i; ++k) expected += std::to_string(c.coins[k]) + " ";
    expected += "= " + std::to_string(c.lines[i]) + "   " + app::LinePicture(c.lines[i]);
    bool moving = c.lines[i] == 6 || c.lines[i] == 9;
    expected += moving ? " =>" : "   ";
    expected += std::string(" ") + app::LinePicture(c.changedLines[i]);
    EXPECT_EQ(row(11 - i).substr(0, expected.size()), expected) << "line " << i;
    EXPECT_EQ(c.lines[i], c.coins[3 * i - 2] + c.coins[3 * i - 1] + c.coins[3 * i]);
  }
  EXPECT_EQ(row(13), "Hexagrama diagn\xF3stico: " + std::to_string(c.diagnostic) + " - " +
                         app::kHexagramNames[c.diagnostic]);
  EXPECT_EQ(row(17), "Hexagrama progn\xF3stico: " + std::to_string(c.prognostic) + " - " +
                         app::kHexagramNames[c.prognostic]);
  EXPECT_EQ(row(4).substr(53), "Linhas m\xF3veis:");
  EXPECT_EQ(row(24), "Qual sua op\xE7\xE3o (aperte F1 para ajuda):");
  // Heard: the opening prompt first, a coin and a line kind, the menu, the closing prompt last.
  auto played = Played();
  ASSERT_FALSE(played.empty());
  EXPECT_EQ(played.front(), "ICINIC");
  EXPECT_TRUE(PlayedPrompt("ICFORMU"));
  EXPECT_TRUE(PlayedPrompt("ICMOEDA"));
  EXPECT_TRUE(PlayedPrompt("iccara") || PlayedPrompt("iccoroa"));
  EXPECT_TRUE(PlayedPrompt("ICYIN") || PlayedPrompt("ICYANG"));
  EXPECT_TRUE(PlayedPrompt("ICOPCAO"));
  EXPECT_EQ(played.back(), "ICFINAL");
  EXPECT_EQ(lines.back().substr(lines.back().find(' ')), " exit 0");
}

TEST_F(ConsultationTest, TheSameSeedCastsTheSameLines) {
  auto run = [&](uint32_t seed) {
    plat::Options o;
    o.frontend = "headless";
    o.hasSeed = true;
    o.seed = seed;
    std::string e;
    EXPECT_TRUE(plat::Init(o, e));
    app::InitProgram();
    plat::SetShellStarter(RecordLaunch);
    Script({"key Enter"});
    Script(Coins18());
    Script({"key Esc"});
    RunAll();
    std::vector<int> lines(app::ApplicationState().c.lines + 1, app::ApplicationState().c.lines + 7);
    return lines;
  };
  auto a = run(11), b = run(11);
  EXPECT_EQ(a, b);
  bool differs = false;
  for (uint32_t s = 12; s < 20 && !differs; ++s) differs = run(s) != a;
  EXPECT_TRUE(differs);
}

TEST_F(ConsultationTest, EachCoinWaitsForItsKeyInsteadOfPollingForIt) {
  // A program waiting for a key shows its screen in the transcript; one that polls in a loop
  // (keeping a core busy) never does.
  Script({"key Enter"});
  Script(Coins18());
  Script({"key Esc"});
  RunAll();
  int waits = 0;
  for (const std::string& l : plat::headless::TranscriptLines())
    if (l.size() > 7 && l.compare(l.size() - 7, 7, " screen") == 0) ++waits;
  EXPECT_EQ(app::ApplicationState().c.coinCount, 18);
  EXPECT_GE(waits, 18 + 1);  // the question, then every coin
}

TEST_F(ConsultationTest, EscDuringTheCastingEndsTheProgramAndTypeAheadTossesTheNextCoins) {
  // Seven keys typed at once while the coin prompt sounds: the prompts they cut are not heard.
  Script({"key Enter", "type abcdefg", "key Esc"});
  EXPECT_EQ(RunAll(), 0);
  EXPECT_EQ(app::ApplicationState().c.coinCount, 7);
  EXPECT_EQ(Played().back(), "ICFINAL");
  EXPECT_FALSE(PlayedPrompt("ICOPCAO"));
  // An extended key tosses two coins.
  plat::Options o;
  o.frontend = "headless";
  std::string e;
  ASSERT_TRUE(plat::Init(o, e));
  app::InitProgram();
  plat::SetShellStarter(RecordLaunch);
  Script({"key Enter", "key Up", "key Esc"});
  EXPECT_EQ(RunAll(), 0);
  EXPECT_EQ(app::ApplicationState().c.coinCount, 2);
}

TEST_F(ConsultationTest, MenuKeysHelpNewAndEnd) {
  Script({"type primeira", "key Enter"});
  Script(Coins18());
  Script({"key x", "key F1", "key 5", "key n", "key Enter"});
  Script(Coins18());
  Script({"key Esc"});
  EXPECT_EQ(RunAll(), 0);
  const auto& lines = plat::headless::TranscriptLines();
  int helps = 0, titlesWithEmptyQuestion = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i] == "|As opcoes sao:" + std::string(66, ' ') + "|") ++helps;
    if (lines[i].find("Projeto ARAUTO - HEXAFALA") != std::string::npos && i + 2 < lines.size() &&
        lines[i + 2] == "|" + std::string(80, ' ') + "|")
      ++titlesWithEmptyQuestion;
  }
  EXPECT_EQ(helps, 3);  // x, F1 and 5 each show the help screen
  EXPECT_GE(titlesWithEmptyQuestion, 1);  // N starts afresh with an empty question line
  auto played = Played();
  EXPECT_EQ(std::count(played.begin(), played.end(), "ICAJUDA"), 3);
  EXPECT_EQ(std::count(played.begin(), played.end(), "ICINIC"), 1);
  EXPECT_EQ(std::count(played.begin(), played.end(), "ICMOEDA"), 2);
}

TEST_F(ConsultationTest, TheSpokenSummaryAndItsCutByAKey) {
  StartQuietly();
  con::OpenConsole();
  SetLines({7, 8, 8, 8, 8, 8});
  plat::headless::ClearRecords();
  uint64_t summaryStart = plat::headless::NowMicros();
  app::ShowTechnicalSummary();
  EXPECT_EQ(ScreenRow(5).substr(0, 41), "Linha 6  2 3 3 = 8   ---  ---    ---  ---");
  EXPECT_EQ(ScreenRow(10).substr(0, 41), "Linha 1  2 2 3 = 7   --------    --------");
  EXPECT_EQ(ScreenRow(13), "Hexagrama diagn\xF3stico: 24 - FU / RETORNO (O PONTO DE TRANSI\xC7\xC3O)");
  auto played = Played();
  std::vector<std::string> expectedStart = {"ICJOGADA"};
  ASSERT_FALSE(played.empty());
  EXPECT_EQ(played.front(), "ICJOGADA");
  for (const char* p : {"ICTLIN", "ICDIAG", "ICHEXAG", "ICHEX24", "ICFORM", "ICABAIXO", "ICPER2",
                        "ICACIMA", "ICPER1", "ICPROG", "ICLINMOV", "ICNENHUM"})
    EXPECT_TRUE(PlayedPrompt(p)) << p;
  EXPECT_EQ(played.back(), "ICNENHUM");
  uint64_t whole = plat::headless::NowMicros() - summaryStart;
  // The middle of the hexagram's name, the longest prompt of the summary.
  uint64_t middle = 0;
  for (const auto& s : plat::headless::Sounds())
    if (s.what.find("ICHEX24") != std::string::npos && middle == 0)
      middle = s.startUs - summaryStart + s.durationMs * 500;
  ASSERT_GT(middle, 0u);

  // A key during the summary silences the rest of it and stays for the menu.
  plat::headless::ClearRecords();
  uint64_t start = plat::headless::NowMicros();
  plat::headless::AddScriptLine("@" + std::to_string((start + middle) / 1000) + " key d");
  app::ShowHexagrams(true);
  EXPECT_LT(plat::headless::NowMicros() - start, whole / 2);
  EXPECT_FALSE(PlayedPrompt("ICLINMOV"));
  bool cut = false;
  for (const auto& s : plat::headless::Sounds()) cut |= s.cut;
  EXPECT_TRUE(cut);
  ASSERT_TRUE(con::KeyPressed());
  EXPECT_EQ(con::ReadKey(), 'd');
}

TEST_F(ConsultationTest, MovingLineListsOnTheScreen) {
  StartQuietly();
  con::OpenConsole();
  SetLines({9, 9, 9, 9, 9, 9});
  app::ShowHexagrams(false);
  EXPECT_EQ(ScreenRow(5).substr(57), "Todas: caso especial");
  EXPECT_EQ(ScreenRow(6).substr(57), "   (hexagrama em movime");  // wraps inside the panel
  EXPECT_EQ(ScreenRow(7).substr(57), "nto)");
  con::ClrScr();
  SetLines({6, 9, 6, 9, 6, 9});
  app::ShowHexagrams(false);
  EXPECT_EQ(ScreenRow(5).substr(57), "6 na primeira posicao");
  EXPECT_EQ(ScreenRow(10).substr(57), "9 na sexta posicao");
}

TEST_F(ConsultationTest, JudgementAndImageWithTheReader) {
  StartQuietly();
  con::OpenConsole();
  WriteHexagram(24, {"24. Retorno", "livre", "*JULGAMENTO", "", "Primeiro do julgamento, curto.",
                     "segunda linha", "", "Segundo paragrafo.", "*IMAGEM", "", "A imagem.", "",
                     "Explica.", "*LINHAS", "Intro", "*1", "", "Nove na primeira posi\xE7\xE3o",
                     "Texto um.", "", "Mais."});
  SetLines({7, 8, 8, 8, 8, 8});
  Script({"key s"});
  app::ExplainDiagnostic();
  // Only the first paragraph is on the screen (as it stood when the question waited).
  std::string shown;
  for (const auto& l : plat::headless::TranscriptLines()) shown += l + "\n";
  EXPECT_NE(shown.find("|Primeiro do julgamento, curto."), std::string::npos);
  EXPECT_NE(shown.find("|segunda linha"), std::string::npos);
  EXPECT_EQ(shown.find("Segundo paragrafo."), std::string::npos);
  EXPECT_TRUE(PlayedPrompt("ICJULG"));
  EXPECT_TRUE(PlayedPrompt("ICIMAG"));
  EXPECT_TRUE(PlayedPrompt("ICHEX24"));
  EXPECT_TRUE(PlayedPrompt("ICQUEREX"));
  // The reader was started on the temporary file and waited for; the file is gone afterwards.
  ASSERT_EQ(g_launches.size(), 1u);
  EXPECT_EQ(g_launches[0].args.back(), (run_ / "$.$$$").string());
  EXPECT_FALSE(fs::exists(run_ / "$.$$$"));
  EXPECT_GE(plat::TickCount(), 3000u);
}

TEST_F(ConsultationTest, TheReadersFileHoldsTheWholeSections) {
  StartQuietly();
  con::OpenConsole();
  WriteHexagram(1, {"1. Criativo", "livre", "*JULGAMENTO", "", "J1.", "", "J2.", "*IMAGEM", "",
                    "I1.", "*LINHAS", "Intro", "*T", "", "Quando todas", "Texto T."});
  WriteHexagram(2, {"2. Receptivo", "*JULGAMENTO", "", "R.", "*IMAGEM", "", "Im.", "*LINHAS"});
  SetLines({9, 9, 9, 9, 9, 9});
  // The reader's copy is checked as the reader would see it: the starter reads it.
  static std::string copy;
  copy.clear();
  plat::SetShellStarter([](const plat::ShellLaunch& l) {
    copy = ReadFile(fs::path(l.folder.empty() ? "." : l.folder) / l.args.back());
    plat::headless::LoseForegroundFor(500);
    return plat::kShellOpened;
  });
  Script({"key s"});
  app::ExplainDiagnostic();
  EXPECT_EQ(copy, Text({"*DIAGNOSTICO", "", "1. Criativo", "", "*JULGAMENTO", "", "J1.", "",
                        "J2.", "*IMAGEM", "", "I1."}));
  Script({"key Esc", "key s"});
  app::ExplainMovingLines();
  EXPECT_EQ(copy, Text({"*LINHAS M\xD3VEIS", "", "Intro", "", "Quando todas", "Texto T.", ""}));
  Script({"key S"});
  app::ExplainPrognostic();
  EXPECT_EQ(copy, Text({"*PROGN\xD3STICO", "", "2. Receptivo", "", "*JULGAMENTO", "", "R.",
                        "*IMAGEM", "", "Im."}));
}

TEST_F(ConsultationTest, MissingAndDamagedTexts) {
  StartQuietly();
  con::OpenConsole();
  SetLines({7, 8, 8, 8, 8, 8});
  Script({"key n"});
  app::ExplainDiagnostic();
  EXPECT_TRUE(ScreenHas("Arquivo de texto n\xE3o encontrado.  Reinstale o programa."));
  EXPECT_TRUE(PlayedPrompt("ICARQFAL"));
  EXPECT_TRUE(PlayedPrompt("ICQUEREX"));  // the question is still asked
  EXPECT_FALSE(ScreenHas("Deseja explica"));  // and erased by the answer N

  WriteHexagram(24, {"24. Retorno", "*JULGAMENTO", "", "J.", "*LINHAS"});
  plat::headless::ClearRecords();
  Script({"key n"});
  app::ExplainDiagnostic();
  EXPECT_TRUE(ScreenHas("Arquivo de textos ICH24.TXT danificado.  Reinstale o programa"));
  EXPECT_TRUE(PlayedPrompt("ICARQDAN"));
  EXPECT_FALSE(PlayedPrompt("ICJULG"));  // nothing is spoken
  EXPECT_FALSE(fs::exists(run_ / "$.$$$"));
  // L with no file goes back to the menu at once, without the question.
  fs::remove(texts_ / "ICH24.TXT");
  plat::headless::ClearRecords();
  app::ExplainMovingLines();
  EXPECT_FALSE(PlayedPrompt("ICQUEREX"));
}

// A key cuts the reading of a line at once: the line's remaining pauses (four commas and a full
// stop, 3.2 s) are not waited out before the question, the next line is not read, and the key
// is then discarded (the question's answer is the key typed after it).
TEST_F(ConsultationTest, AKeyDuringAReadLineSkipsTheRestOfItsPauses) {
  StartQuietly();
  con::OpenConsole();
  WriteHexagram(24, {"24. Retorno", "*JULGAMENTO", "", "Um, dois, tres, quatro, cinco.", "",
                     "*IMAGEM", "", "Outra.", "", "*LINHAS"});
  SetLines({7, 8, 8, 8, 8, 8});
  auto first = [](const char* what) -> const plat::headless::SoundRecord* {
    for (const auto& s : plat::headless::Sounds())
      if (s.what.find(what) != std::string::npos) return &s;
    return nullptr;
  };
  // Uncut: when the line's first word sounds, and when the question comes.
  plat::headless::ClearRecords();
  uint64_t start = plat::headless::NowMicros();
  Script({"key n"});
  app::ExplainDiagnostic();
  ASSERT_TRUE(first("synth") && first("ICQUEREX"));
  const uint64_t keyAfter = first("synth")->startUs + first("synth")->durationMs * 500 - start;
  const uint64_t uncut = first("ICQUEREX")->startUs - start - keyAfter;
  EXPECT_GT(uncut, 3200000u);  // the pauses alone

  // A key in the middle of the first word.
  plat::headless::ClearRecords();
  start = plat::headless::NowMicros();
  Script({"key n"});
  ASSERT_TRUE(plat::headless::AddScriptLine("@" + std::to_string((start + keyAfter) / 1000) +
                                            " key x"));
  app::ExplainDiagnostic();
  ASSERT_TRUE(first("ICQUEREX"));
  const uint64_t wait = first("ICQUEREX")->startUs - start - keyAfter;
  EXPECT_LT(wait, 100000u) << "the question came " << wait / 1000 << " ms after the key";
  EXPECT_FALSE(first("ICIMAG"));  // the image is not read
  // The answer echoed is the n typed after the question: the x was discarded.
  EXPECT_EQ(Played().back(), "_110");
}

TEST_F(ConsultationTest, MovingLinesOneByOneWithRepeatAndEsc) {
  StartQuietly();
  con::OpenConsole();
  WriteHexagram(64, {"64. Antes", "*JULGAMENTO", "", "J.", "*IMAGEM", "", "I.", "*LINHAS", "In",
                     "*1", "", "Seis na primeira posi\xE7\xE3o", "Um.", "*2", "",
                     "Nove na segunda posi\xE7\xE3o", "Dois.", "*3", "", "H3", "Tres."});
  SetLines({6, 9, 6, 9, 6, 9});
  // Up repeats the first line's speech; Esc after the second ends the list without the question.
  Script({"key Up", "key Enter", "key Esc"});
  app::ExplainMovingLines();
  auto played = Played();
  EXPECT_EQ(std::count(played.begin(), played.end(), "ICPRIMEI"), 2);
  EXPECT_EQ(std::count(played.begin(), played.end(), "ICSEGUND"), 1);
  EXPECT_EQ(std::count(played.begin(), played.end(), "ICTERCEI"), 0);
  EXPECT_FALSE(PlayedPrompt("ICQUEREX"));
  EXPECT_TRUE(ScreenHas("Seis na primeira posi\xE7\xE3o"));
  EXPECT_TRUE(ScreenHas("Dois."));
}

class SavingTest : public ConsultationTest {
 protected:
  void SetUp() override {
    ConsultationTest::SetUp();
    StartQuietly();
    con::OpenConsole();
    plat::headless::SetClock(2024, 3, 5, 10, 0, 0);  // a Tuesday
    WriteHexagram(24, {"24. Retorno", "livre", "*JULGAMENTO", "", "J.", "*IMAGEM", "", "I.",
                       "*LINHAS", "Intro", "*1", "", "Nove", "Texto um.", "*2", "", "Seis", "x"});
    app::ApplicationState().c.question = "Devo ir?";
    SetLines({7, 8, 8, 8, 8, 8});
  }
  std::string Expected() { return Text(ExpectedLines()); }
  std::vector<std::string> ExpectedLines() {
    return std::vector<std::string>({"HEXAFALA - Projeto ARAUTO - v.1.2", "Consulta realizada em 5/3/2024 (Terca)", "",
                 "Devo ir?", "", "*RESUMO", "",
                 "Linha 1  2 2 3 = 7   --------    --------",
                 "Linha 2  2 3 3 = 8   ---  ---    ---  ---",
                 "Linha 3  2 3 3 = 8   ---  ---    ---  ---",
                 "Linha 4  2 3 3 = 8   ---  ---    ---  ---",
                 "Linha 5  2 3 3 = 8   ---  ---    ---  ---",
                 "Linha 6  2 3 3 = 8   ---  ---    ---  ---", "",
                 "Hexagrama diagn\xF3stico: 24 - FU / RETORNO (O PONTO DE TRANSI\xC7\xC3O)",
                 "    Abaixo:  (CHEN,    O INCITAR,   TROV\xC3O)",
                 "    Acima :  (K'UN,   O RECEPTIVO, TERRA)", "", "Linhas m\xF3veis:", "Nenhuma", "",
                 "Hexagrama progn\xF3stico: 24 - FU / RETORNO (O PONTO DE TRANSI\xC7\xC3O)",
                 "    Abaixo:  (CHEN,    O INCITAR,   TROV\xC3O)",
                 "    Acima :  (K'UN,   O RECEPTIVO, TERRA)", "", "*DIAGNOSTICO", "",
                 "24. Retorno", "livre", "*JULGAMENTO", "", "J.", "*IMAGEM", "", "I.",
                 "*LINHAS M\xD3VEIS", "", "Intro", "Nenhuma", "", "Id\xEAntico ao diagn\xF3stico !",
                 ""});
  }
  void Save(const std::vector<std::string>& keys) {
    Script(keys);
    app::SaveConsultation();
  }
};

TEST_F(SavingTest, NewAppendedTwiceReplacedAndGivenUp) {
  Save({"type salvo.txt", "key Enter"});
  EXPECT_EQ(ReadFile(root_ / "salvo.txt"), Expected());
  EXPECT_TRUE(ScreenHas("OK"));
  EXPECT_TRUE(PlayedPrompt("ICOK"));

  Save({"type salvo.txt", "key Enter", "key a"});
  Save({"type salvo.txt", "key Enter", "key x", "key A"});  // another key asks again
  EXPECT_EQ(ReadFile(root_ / "salvo.txt"), Expected() + Expected() + Expected());

  Save({"type salvo.txt", "key Enter", "key r"});
  EXPECT_EQ(ReadFile(root_ / "salvo.txt"), Expected());

  plat::headless::ClearRecords();
  Save({"type salvo.txt", "key Enter", "key Esc"});
  EXPECT_EQ(ReadFile(root_ / "salvo.txt"), Expected());
  EXPECT_TRUE(PlayedPrompt("ICDESIS"));
  Save({"key Enter"});  // an empty name
  EXPECT_TRUE(ScreenHas("Desistiu..."));
  EXPECT_EQ(ReadFile(root_ / "salvo.txt"), Expected());
}

// Appending keeps a file in one encoding: a file of an earlier version (Windows-1252, CR LF)
// gets the consultation in Windows-1252 with CR LF, and loses nothing; a UTF-8 file with LF,
// and one of plain ASCII with CR LF, get UTF-8 with their own line ends.
TEST_F(SavingTest, AppendingFollowsTheEncodingAndLineEndsOfTheFile) {
  struct Case {
    const char* what;
    std::string before;
    std::string added;
  } cases[] = {
      {"an earlier version's file", OldText({"Consulta antiga: ora\xE7\xE3o"}),
       OldText(ExpectedLines())},
      {"UTF-8 with LF", Text({"Consulta: ora\xE7\xE3o"}), Text(ExpectedLines())},
      {"ASCII with CR LF", "Consulta antiga\r\n", [this] {
         std::string t = Text(ExpectedLines()), out;
         for (char c : t) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
         return out;
       }()},
      {"an empty file", "", Text(ExpectedLines())},
  };
  for (const Case& c : cases) {
    WriteFile(root_ / "antigo.txt", c.before);
    Save({"type antigo.txt", "key Enter", "key a"});
    EXPECT_EQ(ReadFile(root_ / "antigo.txt"), c.before + c.added) << c.what;
  }
  // A replaced file is a new one: UTF-8 with LF.
  WriteFile(root_ / "antigo.txt", OldText({"ora\xE7\xE3o"}));
  Save({"type antigo.txt", "key Enter", "key r"});
  EXPECT_EQ(ReadFile(root_ / "antigo.txt"), Expected());
}

TEST_F(SavingTest, AFileThatCannotBeWrittenIsADiskErrorAndTheProgramGoesOn) {
  for (const char* name : {"nao/existe/salvo.txt", "/proc/salvo.txt"}) {
    plat::headless::ClearRecords();
    Save({std::string("type ") + name, "key Enter"});
    EXPECT_TRUE(ScreenHas("Erro de escrita no disco. Grava\xE7\xE3o cancelada")) << name;
    EXPECT_TRUE(PlayedPrompt("ICERRDSK")) << name;
    EXPECT_FALSE(PlayedPrompt("ICOK")) << name;
  }
  // A missing hexagram text stops the save; what was written stays.
  fs::remove(texts_ / "ICH24.TXT");
  Save({"type parcial.txt", "key Enter"});
  std::string saved = ReadFile(root_ / "parcial.txt");
  EXPECT_EQ(saved.substr(0, 34), "HEXAFALA - Projeto ARAUTO - v.1.2\n");
  EXPECT_NE(saved.find("*RESUMO"), std::string::npos);
  EXPECT_TRUE(ScreenHas("Arquivo de texto n\xE3o encontrado."));
}

// A disk that fills up during a save, for real: a 64 KiB tmpfs mounted in a mount namespace of
// a child process (the checks run there; the exit code says which failed). An append that
// fails leaves the file as it was; a replacement is written beside the file and renamed over
// it, so that a failure (or a kill) leaves the old file whole, and a success keeps its
// permissions; a symbolic link at the name is refused, not followed.
TEST_F(SavingTest, AFullDiskLeavesTheFileAsItWasAndReplacingKeepsItsPermissions) {
  fs::path disk = fs::temp_directory_path() / ("hexafala-disk-" + std::to_string(getpid()));
  fs::create_directories(disk);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    int failures = 0;
    auto check = [&](bool ok, int bit) {
      if (!ok) failures |= bit;
    };
    uid_t uid = geteuid();
    gid_t gid = getegid();
    bool spaced = unshare(CLONE_NEWNS) == 0;
    if (!spaced && unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0) {
      std::ofstream("/proc/self/setgroups") << "deny";
      std::ofstream("/proc/self/uid_map") << "0 " << uid << " 1";
      std::ofstream("/proc/self/gid_map") << "0 " << gid << " 1";
      spaced = true;
    }
    if (!spaced || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=64k") != 0)
      _exit(100);  // no tmpfs can be had here
    const fs::path saved = disk / "salvo.txt";
    // Nearly a whole page of tmpfs: an append has a few dozen bytes before it needs another.
    std::string old;
    while (old.size() < 4000) old += "consulta antiga\r\n";
    WriteFile(saved, old);
    fs::permissions(saved, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // Fill the disk.
    {
      std::ofstream filler(disk / "enche", std::ios::binary);
      std::string block(512, 'x');
      while (filler.write(block.data(), block.size()) && filler.flush()) {
      }
    }
    const std::string name = "type " + saved.string();
    Save({name, "key Enter", "key a"});
    check(ScreenHas("Grava\xE7\xE3o cancelada"), 1);
    check(ReadFile(saved) == old, 2);
    Save({name, "key Enter", "key r"});
    check(ReadFile(saved) == old, 4);
    bool leftovers = false;
    for (const auto& e : fs::directory_iterator(disk))
      leftovers = leftovers || (e.path() != saved && e.path() != disk / "enche");
    check(!leftovers, 8);
    // Room again: the replacement takes the old file's place and its permissions.
    fs::remove(disk / "enche");
    Save({name, "key Enter", "key r"});
    check(ReadFile(saved) == Expected(), 16);
    check(fs::status(saved).permissions() ==
              (fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read), 32);
    // A link planted at the name: refused, its target untouched.
    WriteFile(disk / "alvo.txt", "intacto");
    fs::remove(saved);
    fs::create_symlink(disk / "alvo.txt", saved);
    Save({name, "key Enter", "key r"});
    check(ReadFile(disk / "alvo.txt") == "intacto" && fs::is_symlink(saved), 64);
    _exit(failures);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  fs::remove_all(disk);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  if (WEXITSTATUS(status) == 100) GTEST_SKIP() << "no tmpfs can be mounted here";
  int f = WEXITSTATUS(status);
  EXPECT_EQ(f & 1, 0) << "no disk error on the screen";
  EXPECT_EQ(f & 2, 0) << "the failed append left bytes in the file";
  EXPECT_EQ(f & 4, 0) << "the failed replacement changed the file";
  EXPECT_EQ(f & 8, 0) << "the failed replacement left a file behind";
  EXPECT_EQ(f & 16, 0) << "the replacement did not take the file's place";
  EXPECT_EQ(f & 32, 0) << "the replacement lost the file's permissions";
  EXPECT_EQ(f & 64, 0) << "the replacement followed a planted link";
}

TEST_F(ConsultationTest, ATemporaryFileThatIsASymbolicLinkIsNeverFollowed) {
  StartQuietly();
  con::OpenConsole();
  WriteHexagram(24, {"24. Retorno", "*JULGAMENTO", "", "J.", "*IMAGEM", "", "I.", "*LINHAS"});
  SetLines({7, 8, 8, 8, 8, 8});
  WriteFile(root_ / "alvo.txt", "intacto");
  fs::create_symlink(root_ / "alvo.txt", run_ / "$.$$$");
  Script({"key s"});
  app::ExplainDiagnostic();
  EXPECT_EQ(ReadFile(root_ / "alvo.txt"), "intacto");
  EXPECT_TRUE(ScreenHas("Erro ao"));
  EXPECT_TRUE(g_launches.empty());
}


TEST_F(ConsultationTest, TheTemporaryFileLivesInAPrivateFolderAndSparesTheUsersFiles) {
  StartQuietly();
  con::OpenConsole();
  WriteHexagram(24, {"24. Retorno", "*JULGAMENTO", "", "J.", "*IMAGEM", "", "I.", "*LINHAS"});
  SetLines({7, 8, 8, 8, 8, 8});
  static std::string copy, launched;
  plat::SetShellStarter([](const plat::ShellLaunch& l) {
    launched = l.args.back();
    copy = ReadFile(launched);
    plat::headless::LoseForegroundFor(500);
    return plat::kShellOpened;
  });
  // A file of the user's by the same name in the current folder, and one left in the private
  // folder by a run that was cut short.
  WriteFile(root_ / "$.$$$", "meu arquivo");
  WriteFile(run_ / "$.$$$", "sobra");
  Script({"key s"});
  app::ExplainDiagnostic();
  EXPECT_EQ(ReadFile(root_ / "$.$$$"), "meu arquivo");
  EXPECT_EQ(launched, (run_ / "$.$$$").string());
  EXPECT_EQ(copy.substr(0, 13), "*DIAGNOSTICO\n");
  EXPECT_FALSE(fs::exists(run_ / "$.$$$"));

  // A runtime folder that others may enter is not private; nor is a missing one: a private
  // folder under the cache folder is made instead.
  fs::permissions(run_, fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
  for (bool withRuntime : {true, false}) {
    if (!withRuntime) unsetenv("XDG_RUNTIME_DIR");
    setenv("XDG_CACHE_HOME", (root_ / "cache").c_str(), 1);
    launched.clear();
    Script({"key s"});
    app::ExplainDiagnostic();
    EXPECT_EQ(launched, (root_ / "cache" / "hexafala" / "$.$$$").string()) << withRuntime;
    EXPECT_EQ(fs::status(root_ / "cache" / "hexafala").permissions(), fs::perms::owner_all);
  }
  EXPECT_EQ(ReadFile(root_ / "$.$$$"), "meu arquivo");
}

TEST_F(ConsultationTest, FromAFolderTheUserCannotWriteTheReaderStillGetsItsFile) {
  StartQuietly();
  con::OpenConsole();
  WriteHexagram(24, {"24. Retorno", "*JULGAMENTO", "", "J.", "*IMAGEM", "", "I.", "*LINHAS"});
  SetLines({7, 8, 8, 8, 8, 8});
  // Started from a folder it cannot write (a desktop launcher starts programs in "/"), as an
  // ordinary user: the superuser could write anywhere.
  fs::permissions(root_, fs::perms::owner_write, fs::perm_options::remove);
  ASSERT_TRUE(plat::GiveToUnprivilegedUser(run_.string()));
  int result = plat::RunUnprivileged([this] {
    Script({"key s"});
    app::ExplainDiagnostic();
    return (g_launches.size() == 1 ? 0 : 1) | (ScreenHas("Erro ao") ? 2 : 0);
  });
  fs::permissions(root_, fs::perms::owner_write, fs::perm_options::add);
  if (result < 0) GTEST_SKIP() << "cannot run as an unprivileged user here";
  EXPECT_EQ(result, 0);
}

TEST_F(SavingTest, AFileThatCannotBeReadIsAskedAboutAndNeverEmptied) {
  WriteFile(root_ / "salvo.txt", "antigo\r\n");
  fs::permissions(root_ / "salvo.txt",
                  fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write);
  // The superuser could read it: an ordinary user meets the fault.
  const std::string full = (root_ / "salvo.txt").string();
  int result = plat::RunUnprivileged([&] {
    int fails = 0;
    Save({"type ./salvo.txt", "key Enter", "key Esc"});
    if (!ScreenHas("Arquivo j\xE1 existia")) fails |= 1;
    Save({"type ./salvo.txt", "key Enter", "key a"});
    if (ScreenText().find("OK " + full) == std::string::npos) fails |= 2;
    return fails;
  });
  fs::permissions(root_ / "salvo.txt", fs::perms::owner_read, fs::perm_options::add);
  if (result < 0) GTEST_SKIP() << "cannot run as an unprivileged user here";
  EXPECT_EQ(result, 0);
  EXPECT_EQ(ReadFile(root_ / "salvo.txt"), "antigo\r\n" + Expected());

  // A file that can be neither appended to nor replaced: the disk error, and it stays as it was.
  fs::create_directories(root_ / "fechada");
  WriteFile(root_ / "fechada" / "salvo.txt", "antigo");
  fs::permissions(root_ / "fechada" / "salvo.txt", fs::perms::owner_read | fs::perms::others_read);
  fs::permissions(root_ / "fechada", fs::perms::owner_all | fs::perms::others_read |
                                         fs::perms::others_exec);
  result = plat::RunUnprivileged([&] {
    int fails = 0;
    for (const char* key : {"key a", "key r"}) {
      plat::headless::ClearRecords();
      con::ClrScr();
      Save({"type fechada/salvo.txt", "key Enter", key});
      if (!ScreenHas("Erro de escrita no disco")) fails |= 1;
      if (PlayedPrompt("ICOK")) fails |= 2;
    }
    return fails;
  });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(ReadFile(root_ / "fechada" / "salvo.txt"), "antigo");
}

TEST_F(SavingTest, ABareNameGoesToTheCurrentFolderOrElseToTheDocumentsFolder) {
  Save({"type salvo.txt", "key Enter"});
  EXPECT_NE(ScreenText().find("OK " + (root_ / "salvo.txt").string()), std::string::npos);
  fs::remove(root_ / "salvo.txt");

  const fs::path docs = root_ / "home" / "Documentos";
  fs::create_directories(docs);
  WriteFile(root_ / "config" / "user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Documentos\"\n");
  ASSERT_TRUE(plat::GiveToUnprivilegedUser(docs.string()));
  fs::permissions(root_, fs::perms::owner_write, fs::perm_options::remove);
  int result = plat::RunUnprivileged([&] {
    Save({"type salvo.txt", "key Enter"});
    return ScreenText().find("OK " + (docs / "salvo.txt").string()) == std::string::npos ? 1 : 0;
  });
  fs::permissions(root_, fs::perms::owner_write, fs::perm_options::add);
  if (result < 0) GTEST_SKIP() << "cannot run as an unprivileged user here";
  EXPECT_EQ(result, 0);
  EXPECT_EQ(ReadFile(docs / "salvo.txt"), Expected());
  EXPECT_FALSE(fs::exists(root_ / "salvo.txt"));
}

TEST_F(SavingTest, ATypedDriveOrBackslashNamesAFileAtHomeAndNeverTheProgramsData) {
  const fs::path home = root_ / "home", data = root_ / "dados";
  fs::create_directories(home / "winara" / "hexafala");
  fs::create_directories(data / "winara" / "hexafala");
  WriteFile(data / "winara" / "hexafala" / "ICH1.TXT", "original");
  setenv("HEXAFALA_DATA", data.c_str(), 1);
  struct Case {
    const char* typed;
    fs::path lands;  // empty: refused with the disk error
  } cases[] = {
      {"C:\\winara\\hexafala\\ICH1.TXT", home / "winara" / "hexafala" / "ICH1.TXT"},
      {"\\winara\\hexafala\\ICH1.TXT", home / "winara" / "hexafala" / "ICH1.TXT"},
      {"d:notas.txt", home / "notas.txt"},
      {"dados/winara/hexafala/ICH1.TXT", {}},
      {"dados/winara/../winara/hexafala/novo.txt", {}},
      {"dados", {}},               // the data root itself
      {"C:\\atalho.txt", {}},    // a link in the home folder that leads into the data
  };
  fs::create_symlink(data / "winara" / "hexafala" / "ICH1.TXT", home / "atalho.txt");
  for (const Case& c : cases) {
    plat::headless::ClearRecords();
    con::ClrScr();
    std::error_code ec;
    fs::remove(c.lands, ec);
    Save({std::string("type ") + c.typed, "key Enter"});
    if (c.lands.empty()) {
      EXPECT_TRUE(ScreenHas("Erro de escrita no disco")) << c.typed;
    } else {
      EXPECT_EQ(ReadFile(c.lands), Expected()) << c.typed;
    }
    EXPECT_EQ(ReadFile(data / "winara" / "hexafala" / "ICH1.TXT"), "original") << c.typed;
  }
  EXPECT_FALSE(fs::exists(data / "winara" / "hexafala" / "novo.txt"));
}

}  // namespace

// The configuration's quotes mark where the reader's name ends (a folder with blanks); they are
// no part of the file name, and what follows them comes before the temporary file's name.
TEST_F(ConsultationTest, AQuotedReaderStartsWithItsOptions) {
  fs::create_directories(root_ / "meu leitor");
  const fs::path reader = root_ / "meu leitor" / "ler";
  WriteFile(reader, "#!/bin/sh\n");
  fs::permissions(reader, fs::perms::owner_all);
  struct Case {
    std::string setting;
    std::vector<std::string> args;  // after the program
  } cases[] = {
      {"\"" + reader.string() + "\"", {"$.$$$"}},
      {"  \"" + reader.string() + "\"   -x  ", {"-x", "$.$$$"}},
      {"\"" + reader.string() + "\" -x --lento", {"-x", "--lento", "$.$$$"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    g_launches.clear();
    EXPECT_GT(app::RunProgram(c.setting, std::string(), "$.$$$"), 32);
    ASSERT_EQ(g_launches.size(), 1u);
    EXPECT_EQ(g_launches[0].program, reader.string());
    std::vector<std::string> args(g_launches[0].args.begin() + 1, g_launches[0].args.end());
    EXPECT_EQ(args, c.args);
  }
  // A quote that is never closed cannot name a program: the start fails and is reported.
  g_launches.clear();
  EXPECT_LE(app::RunProgram("\"" + reader.string() + " -x", std::string(), "$.$$$"), 32);
  EXPECT_TRUE(g_launches.empty());
}

// The hand-over to the reader: one the program started itself is waited for until it ends, and
// the console then takes the focus back, even where nothing gives it back (no window manager);
// one that hands the text on to another process is waited for by the focus, within a limit.
TEST_F(ConsultationTest, TheReaderIsWaitedForByItsEndOrByTheFocus) {
  StartQuietly();
  con::OpenConsole();
  struct Case {
    const char* what;
    plat::ShellStarter starter;
    uint32_t returnsAfterMs;  // before the configured 250 ms
  } cases[] = {
      {"a reader that runs 4 s and takes the focus for good",
       [](const plat::ShellLaunch&) {
         plat::PretendProgramRuns(4000);
         plat::headless::SetForeground(false);
         return plat::kShellOpened;
       },
       4000},
      {"a reader that runs 8 s and never takes the focus",
       [](const plat::ShellLaunch&) {
         plat::PretendProgramRuns(8000);
         return plat::kShellOpened;
       },
       8000},
      {"a hand-over: the started program ends at once, another shows the text for 20 s",
       [](const plat::ShellLaunch&) {
         plat::headless::LoseForegroundFor(20000);
         return plat::kShellOpened;
       },
       20000},
      {"a hand-over whose window never gives the focus back",
       [](const plat::ShellLaunch&) {
         plat::headless::SetForeground(false);
         return plat::kShellOpened;
       },
       100 + 10 * 60 * 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    plat::headless::SetForeground(true);
    plat::SetShellStarter(c.starter);
    uint32_t start = plat::TickCount();
    app::LaunchReader("$.$$$");
    EXPECT_NEAR(plat::TickCount() - start, c.returnsAfterMs + 250, 110);
    if (c.returnsAfterMs < 10000) {
      EXPECT_TRUE(plat::IsForeground());
    }
  }
}

// The reader's current line stands out for low vision: at least 4.5:1 against the background,
// and its text at least 4.5:1 against the highlight.
TEST_F(ConsultationTest, TheReadersCurrentLineHasAStrongContrast) {
  auto luminance = [](uint32_t rgb) {
    auto channel = [](uint32_t v) {
      double c = v / 255.0;
      return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(rgb >> 16 & 255) + 0.7152 * channel(rgb >> 8 & 255) +
           0.0722 * channel(rgb & 255);
  };
  auto contrast = [&](uint32_t a, uint32_t b) {
    double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
  };
  StartQuietly();
  WriteFile(root_ / "texto.txt", "Primeira linha.\r\nSegunda linha.\r\nTerceira.\r\n");
  ASSERT_TRUE(app::LoadReaderFile(plat::ProgramPath((root_ / "texto.txt").string())));
  Script({"key Home", "key Down", "key Esc"});
  app::RunReader();
  // Screen rows 2 to 4 hold the three lines; the second is the current one.
  const plat::headless::Cell plain = plat::headless::DrawnCell(0, 1);
  const plat::headless::Cell current = plat::headless::DrawnCell(0, 2);
  EXPECT_EQ(current.ch, 'S');
  EXPECT_EQ(plat::headless::DrawnCell(0, 3).bg, plain.bg);
  EXPECT_GE(contrast(current.bg, plain.bg), 4.5);
  EXPECT_GE(contrast(current.fg, current.bg), 4.5);
  EXPECT_GE(contrast(plat::headless::DrawnCell(40, 2).bg, plain.bg), 4.5);  // the whole row
}
