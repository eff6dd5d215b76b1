// The README's key tables of the line editor and the screen review against the keys the two
// actually act on, in both directions.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "editor/line_editor.h"
#include "editor/screen_review.h"

namespace {

struct ReadmeTable {
  std::set<std::string> keys;  // the key names of the first column
  std::string text;            // the whole table, for keys named in the second column
};

// The first table after the heading: its first column's names split at " / " and " or ".
ReadmeTable TableAfter(const std::string& heading) {
  ReadmeTable table;
  std::ifstream in(std::string(HEXAFALA_SOURCE_DIR) + "/README.md");
  std::string line;
  while (std::getline(in, line) && line != heading) {
  }
  bool inTable = false;
  while (std::getline(in, line)) {
    if (line.rfind("|", 0) != 0) {
      if (inTable) break;
      continue;
    }
    inTable = true;
    if (line.find("---") != std::string::npos || line.find("| key |") == 0) continue;
    table.text += line + "\n";
    std::string first = line.substr(2, line.find(" |", 2) - 2);
    for (std::string sep : {" / ", " or "}) {
      for (size_t p; (p = first.find(sep)) != std::string::npos;) first.replace(p, sep.size(), 1, '\n');
    }
    std::istringstream names(first);
    for (std::string name; std::getline(names, name);) table.keys.insert(name);
  }
  return table;
}

template <typename Key>
void ExpectSameKeys(const std::string& heading, const std::vector<Key>& keys,
                    const std::set<std::string>& notKeys) {
  ReadmeTable table = TableAfter(heading);
  ASSERT_FALSE(table.keys.empty()) << heading;
  std::set<std::string> names;
  for (const Key& k : keys) {
    names.insert(k.name);
    EXPECT_TRUE(table.keys.count(k.name) || table.text.find(k.name) != std::string::npos)
        << heading << ": the README does not name " << k.name;
  }
  for (const std::string& name : table.keys) {
    if (notKeys.count(name)) continue;
    EXPECT_TRUE(names.count(name)) << heading << ": the README names " << name
                                   << ", which has no command";
  }
}

TEST(KeyTables, TheReadmeNamesExactlyTheLineEditorsKeys) {
  ExpectSameKeys("### The line editor", ed::EditorKeys(), {});
}

TEST(KeyTables, TheReadmeNamesExactlyTheScreenReviewsKeys) {
  ExpectSameKeys("### The screen review", ed::ReviewKeys(), {"two letters"});
}

// A key listed twice would make its second command unreachable.
template <typename Key>
void ExpectEachKeyOnce(const std::vector<Key>& keys) {
  std::set<int> seen;
  for (const Key& k : keys) EXPECT_TRUE(seen.insert(k.extended * 256 + k.code).second) << k.name;
}

TEST(KeyTables, NoKeyHasTwoCommands) {
  ExpectEachKeyOnce(ed::EditorKeys());
  ExpectEachKeyOnce(ed::ReviewKeys());
}

}  // namespace
