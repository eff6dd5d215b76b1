// A key for the benchmarks on the real front end: a typed character posted from another thread
// after a delay, as the front end posts a key, with the time it was posted (MonotonicMicros).
#pragma once

#include <chrono>
#include <cstdint>
#include <thread>

#include "platform/core/platform.h"

template <class Stamp>
void PostKeyLater(uint32_t delayMs, uint8_t code, Stamp& keyUs) {
  std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
  plat::Message m;
  m.message = plat::WM_CHAR;
  m.wParam = code;
  m.hasKeyState = true;
  keyUs = plat::MonotonicMicros();
  plat::PostMessage(m);
}
