// A braille display for tests: the braille daemon runs as the test's child with its virtual
// driver, on a private port and in a private folder, and the test is the display at the other end
// of the driver's socket. It sees every row the daemon shows and presses the display's keys.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testing_support {

class FakeBrailleDisplay {
 public:
  struct Row {
    std::chrono::steady_clock::time_point at;
    std::vector<uint8_t> dots;  // bit 0 = dot 1 ... bit 7 = dot 8
  };

  // Starts the daemon and connects to it as a display of `cells` cells. apiNumber: the daemon's
  // API port number (port 4101 + number); 0 picks a free one.
  explicit FakeBrailleDisplay(int cells = 40, int apiNumber = 0);
  ~FakeBrailleDisplay();
  FakeBrailleDisplay(const FakeBrailleDisplay&) = delete;
  FakeBrailleDisplay& operator=(const FakeBrailleDisplay&) = delete;

  // False (and Why() says so) when the daemon cannot run on this machine.
  bool Started() const { return started_; }
  const std::string& Why() const { return why_; }
  // The value for BRLAPI_HOST.
  std::string Host() const { return "127.0.0.1:" + std::to_string(apiNumber_); }
  int ApiNumber() const { return apiNumber_; }

  // Sends one command line of the virtual driver's protocol ("LnUp", "PASSDOTS 1", ...).
  void Send(const std::string& line);
  // Waits up to timeoutMs for a row, from index `from` on, for which match is true; returns its
  // index, or -1.
  int WaitForRow(const std::function<bool(const std::vector<uint8_t>&)>& match, int timeoutMs,
                 size_t from = 0);
  std::vector<Row> Rows();
  // Stops the daemon now and waits for it.
  void Stop();
  // Suspends the daemon (SIGSTOP), or lets it go on (SIGCONT).
  void Pause(bool paused);

  // "46|1236|0": the patterns of a row, dots of each cell written out, 0 for an empty cell.
  static std::vector<uint8_t> Dots(const std::string& cells);
  static std::string Describe(const std::vector<uint8_t>& dots);

 private:
  void ReadLoop();
  bool started_ = false;
  std::string why_;
  int apiNumber_ = 0;
  std::string folder_;
  int pid_ = -1;
  int socket_ = -1;
  std::thread reader_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Row> rows_;
};

// True when a row starts with the given patterns.
bool StartsWith(const std::vector<uint8_t>& row, const std::vector<uint8_t>& prefix);

}  // namespace testing_support
