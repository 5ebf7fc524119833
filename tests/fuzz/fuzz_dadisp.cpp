// DADisp ASCII data files from arbitrary bytes: open, load every signal, then one by name.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/ByteSource.h"
#include "base/Messenger.h"
#include "vesk32/readers/Workspace.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vesk::MemoryFileProvider files;
  files.Put("/f/case.DAT", std::string_view(reinterpret_cast<const char*>(data), size));
  vesk::ScopedFileProvider scopeFiles(files);
  vesk::RecordingMessenger messages;
  vesk::ScopedMessenger scopeMessages(messages);
  vesk::Workspace ws;
  if (ws.OpenPath("/f/case.DAT", nullptr)) {
    ws.LoadCurrent();
    ws.LoadNamed("VOLT_A");
  }
  return 0;
}
