// Sharing the user with a screen reader (screen_reader.h).
#include "console/screen_reader.h"

#include "console/config.h"
#include "platform/clients/atspi/atspi_window.h"

namespace con {

namespace {
ScreenReaderShare g_share;
}

ScreenReaderShare& ScreenReaderShareState() { return g_share; }
void InitScreenReaderShare() { g_share = ScreenReaderShare{}; }

TextVoice TextVoiceChoice() {
  if (!g_share.choiceRead) {
    std::string v = ReadConfigString("LEITORDETELA", "FALA");
    g_share.choice = !v.empty() && (v[0] == 'L' || v[0] == 'l') ? TextVoice::ScreenReader
                                                                 : TextVoice::Program;
    g_share.choiceRead = true;
  }
  return g_share.choice;
}

bool TextGoesToScreenReader() {
  return TextVoiceChoice() == TextVoice::ScreenReader && plat::atspi::ScreenReaderRunning() == 1;
}

std::string TakeScreenReaderNotice() {
  if (g_share.noticeGiven) return std::string();
  const int running = plat::atspi::ScreenReaderRunning();
  if (running < 0) return std::string();
  std::string notice;
  if (TextVoiceChoice() == TextVoice::Program && running == 1) {
    notice = "Um leitor de tela est\xE1 ativo, e o programa n\xE3o pode pedir que ele se cale. "
             "Ponha o leitor de tela para dormir nesta janela, ou escreva FALA=LEITOR na "
             "se\xE7\xE3o LEITORDETELA do Arauto.ini para deixar com ele a fala do texto.";
  } else if (TextVoiceChoice() == TextVoice::ScreenReader && running == 0) {
    notice = "Nenhum leitor de tela foi encontrado: o programa fala o texto.";
  } else if (running == 0) {
    return std::string();  // nothing to share; a screen reader may still start later
  }
  g_share.noticeGiven = true;
  return notice;
}

}  // namespace con
