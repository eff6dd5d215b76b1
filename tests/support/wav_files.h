// Building WAVE files for the sound tests, well-formed or deliberately wrong.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace testing_support {

struct WavSpec {
  std::string riff = "RIFF";
  std::string form = "WAVE";
  std::string fmt = "fmt ";
  uint32_t fmtLength = 16;  // the bytes after the 16 fields are zeros
  bool fmtLengthOverride = false;
  uint32_t declaredFmtLength = 0;  // written instead of fmtLength when overridden
  uint16_t tag = 1;
  uint16_t channels = 1;
  uint32_t rate = 11025;
  uint16_t bits = 8;
  std::vector<std::pair<std::string, std::vector<uint8_t>>> chunksBefore;  // before "data"
  std::string dataId = "data";
  bool dataLengthOverride = false;
  uint32_t dataLength = 0;  // written instead of the real length when overridden
};

inline void PutLe(std::vector<uint8_t>& out, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

inline void PutId(std::vector<uint8_t>& out, const std::string& id) {
  for (size_t i = 0; i < 4; ++i) out.push_back(i < id.size() ? static_cast<uint8_t>(id[i]) : ' ');
}

inline std::vector<uint8_t> MakeWav(const std::vector<uint8_t>& samples, const WavSpec& s = {}) {
  std::vector<uint8_t> out;
  PutId(out, s.riff);
  PutLe(out, 0, 4);  // patched below
  PutId(out, s.form);
  PutId(out, s.fmt);
  PutLe(out, s.fmtLengthOverride ? s.declaredFmtLength : s.fmtLength, 4);
  std::vector<uint8_t> fmt;
  uint32_t frame = static_cast<uint32_t>(s.bits / 8) * s.channels;
  PutLe(fmt, s.tag, 2);
  PutLe(fmt, s.channels, 2);
  PutLe(fmt, s.rate, 4);
  PutLe(fmt, s.rate * frame, 4);
  PutLe(fmt, frame, 2);
  PutLe(fmt, s.bits, 2);
  fmt.resize(s.fmtLength, 0);
  out.insert(out.end(), fmt.begin(), fmt.end());
  for (const auto& [id, body] : s.chunksBefore) {
    PutId(out, id);
    PutLe(out, static_cast<uint32_t>(body.size()), 4);
    out.insert(out.end(), body.begin(), body.end());
  }
  PutId(out, s.dataId);
  PutLe(out, s.dataLengthOverride ? s.dataLength : static_cast<uint32_t>(samples.size()), 4);
  out.insert(out.end(), samples.begin(), samples.end());
  uint32_t riffLength = static_cast<uint32_t>(out.size() - 8);
  for (int i = 0; i < 4; ++i) out[4 + i] = static_cast<uint8_t>(riffLength >> (8 * i));
  return out;
}

// n 8-bit samples that are never silence and differ from one file to the next by seed.
inline std::vector<uint8_t> Samples(size_t n, uint32_t seed = 1) {
  std::vector<uint8_t> v(n);
  uint32_t x = seed * 2654435761u + 1;
  for (size_t i = 0; i < n; ++i) {
    x = x * 1664525u + 1013904223u;
    uint8_t b = static_cast<uint8_t>(x >> 24);
    v[i] = b == 128 ? 129 : b;
  }
  return v;
}

inline void WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace testing_support
