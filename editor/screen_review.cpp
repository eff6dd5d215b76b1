// The screen review (see screen_review.h).
#include "editor/screen_review.h"

#include <algorithm>
#include <vector>

#include "console/console.h"
#include "console/key_codes.h"
#include "editor/line_editor.h"
#include "speech/prompts.h"
#include "speech/speak_text.h"

namespace ed {

namespace {

// The one state the whole review shares: each key's action moves row and column here and speaks,
// and ReviewScreen then puts the console cursor at the same place. Reading also walks this cursor,
// so ReadRange has to save it when the reading should not move it. Column may be kColumns + 1, the
// place just after a full row. The search text outlives a review, so a search can be repeated in
// the next one.
ReviewSetup review;

constexpr int kRows = con::kRows;
constexpr int kColumns = con::kColumns;
constexpr size_t kLongestRun = 3;  // equal signs read of a longer run


// The cell's character, or a blank outside the screen.
uint8_t ScreenChar(int row, int column) {
  // The cursor may stand at kColumns + 1, so callers can ask for the cell under it without a check
  // of their own.
  if (row < 1 || row > kRows || column < 1 || column > kColumns) return ' ';
  return con::CharAt(column, row);
}

// The cell's attribute, or 0 outside the screen.
uint8_t ScreenAttr(int row, int column) {
  if (row < 1 || row > kRows || column < 1 || column > kColumns) return 0;
  return con::AttrAt(column, row);
}

// Cells outside the screen count as blank too, so a loop that skips blanks needs its own column
// limit or it would not end.
bool IsBlank(int row, int column) { return ScreenChar(row, column) == ' '; }

bool IsLetter(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool IsWordChar(uint8_t c) {
  if (IsLetter(c) || (c >= '0' && c <= '9')) return true;
  switch (c) {
    // À Á Â Ã Ç É Ê Í Ñ Ó Ô Õ Ú and à á â ã ç é ê í ñ ó ô õ ú
    case 0xC0: case 0xC1: case 0xC2: case 0xC3: case 0xC7: case 0xC9: case 0xCA: case 0xCD:
    case 0xD1: case 0xD3: case 0xD4: case 0xD5: case 0xDA:
    case 0xE0: case 0xE1: case 0xE2: case 0xE3: case 0xE7: case 0xE9: case 0xEA: case 0xED:
    case 0xF1: case 0xF3: case 0xF4: case 0xF5: case 0xFA:
      return true;
    default:
      return false;
  }
}

// The range starts at B, which leaves out A; Y counts as a consonant. Digits, signs and accented
// letters do not, so one of them in a word keeps it from being spelled.
bool IsConsonant(uint8_t c) {
  if (c >= 'a' && c <= 'z') c = static_cast<uint8_t>(c - 32);
  return c >= 'B' && c <= 'Z' && c != 'E' && c != 'I' && c != 'O' && c != 'U';
}

bool IsSeparator(uint8_t c) {
  return c == '!' || c == ':' || c == '?' || c == '|' || (c >= 176 && c <= 223);
}

// The string has exactly kColumns characters, blanks included, so index i is column i + 1.
// SearchAgain and RowEnd count on this.
std::string RowText(int row) {
  std::string s;
  for (int c = 1; c <= kColumns; ++c) s += static_cast<char>(ScreenChar(row, c));
  return s;
}

void ErrorSignal() {
  spc::PlayBeep();
  spc::PlayClick();
  spc::PlayBeep();
}

// The magnified line: the row without its leading blanks, the cursor placed in it.
void ShowRow() {
  std::string line = RowText(review.row);
  size_t lead = line.find_first_not_of(' ');
  // A blank row gives an empty line; substr would throw if npos were passed on to it.
  if (lead == std::string::npos) lead = line.size();
  int leading = static_cast<int>(lead);
  // With 4 leading blanks, column 7 becomes position 3; a cursor within the leading blanks is
  // shown at position 1.
  DrawMagnifiedLine(line.substr(lead), review.column > leading ? review.column - leading : 1);
}

// The field around the cursor: [start, end]. A cursor on a separator has an empty field, given
// as start = column + 1 and end = column - 1, so that every range over it is empty.
void Field(int& start, int& end) {
  const int row = review.row, column = review.column;
  if (IsSeparator(ScreenChar(row, column))) {
    // For a separator at column 10 this gives 11 and 9: the field up to the cursor is then 11 to
    // 10, from the cursor 10 to 9, and whole 11 to 9. ReadRange answers each with a beep.
    start = column + 1;
    end = column - 1;
    return;
  }
  // A field is the stretch of cells on this row with the cursor cell's attribute and no separator,
  // so a change of colour ends it as well.
  uint8_t attr = ScreenAttr(row, column);
  auto inField = [&](int c) {
    return ScreenAttr(row, c) == attr && !IsSeparator(ScreenChar(row, c));
  };
  start = column;
  while (start > 1 && inField(start - 1)) --start;
  end = column;
  while (end < kColumns && inField(end + 1)) ++end;
}

void ReadLine() { ReadRange(review.row, 1, review.row, true, kColumns); }

// Words here are divided by blanks alone, so punctuation stays part of its word, unlike in
// ReadWordAt. With no further word on the row the cursor goes past the last column.
void NextWord() {
  int c = review.column;
  while (c <= kColumns && !IsBlank(review.row, c)) ++c;
  while (c <= kColumns && IsBlank(review.row, c)) ++c;
  if (c <= kColumns) {
    review.column = c;
    spc::PlayClick();
  } else {
    spc::PlayBeep();
    review.column = kColumns + 1;
  }
}

void PreviousWord() {
  // Starting one cell to the left makes a cursor on the first letter of a word go to the word
  // before, and a cursor further inside go to the start of its own word.
  int c = review.column - 1;
  while (c >= 1 && IsBlank(review.row, c)) --c;
  if (c < 1) {
    spc::PlayBeep();
    review.column = 1;
    return;
  }
  while (c >= 1 && !IsBlank(review.row, c)) --c;
  // The loop stopped on the blank before the word, or at 0. For a word in columns 5 to 8 and the
  // cursor at 7, c ends at 4 and the cursor goes to 5.
  review.column = c + 1;
  if (review.column == 1) {
    spc::PlayBeep();
  } else {
    spc::PlayClick();
  }
}

void GoToLetter(bool first) {
  for (int i = 0; i < kRows * kColumns; ++i) {
    // k numbers the cells row by row from 0, so k = kColumns is row 2, column 1. The search for
    // the last letter runs through the same numbers backwards.
    int k = first ? i : kRows * kColumns - 1 - i;
    int row = k / kColumns + 1, column = k % kColumns + 1;
    if (IsLetter(ScreenChar(row, column))) {
      review.row = row;
      review.column = column;
      ReadLine();
      return;
    }
  }
  spc::PlayBeep();  // no letter on the screen
}

// Looks for the exact text, capitals included, within single rows from the cursor down, without
// going round to the top. Two beeps tell that nothing was found or that there is no text to find.
void SearchAgain() {
  const std::string& text = review.searchText;
  if (!text.empty()) {
    for (int row = review.row; row <= kRows; ++row) {
      // On the cursor's row the search starts after the cursor.
      size_t from = row == review.row ? static_cast<size_t>(std::max(review.column, 0)) : 0;
      // The cursor's column, used as a 0-based index, is already the cell after it: from column 5
      // the search starts at index 5, column 6. A start past the end of the row simply finds
      // nothing.
      size_t at = RowText(row).find(text, from);
      if (at != std::string::npos) {
        review.row = row;
        review.column = static_cast<int>(at) + 1;
        spc::PlayClick();
        return;
      }
    }
  }
  spc::PlayBeep();
  spc::PlayBeep();
}

void Search() {
  spc::SpeakText("Qual texto");
  review.searchText.clear();
  for (;;) {
    uint8_t code = con::ReadKey();
    if (code == keys::Enter) break;
    // Esc leaves the cursor in place but keeps what was typed so far, so Ctrl+F5 searches for
    // that; the earlier text is gone already.
    if (code == keys::Esc) return;
    if (code == keys::Backspace) {
      if (!review.searchText.empty()) {
        uint8_t removed = static_cast<uint8_t>(review.searchText.back());
        review.searchText.pop_back();
        spc::PlayPrompt("_DEL");
        spc::SpeakChar(removed);
      }
      continue;
    }
    review.searchText += static_cast<char>(code);
    spc::SpeakChar(code);
  }
  SearchAgain();
}

// Takes exactly four digits, with no Enter. The cursor changes only after the fourth, so a wrong
// key on the way leaves it where it was.
void GoToLineAndColumn() {
  spc::SpeakText("Entre linha e coluna");
  int digits[4];
  for (int& d : digits) {
    uint8_t code = con::ReadKey();
    if (code < '0' || code > '9') {
      if (code == 0) con::ReadKey();  // the rest of an extended key
      spc::PlayBeep();
      spc::PlayBeep();
      return;
    }
    spc::SpeakChar(code);
    d = code - '0';
  }
  // 0, 5, 1, 2 goes to row 5, column 12. Values off the screen, such as row 00, are left for
  // KeepInBounds to correct.
  review.row = digits[0] * 10 + digits[1];
  review.column = digits[2] * 10 + digits[3];
}

void TwoLetterCommand(uint8_t firstKey) {
  // HandleKey passes letters only, so the test for a small letter needs no upper limit; the second
  // key can be anything and needs both.
  char first = static_cast<char>(firstKey >= 'a' ? firstKey - 32 : firstKey);
  if (first == 'L') first = 'T';
  if (first != 'I' && first != 'T' && first != 'F') {
    ErrorSignal();
    return;
  }
  uint8_t secondKey = con::ReadKey();
  if (secondKey == 0) {
    // The rest of an extended key must be taken here, or it would be read as the next command.
    con::ReadKey();
    ErrorSignal();
    return;
  }
  char second =
      static_cast<char>(secondKey >= 'a' && secondKey <= 'z' ? secondKey - 32 : secondKey);
  const int row = review.row, column = review.column;
  int fieldStart = 0, fieldEnd = 0;
  Field(fieldStart, fieldEnd);
  switch (first * 256 + second) {
    case 'I' * 256 + 'T': ReadRange(1, 1, row, false, column - 1); break;
    case 'I' * 256 + 'L': ReadRange(row, 1, row, true, column - 1); break;
    case 'I' * 256 + 'C': ReadRange(row, fieldStart, row, true, column); break;
    case 'T' * 256 + 'T': ReadRange(1, 1, kRows, false, kColumns); break;
    case 'T' * 256 + 'L': ReadRange(row, 1, row, true, kColumns); break;
    case 'T' * 256 + 'C': ReadRange(row, fieldStart, row, true, fieldEnd); break;
    case 'F' * 256 + 'T': ReadRange(row, column, kRows, false, kColumns); break;
    case 'F' * 256 + 'L': ReadRange(row, column, row, true, kColumns); break;
    case 'F' * 256 + 'C': ReadRange(row, column, row, true, fieldEnd); break;
    default: ErrorSignal(); break;
  }
}

void CopyScreen() {
  std::string all;
  // Rows keep their trailing blanks, so columns still line up in the pasted text.
  for (int row = 1; row <= kRows; ++row) all += RowText(row) + "\r\n";
  con::CopyToClipboard(all.c_str());
}

void NextRowQuietly() {
  // From the last row this goes one row too far, and KeepInBounds brings it back with a beep.
  review.row += 1;
  review.column = 1;
  spc::PlayClick();
}

void NextField() {
  int start = 0, end = 0;
  Field(start, end);
  // Steps over the separator after the field: a field ending at column 9 with a separator at 10
  // gives 11. Standing on that separator also gives 11, as Field then returns 9 as the end.
  review.column = end + 2;
  if (review.column <= kColumns) {
    spc::PlayClick();
  } else {
    review.column = kColumns + 1;
  }
}

void CharacterLeft() {
  if (review.column == 1) {
    spc::PlayBeep();
  } else {
    spc::SpeakChar(ScreenChar(review.row, review.column - 1));
    review.column -= 1;
  }
}

void CharacterRight() {
  if (review.column > kColumns + 1) {
    spc::PlayBeep();
  } else {
    spc::SpeakChar(ScreenChar(review.row, review.column));
    review.column += 1;
  }
}

void SpeakPosition() {
  spc::SpeakText(std::to_string(review.row) + " " + std::to_string(review.column));
}

void RowStart() { review.column = 1; }

void RowEnd() {
  std::string line = RowText(review.row);
  size_t last = line.find_last_not_of(' ');
  // One column after the last character: text in columns 1 to 3 has last = 2, which gives column
  // 4.
  review.column = last == std::string::npos ? 1 : static_cast<int>(last) + 2;
}

void RowUp() {
  review.row -= 1;
  review.column = 1;
  if (review.row < 1) {
    spc::PlayBeep();
    // Corrected here, so KeepInBounds adds no second beep; the row is not read again.
    review.row = 1;
  } else {
    ReadLine();
  }
}

void RowDown() {
  review.row += 1;
  review.column = 1;
  spc::PlayClick();
  if (review.row > kRows) {
    spc::PlayBeep();
    review.row = kRows;
  } else {
    ReadLine();
  }
}

void FirstRow() {
  review.row = 1;
  review.column = 1;
  ReadLine();
}

void LastRow() {
  review.row = kRows;
  review.column = 1;
  ReadLine();
}

void FirstLetter() { GoToLetter(true); }
void LastLetter() { GoToLetter(false); }

void WordHere() {
  if (!(spc::SpeechState().serverActive && con::KeyPressed())) ReadWordAt();
  if (review.column > kColumns - 1) {
    spc::PlayClick();
    review.column = kColumns + 1;
  }
}

void FieldHere() {
  int start = 0, end = 0;
  Field(start, end);
  ReadRange(review.row, start, review.row, true, end);
}

struct ReviewKeyAction {
  ReviewKey key;
  void (*action)();  // null: Esc, which ends the review
};

const std::vector<ReviewKeyAction>& ReviewKeyActions() {
  // HandleKey and ReviewKeys both use this table, so a key added here is acted on and listed at
  // once.
  static const std::vector<ReviewKeyAction> table = {
      {{false, keys::Esc, "Esc"}, nullptr},
      {{false, keys::Enter, "Enter"}, NextRowQuietly},
      {{false, ' ', "Space"}, ReadLine},
      {{false, keys::Tab, "Tab"}, NextField},
      {{false, keys::Backspace, "Backspace"}, CharacterLeft},
      {{false, keys::CtrlK, "Ctrl+K"}, SpeakPosition},
      {{false, keys::CtrlL, "Ctrl+L"}, SpeakPosition},
      {{false, keys::CtrlC, "Ctrl+C"}, CopyScreen},
      {{true, keys::Left, "Left"}, CharacterLeft},
      {{true, keys::Right, "Right"}, CharacterRight},
      {{true, keys::Home, "Home"}, RowStart},
      {{true, keys::End, "End"}, RowEnd},
      {{true, keys::Up, "Up"}, RowUp},
      {{true, keys::Down, "Down"}, RowDown},
      {{true, keys::PageUp, "PgUp"}, FirstRow},
      {{true, keys::PageDown, "PgDn"}, LastRow},
      {{true, keys::CtrlPageUp, "Ctrl+PgUp"}, FirstLetter},
      {{true, keys::CtrlPageDown, "Ctrl+PgDn"}, LastLetter},
      {{true, keys::CtrlLeft, "Ctrl+Left"}, PreviousWord},
      {{true, keys::CtrlRight, "Ctrl+Right"}, NextWord},
      {{true, keys::F1, "F1"}, WordHere},
      {{true, keys::CtrlF1, "Ctrl+F1"}, FieldHere},
      {{true, keys::F5, "F5"}, Search},
      {{true, keys::CtrlF5, "Ctrl+F5"}, SearchAgain},
      {{true, keys::F6, "F6"}, GoToLineAndColumn},
  };
  return table;
}

// Handles a key; true for Esc. A letter of no command starts a two-letter range; any other key
// of no command gives the error signal.
bool HandleKey(bool extended, uint8_t code) {
  for (const ReviewKeyAction& k : ReviewKeyActions()) {
    // The flag must match as well as the code: 72 is Up as an extended key but a typed H
    // otherwise, which goes on to TwoLetterCommand.
    if (k.key.extended != extended || k.key.code != code) continue;
    if (k.action == nullptr) return true;
    k.action();
    return false;
  }
  if (!extended && IsLetter(code)) {
    TwoLetterCommand(code);
  } else {
    ErrorSignal();
  }
  return false;
}

// A cursor outside the screen is put back at its edge, with a beep for each correction (the beep
// also discards the keys typed ahead).
void KeepInBounds() {
  if (review.column < 1) {
    review.column = 1;
    spc::PlayBeep();
  } else if (review.column > kColumns + 1) {
    // Past kColumns + 1 the cursor goes back onto the last column, not to the place after it.
    review.column = kColumns;
    spc::PlayBeep();
  }
  if (review.row < 1) {
    review.row = 1;
    spc::PlayBeep();
  } else if (review.row > kRows) {
    review.row = kRows;
    spc::PlayBeep();
  }
}

}  // namespace

ReviewSetup& ReviewSetupState() { return review; }

void InitScreenReview() { review = ReviewSetup{}; }

std::vector<ReviewKey> ReviewKeys() {
  std::vector<ReviewKey> keys;
  for (const ReviewKeyAction& k : ReviewKeyActions()) keys.push_back(k.key);
  return keys;
}

bool ReadWordAt() {
  const int row = review.row;
  // A reference to the shared cursor: reading a word moves the review on, so repeated calls read
  // word after word.
  int& column = review.column;
  while (column < kColumns && IsBlank(row, column)) ++column;
  // No word starts in the last column; the cursor is left there, and callers must be ready for a
  // call that reads nothing.
  if (column >= kColumns) return false;
  // The first character is taken whatever it is, while the rest must be letters or digits. "casa,"
  // is therefore read as "casa" and, on the next call, the comma.
  std::string word(1, static_cast<char>(ScreenChar(row, column)));
  con::GotoXY(column, row);
  ++column;
  while (column <= kColumns && IsWordChar(ScreenChar(row, column))) {
    word += static_cast<char>(ScreenChar(row, column));
    con::GotoXY(column, row);
    ++column;
  }
  if (word.size() == 1) {
    // A run of one sign: at most three of it are read, and a longer run ends with a click.
    const char sign = word[0];
    // Ten equal signs are spoken as three with a click after them, and the cursor passes all ten;
    // three are spoken without the click. A lone letter comes through here too, as a run of 1.
    size_t run = 1;
    while (column <= kColumns && ScreenChar(row, column) == static_cast<uint8_t>(sign)) {
      if (word.size() < kLongestRun) word += sign;
      ++run;
      con::GotoXY(column, row);
      ++column;
    }
    spc::SpeakText(word);
    if (run > kLongestRun) spc::PlayClick();
  } else if (std::all_of(word.begin(), word.end(),
                         [](char c) { return IsConsonant(static_cast<uint8_t>(c)); })) {
    // A word of consonants alone, such as "PDF", can't be pronounced, so it is spelled.
    spc::SpellText(word);
  } else {
    spc::SpeakText(word);
  }
  return true;
}

void ReadRange(int fromRow, int fromColumn, int toRow, bool restore, int toColumn) {
  if (fromRow == toRow && toColumn < fromColumn) {
    spc::PlayBeep();
    return;
  }
  const int savedRow = review.row, savedColumn = review.column;
  review.column = fromColumn;
  fromRow = std::max(fromRow, 1);
  toRow = std::min(toRow, kRows);
  for (int r = fromRow; r <= toRow; ++r) {
    review.row = r;
    const int last = r == toRow ? toColumn : kColumns;
    ShowRow();
    if (spc::SpeechState().serverActive) {
      std::string piece;
      for (int c = std::max(review.column, 1); c <= std::min(last, kColumns); ++c) {
        piece += static_cast<char>(ScreenChar(r, c));
      }
      if (!piece.empty()) spc::SpeakText(piece);
    } else {
      while (review.column <= last && !con::KeyPressed()) {
        // Only words that start within the range are read.
        while (review.column <= last && IsBlank(r, review.column)) ++review.column;
        if (review.column > last) break;
        int before = review.column;
        ReadWordAt();
        // A sign in the last column starts no word: the row is done.
        if (review.column == before) break;
      }
    }
    if (con::KeyPressed()) break;
    review.column = 1;
    spc::PlayClick();
  }
  spc::IsSpeaking();
  if (toColumn >= kColumns) review.column = kColumns + 1;
  if (restore) {
    review.row = savedRow;
    review.column = savedColumn;
  }
}

void ReviewScreen() {
  spc::PlayBeep();
  review.row = con::WhereY();
  review.column = con::WhereX();
  const int savedRow = review.row, savedColumn = review.column;
  for (;;) {
    // Needed on each round, since reading words moves the console cursor and the actions change
    // only the review's own.
    con::GotoXY(review.column, review.row);
    ShowRow();
    uint8_t code = con::ReadKey();
    bool extended = code == keys::Extended;
    if (extended) code = con::ReadKey();
    if (HandleKey(extended, code)) break;
    KeepInBounds();
  }
  spc::PlayBeep();
  spc::PlayBeep();
  con::InvalidateConsole();
  con::GotoXY(savedColumn, savedRow);
}

}  // namespace ed
