// The README's Layout against the source tree: every source file is named there once, and every
// file named there exists.
//
// How the Layout is read: each list item that starts with a folder (`console/`, `frontends/sdl/`)
// puts its own text and the items below it in that folder, inside the folder of the item above.
// A name in backquotes that ends in .cpp, .h, .sh, .cmake or .py is a file of the item's folder;
// `name.*` stands for every file of that name whatever its ending, and must match one at least.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path kSource = HEXAFALA_SOURCE_DIR;

// The folders that hold source files, and the endings that make one.
const char* const kSourceFolders[] = {"app",      "bench",  "cmake", "console", "editor", "engines",
                                      "platform", "scripts", "speech", "tests",  "tools"};

bool IsSourceName(const std::string& name) {
  static const std::regex ending(R"(.*\.(cpp|h|sh|cmake|py))");
  return std::regex_match(name, ending);
}

// Every source file of the tree, relative to the source folder. Test data and fuzz seeds are
// data, not sources.
std::set<std::string> SourceFiles() {
  std::set<std::string> files;
  for (const char* top : kSourceFolders) {
    if (!fs::is_directory(kSource / top)) continue;
    for (auto it = fs::recursive_directory_iterator(kSource / top);
         it != fs::recursive_directory_iterator(); ++it) {
      std::string name = it->path().filename().string();
      if (it->is_directory() && (name == "data" || name.rfind("seeds_", 0) == 0)) {
        it.disable_recursion_pending();
        continue;
      }
      if (it->is_regular_file() && IsSourceName(name))
        files.insert(fs::relative(it->path(), kSource).generic_string());
    }
  }
  return files;
}

struct Name {
  std::string path;  // relative to the source folder; a stem and "." when it ends in ".*"
  int line = 0;      // of the README
  bool anyEnding = false;
};

// The Layout's list items, from the line after the heading to the next heading.
std::vector<Name> NamesInLayout() {
  std::ifstream in(kSource / "README.md");
  std::string line;
  int number = 0;
  while (std::getline(in, line) && line != "## Layout") ++number;
  ++number;  // the heading
  static const std::regex item(R"(^( *)- (.*)$)");
  static const std::regex leadingFolder(R"(^`([A-Za-z0-9_.\-/]+/)`)");
  static const std::regex quoted("`([^`]*)`");
  std::vector<std::pair<size_t, std::string>> folders;  // indentation, folder of the item
  std::string folder;  // of the item being read
  std::vector<Name> names;
  while (std::getline(in, line)) {
    ++number;
    if (line.rfind("## ", 0) == 0) break;
    std::smatch m;
    std::string text = line;
    if (std::regex_match(line, m, item)) {
      size_t indent = m[1].length();
      text = m[2];
      while (!folders.empty() && folders.back().first >= indent) folders.pop_back();
      std::string parent = folders.empty() ? std::string() : folders.back().second;
      std::smatch f;
      folder = std::regex_search(text, f, leadingFolder) ? parent + f[1].str() : parent;
      folders.push_back({indent, folder});
    } else if (folders.empty()) {
      continue;  // the text before the list
    }
    for (auto it = std::sregex_iterator(text.begin(), text.end(), quoted);
         it != std::sregex_iterator(); ++it) {
      std::string q = (*it)[1];
      Name n;
      n.line = number;
      if (q.size() > 2 && q.compare(q.size() - 2, 2, ".*") == 0) {
        n.anyEnding = true;
        n.path = folder + q.substr(0, q.size() - 1);
      } else if (IsSourceName(q)) {
        n.path = folder + q;
      } else {
        continue;
      }
      names.push_back(n);
    }
  }
  return names;
}

TEST(ReadmeMap, NamesEverySourceFileOnceAndOnlyFilesThatExist) {
  const std::set<std::string> files = SourceFiles();
  ASSERT_GT(files.size(), 100u) << "the source tree was not found at " << kSource;
  const std::vector<Name> names = NamesInLayout();
  ASSERT_FALSE(names.empty()) << "no Layout section in the README";

  std::map<std::string, std::vector<int>> namedAt;  // file, README lines naming it
  for (const Name& n : names) {
    std::vector<std::string> matched;
    if (n.anyEnding) {
      for (const std::string& f : files)
        if (f.rfind(n.path, 0) == 0 && f.find('/', n.path.size()) == std::string::npos)
          matched.push_back(f);
    } else if (fs::is_regular_file(kSource / n.path)) {
      matched.push_back(fs::path(n.path).lexically_normal().generic_string());
    }
    EXPECT_FALSE(matched.empty()) << "README line " << n.line << " names "
                                  << n.path << (n.anyEnding ? "*" : "") << ", which is not there";
    for (const std::string& f : matched) namedAt[f].push_back(n.line);
  }
  for (const std::string& f : files) {
    auto it = namedAt.find(f);
    EXPECT_TRUE(it != namedAt.end()) << f << " is not named in the README's Layout";
    if (it != namedAt.end()) {
      EXPECT_EQ(it->second.size(), 1u)
          << f << " is named more than once in the Layout (line " << it->second.front() << " and "
          << it->second.back() << ")";
    }
  }
}

}  // namespace
