// Korvel outputs from arbitrary bytes: open, load every quantity, refresh.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/ByteSource.h"
#include "base/Messenger.h"
#include "vesk32/readers/Workspace.h"

// The scoped file provider and messenger are declared before the workspace, so they are destroyed
// after it and stay installed while the workspace is torn down.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vesk::MemoryFileProvider files;
  files.Put("/f/case.sto", std::string_view(reinterpret_cast<const char*>(data), size));
  vesk::ScopedFileProvider scopeFiles(files);
  vesk::RecordingMessenger messages;
  vesk::ScopedMessenger scopeMessages(messages);
  vesk::Workspace ws;
  if (ws.OpenPath("/f/case.sto", nullptr)) {
    ws.LoadCurrent();
    // Reads the same in-memory file a second time, after curves from the first load are already in
    // the workspace.
    ws.RefreshFromDisk();
  }
  return 0;
}
