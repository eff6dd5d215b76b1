// The message that speech servers post to the console window while they speak.
#pragma once

#include <cstdint>

namespace plat {

// Wakes a wait for a window message so that the waiting code polls the server again; nothing
// handles it.
constexpr uint32_t SpeechPollMessage = 2980;

}  // namespace plat
