// COMTRADE records from arbitrary bytes: the input is a configuration, a zero byte, then the
// data file; every channel is loaded. The whole input is also read as a single-file record.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "base/ByteSource.h"
#include "base/Messenger.h"
#include "vesk32/readers/Workspace.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view all(reinterpret_cast<const char*>(data), size);
  std::size_t zero = all.find('\0');
  vesk::MemoryFileProvider files;
  files.Put("/f/r.cfg", all.substr(0, zero));
  if (zero != std::string_view::npos) files.Put("/f/r.dat", all.substr(zero + 1));
  files.Put("/f/one.cff", all);
  vesk::ScopedFileProvider scopeFiles(files);
  vesk::RecordingMessenger messages;
  vesk::ScopedMessenger scopeMessages(messages);
  for (const char* path : {"/f/r.cfg", "/f/one.cff"}) {
    vesk::Workspace ws;
    if (ws.OpenPath(path, nullptr)) ws.LoadCurrent();
  }
  return 0;
}
