// Plot files from arbitrary bytes: open (the PL4 test picks the reader), load every variable
// with the default range, then refresh.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/ByteSource.h"
#include "base/Messenger.h"
#include "vesk32/readers/Workspace.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vesk::MemoryFileProvider files;
  files.Put("/f/run.pl4", std::string_view(reinterpret_cast<const char*>(data), size));
  vesk::ScopedFileProvider scopeFiles(files);
  vesk::RecordingMessenger messages;
  vesk::ScopedMessenger scopeMessages(messages);
  vesk::Workspace ws;
  if (ws.OpenPath("/f/run.pl4", nullptr)) {
    ws.LoadCurrent();
    ws.RefreshFromDisk();
  }
  return 0;
}
