#include "app/tables.h"

#include <cstring>

namespace app {

// The order is shared with kTrigramNames and with both the rows and the columns of kHexagramTable,
// so moving an entry here means moving it in all of them.
const char* const kTrigramPatterns[8] = {"CCC", "QQQ", "CQQ", "QCQ", "QQC", "QCC", "CQC", "CCQ"};

const char* const kTrigramNames[8] = {
    "(CH'IEN, O CRIATIVO,  CEU)",
    "(K'UN,   O RECEPTIVO, TERRA)",
    "(CHEN,    O INCITAR,   TROV\xC3O)",
    "(K'AN,   O ABISMAL,   AGUA)",
    "(KEN,     A QUIETUDE,  MONTANHA)",
    "(SUN,     A SUAVIDADE, VENTO ou MADEIRA)",
    "(LI,      O ADERIR,    FOGO)",
    "(TUI,     A ALEGRIA,   LAGO)",
};

// The index is lower * 8 + upper. Lower 0 (CCC) with upper 1 (QQQ) is entry 1, hexagram 11; the
// reverse is entry 8, hexagram 12. Each number from 1 to 64 stands here once, which lets
// HexagramLineIsWhole stop at the first match.
const uint8_t kHexagramTable[64] = {
    1,  11, 34, 5,  26, 9,  14, 43,  //
    12, 2,  16, 8,  23, 20, 35, 45,  //
    25, 24, 51, 3,  27, 42, 21, 17,  //
    6,  7,  40, 29, 4,  59, 64, 47,  //
    33, 15, 62, 39, 52, 53, 56, 31,  //
    44, 46, 32, 48, 18, 57, 50, 28,  //
    13, 36, 55, 63, 22, 37, 30, 49,  //
    10, 19, 54, 60, 41, 61, 38, 58,
};

// The empty first entry lets a hexagram number be used as the index without subtracting 1.
const char* const kHexagramNames[65] = {
    "",
    "CH'IEN / O CRIATIVO",
    "K'UN / O RECEPTIVO",
    "CHUN / DIFICULDADE INICIAL",
    "MENG / A INSENSATEZ JUVENIL",
    "HSU /A ESPERA (NUTRICAO)",
    "SUNG / CONFLITO",
    "SHIH / O EX\xC9""RCITO",
    "PI / MANTER-SE UNIDO (SOLIDARIEDADE)",
    "HSIAO CH'U / O PODER DE DOMAR DO PEQUENO",
    "LU / A CONDUTA (TRILHAR)",
    "T'AI /PAZ",
    "PI / ESTAGNA\xC7""\xC3""O",
    "TUNG JEN / COMUNIDADE COM OS HOMENS",
    "TA YU / GRANDES POSSES",
    "CH'IEN / MOD\xC9""STIA",
    "YU / ENTUSIASMO",
    "SUI / SEGUIR",
    "KU / TRABALHO SOBRE O QUE SE DETERIOROU",
    "LIN / APROXIMA\xC7""\xC3""O",
    "KUAN / CONTEMPLA\xC7""\xC3""O (A VISTA)",
    "SHIH HO / MORDER",
    "PI / GRACIOSIDADE (BELEZA)",
    "PO / DESINTEGRA\xC7""\xC3""O",
    "FU / RETORNO (O PONTO DE TRANSI\xC7""\xC3""O)",
    "WU WANG / INOC\xCA""NCIA (O INESPERADO)",
    "TA CH'U / O PODER DE DOMAR DO GRANDE",
    "I / AS BORDAS DA BOCA (PROVER ALIMENTO)",
    "TA KUO / PREPONDER\xC2""NCIA DO GRANDE",
    "K'AN / O ABISMAL (AGUA)",
    "LI / ADERIR (FOGO)",
    "HSIEN /A INFLU\xCA""NCIA (CORTEJAR)",
    "HENG / DURA\xC7""\xC3""O",
    "TUN / A RETIRADA",
    "TA CHUANG /O PODER DO GRANDE",
    "CHIN /PROGRESSO",
    "MING I / OBSCURECIMENTO DA LUZ",
    "CHIA JEN / A FAM\xCD""LIA",
    "K'UEI / OPOSI\xC7""\xC3""O",
    "CHIEN / OBSTRU\xC7""\xC3""O",
    "HSIEH / LIBERA\xC7""\xC3""O",
    "SUN / DIMINUI\xC7""\xC3""O",
    "I / AUMENTO",
    "KUAI/ IRROMPER (A DETERMINA\xC7""\xC3""O)",
    "KOU / VIR AO ENCONTRO",
    "TS'UI / REUNI\xC3""O",
    "SHENG / ASCENS\xC3""O",
    "K'UN / OPRESS\xC3""O (A EXAUST\xC3""O)",
    "CHING / O PO\xC7""O",
    "KO / REVOLU\xC7""\xC3""O",
    "TING /O CALDEIR\xC3""O",
    "CHEN / O INCITAR (COMO\xC7""\xC3""O, TROV\xC3""O)",
    "KEN / A QUIETUDE (MONTANHA)",
    "CHIEN / DESENVOLVIMENTO (PROGRESSO GRADUAL)",
    "KUEI MEI / A JOVEM QUE SE CASA",
    "FENG / ABUNDANCIA (PLENITUDE)",
    "LU /O VIAJANTE",
    "SUN / A SUAVIDADE (O PENETRANTE, VENTO)",
    "TUI /ALEGRIA (LAGO)",
    "HUAN / DISPERSAO (DISSOLU\xC7""\xC3""O)",
    "CHIEH / LIMITA\xC7""\xC3""O",
    "CHUNG FU / VERDADE INTERIOR",
    "HSIAO KUO / A PREPONDER\xC2""NCIA DO PEQUENO",
    "CHI CHI / AP\xD3""S A CONCLUS\xC3""O",
    "WEI CHI / ANTES DA CONCLUS\xC3""O",
};

const char* const kPositionWords[7] = {"",       "primeira", "segunda", "terceira",
                                       "quarta", "quinta",   "sexta"};
// Runs parallel to kPositionWords: the same index gives the word and the prompt for one position.
const char* const kPositionPrompts[7] = {"",         "ICPRIMEI", "ICSEGUND", "ICTERCEI",
                                         "ICQUARTA", "ICQUINTA", "ICSEXTA"};

// The pattern must match in full and in capitals: "QCC" gives 5. A caller has to rule out -1
// before using the result as an index.
int FindTrigram(const char* pattern) {
  for (int i = 0; i < 8; ++i)
    if (std::strcmp(pattern, kTrigramPatterns[i]) == 0) return i;
  return -1;
}

// Position must be 1 to 6. A number not in the table gives false, the same answer as a broken
// line.
bool HexagramLineIsWhole(int number, int position) {
  for (int i = 0; i < 64; ++i) {
    if (kHexagramTable[i] != number) continue;
    // Positions 1 to 3 belong to the lower trigram (the table row), 4 to 6 to the upper (the
    // column). Hexagram 11 is entry 1, so position 5 takes trigram 1, "QQQ", at letter (5 - 1) % 3
    // = 1: Q, a broken line. Position 2 takes trigram 0, "CCC", and is whole.
    int trigram = position <= 3 ? i / 8 : i % 8;
    return kTrigramPatterns[trigram][(position - 1) % 3] == 'C';
  }
  return false;
}

}  // namespace app
