// A soak of the whole program: many consultations in one headless run with random keys, every
// one saved and appended to one file. Reports the peak memory of runs of different lengths (so
// growth shows) and checks that the file holds exactly one well-formed consultation per run.
//   bench_soak [--consultations=N]
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "platform/os/files.h"

namespace {

void WriteScript(const std::string& path, int consultations, const std::string& saveFile,
                 unsigned seed) {
  std::mt19937 rng(seed);
  std::ofstream out(path);
  const char* coinKeys[] = {"type a", "type x", "key Space", "key Up", "type 7"};
  const char* menuKeys[] = {"key r", "key x", "key F1", "key d", "key p"};
  for (int i = 0; i < consultations; ++i) {
    out << "type pergunta " << i << "\nkey Enter\n";
    // 18 coins; an extended key tosses two, so count the coins each key gives.
    int coins = 0;
    while (coins < 18) {
      int k = static_cast<int>(rng() % 5);
      if (k == 3 && coins == 17) k = 0;
      out << coinKeys[k] << "\n";
      coins += k == 3 ? 2 : 1;
    }
    int extra = static_cast<int>(rng() % 3);
    for (int m = 0; m < extra; ++m) {
      int k = static_cast<int>(rng() % 5);
      out << menuKeys[k] << "\n";
      if (k >= 3) out << "key n\n";  // no explanations
    }
    out << "key g\ntype " << saveFile << "\nkey Enter\n";
    if (i > 0) out << "key a\n";
    out << (i + 1 < consultations ? "key n\n" : "key f\n");
  }
}

struct Result {
  long maxRssKb = -1;
  int status = -1;
};

Result Run(const std::string& exe, const std::string& script, const std::string& transcript) {
  Result r;
  pid_t pid = fork();
  if (pid == 0) {
    std::string s = "--script=" + script, t = "--transcript=" + transcript;
    execl(exe.c_str(), exe.c_str(), "--frontend=headless", s.c_str(), t.c_str(), "--seed=1",
          (char*)nullptr);
    _exit(127);
  }
  int status = 0;
  struct rusage ru {};
  wait4(pid, &status, 0, &ru);
  r.maxRssKb = ru.ru_maxrss;
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return r;
}

// Counts the consultations in the saved file (UTF-8, line ends as the file has them) and checks
// the form of each.
int CountWellFormed(const std::string& path, int& malformed) {
  std::ifstream in(path, std::ios::binary);
  std::string line;
  int count = 0;
  malformed = 0;
  std::string block;
  auto check = [&](const std::string& b) {
    if (b.empty()) return;
    ++count;
    bool ok = b.find("\n*RESUMO\n") != std::string::npos &&
              b.find("\n*DIAGNOSTICO\n") != std::string::npos &&
              b.find("\n*LINHAS M\xC3\x93VEIS\n") != std::string::npos &&
              b.find("Consulta realizada em ") != std::string::npos;
    if (!ok) ++malformed;
  };
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line == "HEXAFALA - Projeto ARAUTO - v.1.2") {
      check(block);
      block.clear();
    }
    block += line + "\n";
  }
  check(block);
  return count;
}

}  // namespace

int main(int argc, char** argv) {
  int n = 1000;
  for (int i = 1; i < argc; ++i)
    if (!std::strncmp(argv[i], "--consultations=", 16)) n = std::atoi(argv[i] + 16);
  std::string exe = plat::ExecutableFolder() + "/hexafala";
  std::string dir = "/tmp/hexafala-soak-" + std::to_string(getpid());
  std::string mk = "mkdir -p " + dir;
  if (std::system(mk.c_str()) != 0) return 1;
  if (chdir(dir.c_str()) != 0) return 1;
  long small = 0;
  for (int count : {n / 10, n}) {
    std::string save = "soak-" + std::to_string(count) + ".txt";
    std::remove(save.c_str());
    WriteScript("script.txt", count, save, 7);
    Result r = Run(exe, "script.txt", "transcript.txt");
    int malformed = 0;
    int found = CountWellFormed(save, malformed);
    std::printf("%d consultations: exit %d, peak memory %ld KiB, file holds %d (%d malformed)\n",
                count, r.status, r.maxRssKb, found, malformed);
    if (r.status != 0 || found != count || malformed != 0) return 1;
    if (count == n / 10) small = r.maxRssKb;
    else std::printf("memory growth from %d to %d consultations: %ld KiB\n", n / 10, n, r.maxRssKb - small);
  }
  std::string rm = "rm -rf " + dir;
  return std::system(rm.c_str()) == 0 ? 0 : 1;
}
