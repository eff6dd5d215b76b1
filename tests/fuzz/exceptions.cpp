// Fuzzes the exceptions loader and the lookup: the bytes are an exceptions file, loaded over a
// small fixed rules file; then fixed texts, the input itself and every word of the file (with
// an "s" and an "m" added, to exercise the plural look-up) are translated.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "speech/translator.h"

namespace {

const char* const kRules =
    "(A')=A\n(A~O)=A~w\n(A)=a\n#(E)\\%= i\n(E)=e^\n(I)=i\n(O)\\%=u\n(O)=o^\n(U)=u\n"
    "(C)+= s\n(CH)= x\n(C)= k\n(LH)= ly\n(L)#= l\n(L)=w\n(NH)= nh\n(N)= n\n(QU)+= k\n"
    "(RR)= rr\n%(R)= rr\n|(R)= rr\n(R)= r\n(SS)= s\n#(S)#= z\n(S)= s\n(T)I= tch\n(T)= t\n"
    "_(X)= x\n](Y)=y\n(Z)&= z\n(D)*= d\n(D)[= dj\n(B)= b\n(M)= m\n(P)= p\n";

void Check(bool ok) {
  if (!ok) std::abort();
}

void Translate(const std::string& text) {
  const std::string out = spc::TranslateToPhonetic(text);
  const std::string s = spc::NormalizeText(text);
  Check(out.size() <= (s.size() + 1) * (spc::kMaxWordLength * (spc::kMaxRuleOutput + 1) + 2));
  Check(out.empty() || (out.front() == '[' && out.back() == ']'));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool loaded = false;
  if (!loaded) {
    spc::InitTranslator();
    spc::LoadRulesText(kRules);
    loaded = true;
  }
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  spc::LoadExceptionsText(bytes);
  const auto& table = spc::TranslatorState().exceptions;
  Check(table.size() <= spc::kMaxExceptions);
  for (size_t i = 1; i < table.size(); ++i) Check(!(table[i].first < table[i - 1].first));

  Translate("casa casas falam ruim hexagramas D'\xC1vila ca\xE7""a y. cpf");
  Translate(bytes.substr(0, 600));
  for (size_t i = 0; i < table.size() && i < 64; ++i) {
    Translate(table[i].first);
    Translate(table[i].first + "s");
    Translate(table[i].first + "ms");
  }
  return 0;
}
