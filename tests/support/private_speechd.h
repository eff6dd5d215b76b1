// A private speech-dispatcher for tests and benchmarks: its own runtime folder (socket, pid file)
// and its own configuration, whose only voice module is a generic one running a small command
// that records "voice|rate|text" in a file and takes 20 ms per byte of text, as a paced voice
// would. The first client to connect starts it (autospawn); Stop ends it.
#pragma once

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace testing_support {

class PrivateSpeechd {
 public:
  explicit PrivateSpeechd(const std::string& tag) {
    dir_ = std::filesystem::temp_directory_path() /
           ("hexafala-speechd-" + tag + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_ / "run");
    std::filesystem::permissions(dir_ / "run", std::filesystem::perms::owner_all);
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    hadRuntime_ = old != nullptr;
    if (old) oldRuntime_ = old;
    setenv("XDG_RUNTIME_DIR", (dir_ / "run").c_str(), 1);
  }
  ~PrivateSpeechd() {
    Stop();
    if (hadRuntime_) {
      setenv("XDG_RUNTIME_DIR", oldRuntime_.c_str(), 1);
    } else {
      unsetenv("XDG_RUNTIME_DIR");
    }
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  // Writes the configuration under configHome (the XDG_CONFIG_HOME in force when the server is
  // started).
  void WriteConfig(const std::filesystem::path& configHome) const {
    std::filesystem::path d = configHome / "speech-dispatcher";
    std::filesystem::create_directories(d / "modules");
    // Without its log folder the server logs to the standard error it was started with, which
    // then never closes, and its client waits for that while starting it.
    std::filesystem::create_directories(dir_ / "log");
    std::ofstream(d / "speechd.conf")
        << "Timeout 120\nLogLevel 2\nLogDir \"" << (dir_ / "log").string() << "\"\n"
        << "AudioOutputMethod \"alsa\"\nAudioALSADevice \"null\"\n"
        << "DefaultLanguage \"pt-BR\"\n"
        << "AddModule \"testvoz\" \"sd_generic\" \"testvoz.conf\"\nDefaultModule testvoz\n";
    std::ofstream(d / "modules" / "testvoz.conf")
        << "GenericExecuteSynth \"T=\\'$DATA\\'; printf '%s|%s|%s\\\\n' \\'$VOICE\\' "
           "\\'$RATE\\' \\\"$T\\\" >> " << Said().string()
        << "; sleep $(printf '%s' \\\"$T\\\" | wc -c | awk '{print $1/50}')\"\n"
        << "GenericRateForceInteger 1\n"
        << "GenericLanguage \"pt\" \"pt\" \"utf-8\"\nGenericLanguage \"pt-BR\" \"pt-BR\" \"utf-8\"\n"
        << "AddVoice \"pt-BR\" \"MALE1\" \"voz-um\"\nAddVoice \"pt-BR\" \"FEMALE1\" \"voz-dois\"\n"
        << "AddVoice \"pt\" \"MALE1\" \"voz-tres\"\nAddVoice \"en\" \"MALE1\" \"english\"\n";
  }

  std::filesystem::path Said() const { return dir_ / "said.txt"; }

  // The lines recorded so far (UTF-8), and forgets them.
  std::vector<std::string> TakeSaid() const {
    std::vector<std::string> lines;
    std::ifstream in(Said());
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    in.close();
    std::filesystem::remove(Said());
    return lines;
  }

  // The server this instance started (found by its pid file); 0 when none was.
  pid_t Pid() const {
    std::ifstream in(dir_ / "run" / "speech-dispatcher" / "pid" / "speech-dispatcher.pid");
    pid_t pid = 0;
    if (!(in >> pid) || pid <= 0) return 0;
    return pid;
  }

  // The processes of the voice modules started with the configuration under configHome (the
  // server starts them detached from itself), for tests that stop them.
  static std::vector<pid_t> ModulePids(const std::filesystem::path& configHome) {
    std::vector<pid_t> pids;
    std::string mark = (configHome / "speech-dispatcher" / "modules").string();
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
      std::string name = entry.path().filename().string();
      if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
      std::ifstream in(entry.path() / "cmdline");
      std::string cmdline((std::istreambuf_iterator<char>(in)), {});
      if (cmdline.find("speech-dispatcher-modules") != std::string::npos &&
          cmdline.find(mark) != std::string::npos)
        pids.push_back(static_cast<pid_t>(std::stoi(name)));
    }
    return pids;
  }

  // Ends the server this instance started, if it runs (a stopped one is continued first).
  void Stop() const {
    pid_t pid = Pid();
    if (pid <= 0) return;
    ::kill(pid, SIGCONT);
    if (::kill(pid, SIGTERM) != 0) return;
    for (int i = 0; i < 100 && ::kill(pid, 0) == 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

 private:
  std::filesystem::path dir_;
  std::string oldRuntime_;
  bool hadRuntime_ = false;
};

}  // namespace testing_support
