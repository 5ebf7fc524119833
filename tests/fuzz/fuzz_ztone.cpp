// Ztone outputs from arbitrary bytes: open, then load every quantity of every source
// individually, summed (with the user's fundamental, as spectra) and as a root-sum-square.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/ByteSource.h"
#include "base/Messenger.h"
#include "vesk32/readers/Workspace.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vesk::MemoryFileProvider files;
  files.Put("/f/case.out", std::string_view(reinterpret_cast<const char*>(data), size));
  vesk::ScopedFileProvider scopeFiles(files);
  vesk::RecordingMessenger messages;
  vesk::ScopedMessenger scopeMessages(messages);
  vesk::Workspace ws;
  if (!ws.OpenPath("/f/case.out", nullptr)) return 0;
  ws.LoadCurrent();
  for (vesk::SourceMode mode : {vesk::SourceMode::Sum, vesk::SourceMode::Rss}) {
    ws.loadDialog = [mode](vesk::LoadDialogModel& d) {
      d.SelectAll();
      if (d.harmonic) {
        d.harmonic->mode = mode;
        d.harmonic->harmonicSolution = mode == vesk::SourceMode::Sum;
        d.harmonic->fundamental.replace = true;
      }
      return d.Accept();
    };
    ws.LoadCurrent();
  }
  ws.RefreshFromDisk();
  return 0;
}
