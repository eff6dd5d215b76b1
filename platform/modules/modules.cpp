// Loading the modules of modules.h.
#include "platform/modules/modules.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <vector>

#include "platform/modules/module_entry.h"
#include "platform/core/platform.h"

#ifndef HEXAFALA_MODULE_DIR
#define HEXAFALA_MODULE_DIR ""
#endif

namespace plat::modules {

namespace {

constexpr int kCount = static_cast<int>(Module::Count);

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

std::string ExecutableFolder() {
  std::vector<char> buf(4096);
  ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  if (n <= 0) return std::string();
  std::string path(buf.data(), static_cast<size_t>(n));
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::vector<std::string> Folders(const LoaderState& s) {
  if (!s.testFolder.empty()) return {s.testFolder};
  std::vector<std::string> out;
  std::string exe = ExecutableFolder();
  if (!exe.empty()) out.push_back(exe);
  if (HEXAFALA_MODULE_DIR[0] == '/') out.push_back(HEXAFALA_MODULE_DIR);
  if (!exe.empty()) out.push_back(exe + "/../lib/hexafala");
  return out;
}

bool IsFile(const std::string& path) {
  struct stat st{};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Loads one module by absolute path; null with the reason in error.
void* Open(Module m, std::string& error) {
  LoaderState& s = S();
  std::string searched;
  for (const std::string& folder : Folders(s)) {
    std::string path = folder + "/" + FileName(m);
    if (!searched.empty()) searched += ", ";
    searched += folder;
    if (!IsFile(path)) continue;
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
  return nullptr;
}

}  // namespace

const char* FileName(Module m) {
  switch (m) {
    case Module::Sdl: return "hexafala_sdl.so";
    case Module::Espeak: return "hexafala_espeak.so";
    case Module::Speechd: return "hexafala_speechd.so";
    case Module::Braille: return "hexafala_brlapi.so";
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
