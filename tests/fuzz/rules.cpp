// Fuzzes the rules loader and the rule engine: the bytes are a rules file; a few texts (fixed
// ones and the bytes themselves) are then translated. The sanitizers catch any over-read; a
// result without its word brackets or out of proportion to the text stops the run.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "speech/translator.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

void Translate(const std::string& text) {
  const std::string out = spc::TranslateToPhonetic(text);
  const std::string s = spc::NormalizeText(text);
  // Each word gives "[" ... "]" with at most kMaxRuleOutput + 1 characters per word character
  // (or 5 for a spelled one), and an alias cannot make a word longer than kMaxWordLength.
  Check(out.size() <= (s.size() + 1) * (spc::kMaxWordLength * (spc::kMaxRuleOutput + 1) + 2));
  Check(out.empty() || (out.front() == '[' && out.back() == ']'));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  spc::InitTranslator();
  spc::LoadRulesText(bytes);
  spc::LoadExceptionsText("casa=kAza\nruim=ruhim\nx=" + bytes.substr(0, 40) + "\n");
  static const char* const kTexts[] = {
      "A casa da \xE1gua, caça e D'\xC1vila: y. Wagner cpf 7?",
      ("queijo guerra quando rainha historia uruguai animal \xE3o \xF5" "es nh lh rr ss"),
      "\x80\x81\x9D\xA0\xAD\xFF\t\r\n''^^~~``\"\" x casas ruins",
  };
  for (const char* t : kTexts) Translate(t);
  Translate(bytes.substr(0, 600));
  spc::FreeRules();
  Translate("sem regras");
  return 0;
}
