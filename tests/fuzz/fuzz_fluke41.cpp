// FlukeView 41 files from arbitrary bytes: open, load every record, then load them again (every
// name now conflicts), and once more after the file lost its last bytes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/ByteSource.h"
#include "base/Messenger.h"
#include "vesk32/readers/Workspace.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vesk::MemoryFileProvider files;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  files.Put("/f/site.f41", bytes);
  vesk::ScopedFileProvider scopeFiles(files);
  vesk::RecordingMessenger messages;
  vesk::ScopedMessenger scopeMessages(messages);
  vesk::Workspace ws;
  ws.baseFrequency = 50.0;
  if (!ws.OpenPath("/f/site.f41", nullptr)) return 0;
  ws.LoadCurrent();
  ws.loadDialog = [](vesk::LoadDialogModel& d) {
    d.greyConflicts = false;
    d.SelectAll();
    return d.Accept();
  };
  ws.LoadCurrent();
  while (!ws.stack().empty()) ws.stack().RemoveCurve(ws.stack().at(0));
  files.Put("/f/site.f41", bytes.substr(0, size / 2));
  ws.LoadCurrent();
  return 0;
}
