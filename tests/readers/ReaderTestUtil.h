#pragma once
// Builders of small binary fixtures and a workspace over in-memory files.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "base/ByteSource.h"
#include "base/Messenger.h"
#include "vesk32/readers/Workspace.h"
#include "vesk32/stack/PlotableStackObject.h"

namespace vesk::test {

// Little-endian bytes.
struct Bytes {
  std::vector<std::uint8_t> b;
  template <typename T>
  Bytes& put(T v) {
    std::uint8_t raw[sizeof(T)];
    std::memcpy(raw, &v, sizeof(T));
    b.insert(b.end(), raw, raw + sizeof(T));
    return *this;
  }
  Bytes& i16(std::int16_t v) { return put(v); }
  Bytes& u16(std::uint16_t v) { return put(v); }
  Bytes& i32(std::int32_t v) { return put(v); }
  Bytes& u32(std::uint32_t v) { return put(v); }
  Bytes& f32(float v) { return put(v); }
  Bytes& f64(double v) { return put(v); }
  Bytes& u8(std::uint8_t v) { return put(v); }
  // `s` padded with `pad` (or cut) to exactly n bytes.
  Bytes& text(std::string_view s, std::size_t n, char pad = ' ') {
    for (std::size_t i = 0; i < n; ++i) b.push_back(std::uint8_t(i < s.size() ? s[i] : pad));
    return *this;
  }
  Bytes& raw(std::string_view s) {
    b.insert(b.end(), s.begin(), s.end());
    return *this;
  }
  std::size_t size() const { return b.size(); }
};

// A workspace whose files live in memory and whose messages are recorded.
struct MemoryWorld {
  MemoryFileProvider files;
  ScopedFileProvider scopeFiles{files};
  RecordingMessenger messenger;
  ScopedMessenger scopeMessages{messenger};
  Workspace ws;
};

// A workspace on the disk files, messages recorded.
struct DiskWorld {
  RecordingMessenger messenger;
  ScopedMessenger scopeMessages{messenger};
  Workspace ws;
};

// The curves on the stack, in order.
inline std::vector<PlotableStackObject*> Curves(Workspace& ws) {
  std::vector<PlotableStackObject*> out;
  for (StackObject* c : ws.stack().Snapshot()) out.push_back(dynamic_cast<PlotableStackObject*>(c));
  return out;
}

}  // namespace vesk::test
