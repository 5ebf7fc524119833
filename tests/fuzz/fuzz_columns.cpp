// Columns of numbers from arbitrary bytes: opened as a .csv file and loaded (every column), then
// the same bytes pasted as clipboard text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/ByteSource.h"
#include "base/Messenger.h"
#include "vesk32/readers/PastedText.h"
#include "vesk32/readers/Workspace.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  vesk::MemoryFileProvider files;
  files.Put("/f/data.csv", bytes);
  vesk::ScopedFileProvider scopeFiles(files);
  vesk::RecordingMessenger messages;
  vesk::ScopedMessenger scopeMessages(messages);
  vesk::Workspace ws;
  if (ws.OpenPath("/f/data.csv", nullptr)) ws.LoadCurrent();
  if (auto reader = vesk::ReaderForPastedText(bytes)) {
    std::vector<vesk::StackObject*> listed;
    reader->LoadFromText(ws, std::string(bytes), listed);
  }
  return 0;
}
