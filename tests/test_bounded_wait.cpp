// The deadline-and-key wait that every client of an outside process uses.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "platform/core/bounded_wait.h"
#include "tests/support/fixture.h"

using testing_support::HeadlessTest;

namespace {

using Clock = std::chrono::steady_clock;

int ElapsedMs(Clock::time_point since) {
  return static_cast<int>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count());
}

class BoundedWaitTest : public HeadlessTest {};

TEST_F(BoundedWaitTest, EndsOnReadinessKeyOrDeadlineWhicheverComesFirst) {
  int fds[2];
  ASSERT_EQ(pipe2(fds, O_NONBLOCK), 0);
  auto readable = [&] {
    char c;
    return read(fds[0], &c, 1) == 1;
  };

  // Nothing comes: the deadline ends it, not much later.
  auto t0 = Clock::now();
  EXPECT_EQ(plat::WaitBounded(readable, 60, {fds[0]}), plat::WaitEnd::TimedOut);
  EXPECT_GE(ElapsedMs(t0), 60);
  EXPECT_LT(ElapsedMs(t0), 1000);

  // Data from another thread wakes it well before the deadline.
  std::thread writer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    ASSERT_EQ(write(fds[1], "x", 1), 1);
  });
  t0 = Clock::now();
  EXPECT_EQ(plat::WaitBounded(readable, 10000, {fds[0]}), plat::WaitEnd::Ready);
  EXPECT_LT(ElapsedMs(t0), 5000);
  writer.join();

  // A key waiting (or arriving from a timed script line) ends a wait without a deadline.
  ASSERT_TRUE(plat::headless::InjectNow("key Esc"));
  EXPECT_EQ(plat::WaitBounded(readable, -1, {fds[0]}), plat::WaitEnd::Key);
  plat::Message m;
  while (plat::PeekMessage(m)) {
  }
  uint32_t due = plat::TickCount() + 50;
  ASSERT_TRUE(plat::headless::AddScriptLine("@" + std::to_string(due) + " key F"));
  t0 = Clock::now();
  EXPECT_EQ(plat::WaitBounded(readable, -1, {fds[0]}), plat::WaitEnd::Key);
  EXPECT_LT(ElapsedMs(t0), 5000);
  EXPECT_GE(plat::TickCount(), due);  // the virtual clock followed the real wait

  while (plat::PeekMessage(m)) {
  }

  // A condition set by another thread, woken at once; an end of file does not make it spin.
  close(fds[1]);
  std::atomic<bool> flag{false};
  std::thread setter([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    flag = true;
    plat::WakeBoundedWait();
  });
  EXPECT_EQ(plat::WaitBounded([&] { return flag.load(); }, 10000, {fds[0]}),
            plat::WaitEnd::Ready);
  setter.join();
  close(fds[0]);
}

}  // namespace
