// Dranetz 65X text exports from arbitrary bytes: open, load every row (trends and events), then
// an event by name.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/ByteSource.h"
#include "base/Messenger.h"
#include "vesk32/readers/Workspace.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vesk::MemoryFileProvider files;
  files.Put("/f/case.drz", std::string_view(reinterpret_cast<const char*>(data), size));
  vesk::ScopedFileProvider scopeFiles(files);
  vesk::RecordingMessenger messages;
  vesk::ScopedMessenger scopeMessages(messages);
  vesk::Workspace ws;
  if (ws.OpenPath("/f/case.drz", nullptr)) {
    ws.LoadCurrent();
    ws.LoadNamed("1_A RMS_A");
  }
  return 0;
}
