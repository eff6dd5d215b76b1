// File access by program path (see MapPath in platform.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace plat {

class File {
 public:
  enum class Mode {
    Read,    // existing file, read only
    Write,   // created or emptied; never follows a symbolic link planted in its place
    Append,  // created when missing; writes go to the end; never follows a symbolic link
    CreateNew,  // created; fails when anything (a file, a link, a folder) is already there
    // Written beside the file (a new file in its folder, with its permissions) and renamed over
    // it by a Close that succeeds: until then, and whatever happens to the program, the old
    // file stays whole. Refuses a symbolic link or anything but a regular file at the name.
    Replace,
  };
  File() = default;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  // Takes over the other's descriptor and buffer; a file open here is closed first.
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  ~File();

  bool Open(const std::string& programPath, Mode mode);
  static constexpr Mode ForRead = Mode::Read;
  static constexpr Mode ForWrite = Mode::Write;
  static constexpr Mode ForAppend = Mode::Append;
  static constexpr Mode ForNewFile = Mode::CreateNew;
  static constexpr Mode ForReplace = Mode::Replace;
  bool IsOpen() const { return fd_ >= 0; }
  // False when closing reported an error (data may not have reached the disk). A file written
  // for appending or replacing is first flushed to the disk; when that fails, an appended file
  // is cut back to its length at Open and a replacement is dropped, as by Abandon.
  bool Close();
  // Gives up what was written since Open and closes the file: an appended file is cut back to
  // its length at Open, a replacement is dropped (the old file stays), a file made new is
  // removed. False when that could not be done.
  bool Abandon();
  // Bytes read; 0 at the end of the file or on an error.
  size_t Read(void* buffer, size_t count);
  // False unless every byte was written.
  bool Write(const void* data, size_t count);
  bool Write(const std::string& text) { return Write(text.data(), text.size()); }
  // Reads a line without its end (CR LF, LF or a lone CR); false at the end of the file.
  bool ReadLine(std::string& line);
  bool Rewind();
  int64_t Size() const;

 private:
  int fd_ = -1;
  Mode mode_ = Mode::Read;
  int64_t sizeAtOpen_ = 0;  // Append: where this run's writing began
  std::string path_;        // the file's Linux path (Replace: the file to be replaced)
  std::string temp_;        // Replace: the new content's file beside it (named ones)
  bool anonymous_ = false;  // Replace: the new content's file has no name yet
  char buf_[4096];
  size_t bufPos_ = 0, bufLen_ = 0;
  bool eof_ = false;
  int Peek();
  int Get();
};

bool DeleteFile(const std::string& programPath);

// The most a text that is read whole (hexagram texts, the translator's rules and exceptions, the
// reader's file, the text to speak) may hold: a longer one is refused with a message rather than
// filling the memory.
constexpr int64_t kMaxWholeText = 32 * 1024 * 1024;

// The running program's own file (a Linux path), asked of the system on each call; empty when
// the system does not say. ExecutableFolder is the folder holding it (empty likewise).
std::string ExecutableFile();
std::string ExecutableFolder();

}  // namespace plat
