// Statistics (.sos) files from arbitrary bytes: open, load every listed variable, then load them
// again (every name now conflicts), and make the cumulative probability of each curve.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/ByteSource.h"
#include "base/Messenger.h"
#include "vesk32/readers/Workspace.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vesk::MemoryFileProvider files;
  files.Put("/f/study.sos", std::string_view(reinterpret_cast<const char*>(data), size));
  vesk::ScopedFileProvider scopeFiles(files);
  vesk::RecordingMessenger messages;
  vesk::ScopedMessenger scopeMessages(messages);
  vesk::Workspace ws;
  if (!ws.OpenPath("/f/study.sos", nullptr)) return 0;
  ws.LoadCurrent();
  ws.loadDialog = [](vesk::LoadDialogModel& d) {
    d.greyConflicts = false;
    d.SelectAll();
    return d.Accept();
  };
  ws.LoadCurrent();
  for (vesk::StackObject* c : ws.stack().Snapshot()) c->CumProb();
  return 0;
}
