// Loading the modules of modules.h.
#include "platform/modules/modules.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/modules/module_entry.h"
#include "platform/core/platform.h"
#include "platform/os/files.h"

namespace plat::modules {

namespace {

constexpr int kCount = static_cast<int>(Module::Count);

// A build folder says so by the cache CMake keeps in it.
constexpr const char* kBuildFolderMark = "CMakeCache.txt";

struct LoaderState {
  std::mutex lock;
  std::atomic<void*> objects[kCount] = {};
  bool tried[kCount] = {};
  std::string failure[kCount];
  std::string testFolder;  // when set, the only folder searched
};

LoaderState& S() {
  static LoaderState* s = new LoaderState;  // never destroyed: audio threads may still ask
  return *s;
}

// Owned by the superuser or by this user, and writable by no one else.
bool Trusted(const struct stat& st) {
  return (st.st_uid == 0 || st.st_uid == geteuid()) && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// True when no one but the superuser and this user can change what the folder holds: the folder
// and each folder above it is trusted, but for a folder above it with the sticky bit (as /tmp),
// where others may add entries but not rename or remove ours. Otherwise why says which folder.
bool TrustedFolder(const std::string& folder, std::string& why) {
  char* real = realpath(folder.c_str(), nullptr);
  if (!real) {
    why = folder + " cannot be read";
    return false;
  }
  std::string path = real;
  free(real);
  bool first = true;
  for (;;) {
    struct stat st{};
    if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
      why = path + " cannot be read";
      return false;
    }
    bool ownerOk = st.st_uid == 0 || st.st_uid == geteuid();
    bool sticky = !first && (st.st_mode & S_ISVTX) != 0;
    if (!ownerOk || (!Trusted(st) && !sticky)) {
      why = path + (ownerOk ? " may be written by other users"
                            : " belongs to another user");
      return false;
    }
    if (path == "/") return true;
    size_t slash = path.rfind('/');
    path = slash == 0 ? std::string("/") : path.substr(0, slash);
    first = false;
  }
}

// Checks the module file before it is loaded: a regular file, trusted, an ELF shared object of
// this machine whose every segment and its table of sections lie within the file (the loader maps
// segments past the end of a file cut short, and the process dies on the first touch of one).
// Otherwise why says what is wrong.
bool WholeModuleFile(const std::string& path, std::string& why) {
  int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    why = path + " cannot be opened";
    return false;
  }
  struct stat st{};
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  if (!ok) why = path + " is not a file";
  if (ok && !Trusted(st)) {
    why = path + (st.st_uid == 0 || st.st_uid == geteuid() ? " may be written by other users"
                                                            : " belongs to another user");
    ok = false;
  }
  const off_t size = ok ? st.st_size : 0;
  ElfW(Ehdr) header{};
  if (ok) {
    ok = pread(fd, &header, sizeof header, 0) == static_cast<ssize_t>(sizeof header) &&
         std::memcmp(header.e_ident, ELFMAG, SELFMAG) == 0 &&
         header.e_ident[EI_CLASS] == (sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32) &&
         header.e_type == ET_DYN && header.e_phentsize == sizeof(ElfW(Phdr)) &&
         header.e_phnum > 0;
    if (!ok) why = path + " is not a shared object of this machine";
  }
  if (ok) {
    const uint64_t tableEnd =
        static_cast<uint64_t>(header.e_phoff) + uint64_t{header.e_phnum} * sizeof(ElfW(Phdr));
    std::vector<ElfW(Phdr)> segments(header.e_phnum);
    const ssize_t want = static_cast<ssize_t>(segments.size() * sizeof(ElfW(Phdr)));
    // The table of sections, last in the file, shows a file cut short at its very end.
    const uint64_t sectionsEnd =
        static_cast<uint64_t>(header.e_shoff) + uint64_t{header.e_shnum} * header.e_shentsize;
    const uint64_t bytes = static_cast<uint64_t>(size);
    ok = header.e_phoff <= bytes && tableEnd <= bytes && header.e_shoff <= bytes &&
         sectionsEnd <= bytes &&
         pread(fd, segments.data(), static_cast<size_t>(want),
               static_cast<off_t>(header.e_phoff)) == want;
    for (size_t i = 0; ok && i < segments.size(); ++i) {
      const ElfW(Phdr)& p = segments[i];
      ok = p.p_offset <= bytes && p.p_filesz <= bytes - p.p_offset;
    }
    if (!ok) why = path + " is cut short";
  }
  close(fd);
  return ok;
}

std::vector<std::string> Folders(const LoaderState& s) {
  if (!s.testFolder.empty()) return {s.testFolder};
  std::string exe = plat::ExecutableFolder();
  if (exe.empty()) return {};
  // A program that runs from its build folder takes the modules built beside it; an installed
  // one only those installed with it.
  struct stat st{};
  if (stat((exe + "/" + kBuildFolderMark).c_str(), &st) == 0 && S_ISREG(st.st_mode)) return {exe};
  size_t slash = exe.rfind('/');
  return {(slash == 0 || slash == std::string::npos ? std::string() : exe.substr(0, slash)) +
          "/lib/hexafala"};
}

bool Exists(const std::string& path) {
  struct stat st{};
  return lstat(path.c_str(), &st) == 0;
}

// Loads one module by absolute path; null with the reason in error. A module that is not there,
// not trusted or damaged is taken as missing; nothing of it is run.
void* Open(Module m, std::string& error) {
  LoaderState& s = S();
  std::string searched;
  std::string refused;
  for (const std::string& folder : Folders(s)) {
    std::string path = folder + "/" + FileName(m);
    if (!searched.empty()) searched += ", ";
    searched += folder;
    if (!Exists(path)) continue;
    std::string why;
    if (!TrustedFolder(folder, why) || !WholeModuleFile(path, why)) {
      if (!refused.empty()) refused += "; ";
      refused += why;
      continue;
    }
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      const char* why = dlerror();
      error = why ? why : path;
      return nullptr;
    }
    auto entry = reinterpret_cast<ModuleEntry>(dlsym(handle, kModuleEntry));
    void* object = entry ? entry(kModuleAbi) : nullptr;
    if (!object) {
      error = path + " is not a module of this build";
      dlclose(handle);
      return nullptr;
    }
    return object;
  }
  error = std::string(FileName(m)) + " not found in " + (searched.empty() ? "-" : searched);
  if (!refused.empty()) error += " (refused: " + refused + ")";
  return nullptr;
}

}  // namespace

const char* FileName(Module m) {
  switch (m) {
    case Module::Sdl: return "hexafala_sdl.so";
    case Module::Espeak: return "hexafala_espeak.so";
    case Module::Speechd: return "hexafala_speechd.so";
    case Module::Braille: return "hexafala_brlapi.so";
    case Module::Atspi: return "hexafala_atspi.so";
    case Module::Count: break;
  }
  return "";
}

void* Load(Module m, std::string* error) {
  LoaderState& s = S();
  int i = static_cast<int>(m);
  if (void* object = s.objects[i].load(std::memory_order_acquire)) return object;
  std::lock_guard<std::mutex> guard(s.lock);
  if (!s.tried[i]) {
    s.tried[i] = true;
    std::string why;
    void* object = Open(m, why);
    if (object) s.objects[i].store(object, std::memory_order_release);
    else s.failure[i] = Utf8ToCp1252(why);
  }
  void* object = s.objects[i].load(std::memory_order_acquire);
  if (!object && error) *error = s.failure[i];
  return object;
}

void* IfLoaded(Module m) {
  return S().objects[static_cast<int>(m)].load(std::memory_order_acquire);
}

void UseFolderForTests(const std::string& folder) {
  LoaderState& s = S();
  std::lock_guard<std::mutex> guard(s.lock);
  s.testFolder = folder;
  for (int i = 0; i < kCount; ++i) {
    s.objects[i].store(nullptr);
    s.tried[i] = false;
    s.failure[i].clear();
  }
}

}  // namespace plat::modules
