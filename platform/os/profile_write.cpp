// Writing profile (INI) files (see profile_write.h).
#include "platform/os/profile_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/core/platform.h"
#include "platform/core/utf8.h"
#include "platform/os/os_parts.h"
#include "platform/os/system.h"

namespace plat {

using namespace os;

namespace {

// The most of a profile file that is rewritten: anything larger is not a configuration file.
constexpr size_t kMaxProfileFile = 4 * 1024 * 1024;

struct Line {
  std::string text;  // without its end
  std::string end;   // "\r\n", "\n", "\r" or "" (the last line of a file without a final end)
};

std::vector<Line> SplitLines(std::string_view text) {
  std::vector<Line> lines;
  size_t i = 0;
  while (i < text.size()) {
    size_t j = text.find_first_of("\r\n", i);
    if (j == std::string_view::npos) {
      lines.push_back({std::string(text.substr(i)), ""});
      break;
    }
    size_t endLength = (text[j] == '\r' && j + 1 < text.size() && text[j + 1] == '\n') ? 2 : 1;
    lines.push_back({std::string(text.substr(i, j - i)), std::string(text.substr(j, endLength))});
    i = j + endLength;
  }
  return lines;
}

class Editor {
 public:
  Editor(std::string_view text) {
    if (text.substr(0, 3) == "\xEF\xBB\xBF") {
      bom_ = "\xEF\xBB\xBF";
      text.remove_prefix(3);
    }
    utf8_ = IsValidUtf8(text);
    lines_ = SplitLines(text);
    newline_ = lines_.empty() || lines_[0].end.empty() ? "\n" : lines_[0].end;
  }

  void Apply(const ProfileChange& c) {
    int section = FindSection(c.section);
    if (section < 0) {
      if (c.remove) return;
      AppendSection(c);
      return;
    }
    int end = SectionEnd(section);
    for (int i = section + 1; i < end; ++i) {
      size_t eq;
      if (!IsKeyLine(i, c.key, eq)) continue;
      if (c.remove) {
        lines_.erase(lines_.begin() + i);
      } else {
        lines_[i].text = lines_[i].text.substr(0, eq + 1) + Out(c.value);
      }
      return;
    }
    if (c.remove) return;
    // After the comment that shows the key, else after the last line of the section that holds
    // something.
    // (the last such comment: a description of the key may come before its default)
    int after = -1;
    for (int i = section + 1; i < end; ++i) {
      if (IsCommentedKey(i, c.key)) after = i;
    }
    if (after < 0) {
      after = section;
      for (int i = section + 1; i < end; ++i) {
        if (!Trim(In(lines_[i].text)).empty()) after = i;
      }
    }
    Insert(after + 1, Out(c.key + "=" + c.value));
  }

  std::string Text() const {
    std::string out = bom_;
    for (const Line& l : lines_) out += l.text + l.end;
    return out;
  }

 private:
  // A line's text as the program reads it (Windows-1252), and a value as the file holds it.
  std::string In(const std::string& s) const { return utf8_ ? Utf8ToCp1252(s) : s; }
  std::string Out(const std::string& s) const { return utf8_ ? Cp1252ToUtf8(s) : s; }

  bool SectionName(int i, std::string& name) const {
    std::string t(Trim(In(lines_[i].text)));
    if (t.empty() || t[0] != '[') return false;
    std::string_view inner = std::string_view(t).substr(1);
    size_t close = inner.find(']');
    if (close != std::string_view::npos) inner = inner.substr(0, close);
    name = std::string(Trim(inner));
    return true;
  }
  int FindSection(const std::string& section) const {
    std::string name;
    for (int i = 0; i < static_cast<int>(lines_.size()); ++i) {
      if (SectionName(i, name) && EqualNoCase1252(name, section)) return i;
    }
    return -1;
  }
  int SectionEnd(int section) const {
    std::string name;
    int i = section + 1;
    while (i < static_cast<int>(lines_.size()) && !SectionName(i, name)) ++i;
    return i;
  }
  // A "key=value" line of that key; eq is where its "=" stands in the line as the file holds it.
  bool IsKeyLine(int i, const std::string& key, size_t& eq) const {
    const std::string& raw = lines_[i].text;
    std::string t(Trim(In(raw)));
    if (t.empty() || t[0] == ';') return false;
    size_t e = t.find('=');
    if (e == std::string::npos || !EqualNoCase1252(Trim(std::string_view(t).substr(0, e)), key))
      return false;
    eq = raw.find('=');
    return eq != std::string::npos;
  }
  bool IsCommentedKey(int i, const std::string& key) const {
    std::string t(Trim(In(lines_[i].text)));
    if (t.empty() || t[0] != ';') return false;
    std::string_view rest = Trim(std::string_view(t).substr(1));
    size_t e = rest.find('=');
    return e != std::string_view::npos && EqualNoCase1252(Trim(rest.substr(0, e)), key);
  }
  void Insert(int at, const std::string& text) {
    if (at > 0 && lines_[at - 1].end.empty()) lines_[at - 1].end = newline_;
    lines_.insert(lines_.begin() + at, Line{text, newline_});
  }
  void AppendSection(const ProfileChange& c) {
    int n = static_cast<int>(lines_.size());
    if (n > 0 && !Trim(In(lines_[n - 1].text)).empty()) Insert(n++, "");
    Insert(n++, Out("[" + c.section + "]"));
    Insert(n, Out(c.key + "=" + c.value));
  }

  std::string bom_;
  bool utf8_ = false;
  std::vector<Line> lines_;
  std::string newline_;
};

std::string Reason(int error) {
  switch (error) {
    case EACCES:
    case EPERM: return "permiss\xE3o negada";
    case ENOSPC:
    case EDQUOT: return "o disco est\xE1 cheio";
    case EROFS: return "o disco s\xF3 pode ser lido";
    case ENOENT: return "a pasta n\xE3o existe";
    case ENOTDIR: return "o caminho passa por algo que n\xE3o \xE9 pasta";
    case EIO: return "erro de leitura ou grava\xE7\xE3o no disco";
    default: return "erro " + std::to_string(error);
  }
}

std::string Failed(const std::string& linuxPath, const std::string& reason) {
  return "N\xE3o foi poss\xEDvel gravar " + ProgramPath(linuxPath) + ": " + reason;
}

// Makes the folder and any folder above it that is missing (readable by others, as a
// configuration folder usually is).
bool MakeFolders(const std::string& folder) {
  if (folder.empty() || IsFolder(folder)) return true;
  std::string parent = ParentFolder(folder);
  if (parent != folder && !MakeFolders(parent)) return false;
  return mkdir(folder.c_str(), 0755) == 0 || errno == EEXIST;
}

// What stands at the name: 1 a regular file (its mode in mode), 0 nothing, -1 anything else
// or a failure (error set).
int Existing(const std::string& linuxPath, mode_t& mode, std::string& error) {
  struct stat st;
  if (lstat(linuxPath.c_str(), &st) != 0) {
    if (errno == ENOENT) return 0;
    error = Failed(linuxPath, Reason(errno));
    return -1;
  }
  if (!S_ISREG(st.st_mode)) {
    error = Failed(linuxPath, S_ISLNK(st.st_mode) ? "\xE9 um link simb\xF3lico"
                                                  : "n\xE3o \xE9 um arquivo comum");
    return -1;
  }
  mode = st.st_mode & 07777;
  return 1;
}

// Writes the bytes to a new file beside the target and renames it over the target.
bool WriteBeside(const std::string& linuxPath, const std::string& bytes, bool keepMode,
                 mode_t mode, std::string& error) {
  std::string folder = ParentFolder(linuxPath);
  if (!MakeFolders(folder)) {
    error = Failed(linuxPath, Reason(errno));
    return false;
  }
  std::string name = linuxPath.substr(linuxPath.rfind('/') + 1);
  std::string temp = JoinPath(folder, "." + name + ".XXXXXX");
  int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) {
    error = Failed(linuxPath, Reason(errno));
    return false;
  }
  if (!keepMode) {
    mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  bool ok = fchmod(fd, mode) == 0;
  size_t done = 0;
  while (ok && done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) ok = false;
    else done += static_cast<size_t>(n);
  }
  ok = ok && fsync(fd) == 0;
  int saved = errno;
  if (close(fd) != 0 && ok) {
    ok = false;
    saved = errno;
  }
  if (ok && rename(temp.c_str(), linuxPath.c_str()) != 0) {
    ok = false;
    saved = errno;
  }
  if (!ok) {
    unlink(temp.c_str());
    error = Failed(linuxPath, Reason(saved));
  }
  NoteFileWritten(linuxPath);
  return ok;
}

}  // namespace

std::string EditProfileText(std::string_view text, const std::vector<ProfileChange>& changes) {
  Editor editor(text);
  for (const ProfileChange& c : changes) editor.Apply(c);
  return editor.Text();
}

bool WriteProfileFile(const std::string& linuxPath, const std::string& startFrom,
                      const std::vector<ProfileChange>& changes, std::string& error) {
  mode_t mode = 0;
  int found = Existing(linuxPath, mode, error);
  if (found < 0) return false;
  std::string text;
  if (found == 1) {
    if (!ReadFileLimited(linuxPath, kMaxProfileFile + 1, text)) {
      error = "N\xE3o foi poss\xEDvel ler " + ProgramPath(linuxPath) + ": " + Reason(errno);
      return false;
    }
    if (text.size() > kMaxProfileFile) {
      error = "O arquivo " + ProgramPath(linuxPath) + " \xE9 grande demais";
      return false;
    }
  } else if (!startFrom.empty()) {
    ReadFileLimited(startFrom, kMaxProfileFile, text);  // none: an empty file
  }
  return WriteBeside(linuxPath, EditProfileText(text, changes), found == 1, mode, error);
}

bool ReplaceFileWithCopy(const std::string& linuxPath, const std::string& from,
                         std::string& error) {
  mode_t mode = 0;
  int found = Existing(linuxPath, mode, error);
  if (found < 0) return false;
  std::string bytes;
  if (!ReadFileLimited(from, kMaxProfileFile, bytes)) {
    error = "N\xE3o foi poss\xEDvel ler " + ProgramPath(from);
    return false;
  }
  return WriteBeside(linuxPath, bytes, found == 1, mode, error);
}

}  // namespace plat
