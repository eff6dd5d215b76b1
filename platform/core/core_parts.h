// What the files of platform/core/ share: the one store of the layer's core (the message
// queue, the front end in use, the window procedure, the key state and the options).
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/core/frontend.h"
#include "platform/core/platform.h"

namespace plat {

struct Core {
  std::mutex mutex;  // the queue may be posted to from the audio thread
  std::deque<Message> queue;
  std::unique_ptr<Frontend> frontend;
  WindowProc proc = nullptr;
  std::map<std::string, uint32_t> registered;
  uint8_t keyState = 0;
  bool headless = false;
  Options options;
  // The cells the WM_PAINT being handled covers (GetPaintCells): the whole screen.
  struct PaintCells {
    int c0 = 0, r0 = 0, c1 = 80, r1 = 25;
  } paint;
  std::atomic<bool> firstSoundMarked{false};  // once per process (MarkFirstSound)
  bool soundWarned = false;  // this run has told the user that there is no sound
};

// The core's store (emptied by Shutdown).
Core& core();

// SIGTERM, SIGINT and SIGHUP close the program (stop_signals.cpp); installed by Init for the
// front ends that do not handle signals themselves. ModalBoxOpen tells it that a modal message
// box holds the program's thread (true) and that it has closed (false).
void InstallStopSignals();
void ModalBoxOpen(bool open);


}  // namespace plat
