// File access by program path.
//
// Only regular files are opened: a folder, a device or a named pipe is refused at Open (the
// open itself never waits, whatever is found at the path). Write and Append refuse a symbolic
// link at the file's own name instead of following it, so a link planted where the program
// saves cannot redirect the write elsewhere. Every failure is reported by the return value.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/os/files.h"
#include "platform/core/platform.h"
#include "platform/os/system.h"

namespace plat {

File::~File() {
  if (fd_ >= 0) close(fd_);
  if (!temp_.empty()) unlink(temp_.c_str());  // a replacement never closed is dropped
}

namespace {

// Opens a new file beside path for the content that replaces it, with the permissions of the
// file it replaces (or those a new file would get). Where the file system allows, the new file
// has no name until it is whole (anonymous: a program killed meanwhile leaves nothing behind);
// otherwise it is a hidden file beside the old one, named in temp. -1 when that cannot be done,
// or when something other than a regular file (a symbolic link, a folder) is at path.
int OpenReplacement(const std::string& path, std::string& temp, bool& anonymous) {
  struct stat old;
  bool exists = lstat(path.c_str(), &old) == 0;
  if (exists && !S_ISREG(old.st_mode)) return -1;
  if (!exists && errno != ENOENT) return -1;
  size_t slash = path.find_last_of('/');
  std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  if (folder.back() != '/') folder += '/';
  std::string pattern = folder + "." + base + ".XXXXXX";
  // An anonymous file is given its name through /proc at the end.
  anonymous = false;
  int fd = access("/proc/self/fd", X_OK) == 0
               ? open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600)
               : -1;
  if (fd >= 0) {
    anonymous = true;
    pattern.clear();
  } else {
    fd = mkostemp(pattern.data(), O_CLOEXEC);
  }
  if (fd < 0) return -1;
  mode_t mode;
  if (exists) {
    mode = old.st_mode & 07777;
    // The owner and group stay those of the old file where we may keep them.
    if (old.st_uid != geteuid() || old.st_gid != getegid())
      [[maybe_unused]] int ignored = fchown(fd, old.st_uid, old.st_gid);
  } else {
    mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  if (fchmod(fd, mode) != 0) {
    close(fd);
    if (!anonymous) unlink(pattern.c_str());
    return -1;
  }
  temp = pattern;
  return fd;
}

// Gives an anonymous replacement a hidden name beside path (for the rename over it); empty when
// that cannot be done.
std::string NameReplacement(int fd, const std::string& path) {
  size_t slash = path.find_last_of('/');
  std::string folder = slash == std::string::npos ? "./" : path.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  std::string source = "/proc/self/fd/" + std::to_string(fd);
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    std::string name = folder + "." + base + "." + std::to_string(getpid()) + "-" +
                       std::to_string(attempt);
    if (linkat(AT_FDCWD, source.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
      return name;
    if (errno != EEXIST) break;
  }
  return std::string();
}

}  // namespace

File::File(File&& other) noexcept { *this = std::move(other); }

File& File::operator=(File&& other) noexcept {
  if (this == &other) return *this;
  if (fd_ >= 0) close(fd_);
  if (!temp_.empty()) unlink(temp_.c_str());  // a replacement of ours never closed is dropped
  fd_ = other.fd_;
  mode_ = other.mode_;
  anonymous_ = other.anonymous_;
  sizeAtOpen_ = other.sizeAtOpen_;
  path_ = std::move(other.path_);
  temp_ = std::move(other.temp_);
  other.temp_.clear();
  std::memcpy(buf_, other.buf_, other.bufLen_);
  bufPos_ = other.bufPos_;
  bufLen_ = other.bufLen_;
  eof_ = other.eof_;
  other.fd_ = -1;
  other.bufPos_ = other.bufLen_ = 0;
  other.eof_ = false;
  return *this;
}

bool File::Open(const std::string& programPath, Mode mode) {
  if (fd_ >= 0) Close();
  std::string path = MapPath(programPath);
  if (path.empty()) return false;

  if (mode == Mode::Replace) {
    std::string temp;
    bool anonymous = false;
    int fd = OpenReplacement(path, temp, anonymous);
    if (fd < 0) return false;
    fd_ = fd;
    anonymous_ = anonymous;
    mode_ = mode;
    path_ = path;
    temp_ = temp;
    sizeAtOpen_ = 0;
    bufPos_ = bufLen_ = 0;
    eof_ = false;
    NoteFileWritten(path);
    return true;
  }
  int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  switch (mode) {
    case Mode::Read:
      flags |= O_RDONLY;
      break;
    case Mode::Write:
      flags |= O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW;
      break;
    case Mode::Append:
      flags |= O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW;
      break;
    case Mode::CreateNew:
      flags |= O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW;
      break;
    default:
      return false;
  }
  int fd;
  do {
    fd = open(path.c_str(), flags, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return false;

  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return false;
  }
  int fl = fcntl(fd, F_GETFL);
  if (fl < 0 || fcntl(fd, F_SETFL, fl & ~O_NONBLOCK) < 0) {
    close(fd);
    return false;
  }
  fd_ = fd;
  mode_ = mode;
  path_ = path;
  temp_.clear();
  sizeAtOpen_ = static_cast<int64_t>(st.st_size);
  bufPos_ = bufLen_ = 0;
  eof_ = false;
  if (mode != Mode::Read) NoteFileWritten(path);
  return true;
}

bool File::Close() {
  if (fd_ < 0) return false;
  if ((mode_ == Mode::Append || mode_ == Mode::Replace) && fsync(fd_) != 0 && errno != EINVAL) {
    Abandon();
    return false;
  }
  if (mode_ == Mode::Replace && anonymous_) {
    temp_ = NameReplacement(fd_, path_);
    anonymous_ = false;
    if (temp_.empty()) {
      Abandon();
      return false;
    }
  }
  int rc = close(fd_);
  fd_ = -1;
  bufPos_ = bufLen_ = 0;
  eof_ = false;
  // After an interrupted close the descriptor is gone on Linux; the data may still be fine.
  bool closed = rc == 0 || errno == EINTR;
  if (mode_ == Mode::Replace) {
    std::string temp = std::move(temp_);
    temp_.clear();
    if (closed && rename(temp.c_str(), path_.c_str()) == 0) {
      NoteFileWritten(path_);
      return true;
    }
    unlink(temp.c_str());
    return false;
  }
  return closed;
}

bool File::Abandon() {
  if (fd_ < 0) return false;
  bool undone = true;
  switch (mode_) {
    case Mode::Append:
      undone = ftruncate(fd_, sizeAtOpen_) == 0;
      break;
    case Mode::CreateNew:
    case Mode::Write:
      undone = ftruncate(fd_, 0) == 0;
      if (mode_ == Mode::CreateNew) undone = unlink(path_.c_str()) == 0 && undone;
      break;
    default:
      break;
  }
  close(fd_);
  fd_ = -1;
  bufPos_ = bufLen_ = 0;
  eof_ = false;
  if (!temp_.empty()) {
    undone = unlink(temp_.c_str()) == 0;
    temp_.clear();
  }
  if (mode_ != Mode::Read) NoteFileWritten(path_);
  return undone;
}

size_t File::Read(void* buffer, size_t count) {
  if (fd_ < 0 || buffer == nullptr) return 0;
  auto* out = static_cast<uint8_t*>(buffer);
  size_t done = 0;
  // First what ReadLine has buffered.
  if (bufPos_ < bufLen_ && count > 0) {
    size_t n = std::min(count, bufLen_ - bufPos_);
    std::memcpy(out, buf_ + bufPos_, n);
    bufPos_ += n;
    done = n;
  }
  while (done < count) {
    ssize_t n = read(fd_, out + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  return done;
}

bool File::Write(const void* data, size_t count) {
  if (fd_ < 0) return false;
  if (count == 0) return true;
  if (data == nullptr) return false;
  const auto* p = static_cast<const uint8_t*>(data);
  size_t done = 0;
  while (done < count) {
    ssize_t n = write(fd_, p + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

int File::Peek() {
  if (bufPos_ >= bufLen_) {
    if (eof_ || fd_ < 0) return -1;
    ssize_t n;
    do {
      n = read(fd_, buf_, sizeof buf_);
    } while (n < 0 && errno == EINTR);
    if (n <= 0) {
      eof_ = true;
      return -1;
    }
    bufPos_ = 0;
    bufLen_ = static_cast<size_t>(n);
  }
  return static_cast<uint8_t>(buf_[bufPos_]);
}

int File::Get() {
  int c = Peek();
  if (c >= 0) ++bufPos_;
  return c;
}

bool File::ReadLine(std::string& line) {
  line.clear();
  int c = Get();
  if (c < 0) return false;
  for (;;) {
    if (c == '\n') return true;
    if (c == '\r') {
      if (Peek() == '\n') Get();
      return true;
    }
    line.push_back(static_cast<char>(c));
    c = Get();
    if (c < 0) return true;  // the last line, without an end
  }
}

bool File::Rewind() {
  if (fd_ < 0) return false;
  if (lseek(fd_, 0, SEEK_SET) < 0) return false;
  bufPos_ = bufLen_ = 0;
  eof_ = false;
  return true;
}

int64_t File::Size() const {
  if (fd_ < 0) return -1;
  struct stat st;
  if (fstat(fd_, &st) != 0) return -1;
  return static_cast<int64_t>(st.st_size);
}

bool DeleteFile(const std::string& programPath) {
  std::string path = MapPath(programPath);
  if (path.empty() || unlink(path.c_str()) != 0) return false;
  NoteFileWritten(path);
  return true;
}

}  // namespace plat
