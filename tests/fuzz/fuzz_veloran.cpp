// Veloran outputs from arbitrary bytes: open, load every quantity of every group, then sums and
// root-sum-squares with a replaced fundamental, a named load and a refresh.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/ByteSource.h"
#include "base/Messenger.h"
#include "vesk32/readers/VeloranDataFile.h"
#include "vesk32/readers/Workspace.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vesk::MemoryFileProvider files;
  files.Put("/f/case.sho", std::string_view(reinterpret_cast<const char*>(data), size));
  vesk::ScopedFileProvider scopeFiles(files);
  vesk::RecordingMessenger messages;
  vesk::ScopedMessenger scopeMessages(messages);
  vesk::Workspace ws;
  auto* r = dynamic_cast<vesk::VeloranDataFile*>(ws.OpenPath("/f/case.sho", nullptr));
  if (!r) return 0;
  ws.LoadCurrent();
  for (vesk::SourceMode mode : {vesk::SourceMode::Sum, vesk::SourceMode::Rss}) {
    ws.loadDialog = [mode](vesk::LoadDialogModel& d) {
      d.SelectAll();
      d.harmonic->mode = mode;
      d.harmonic->fundamental.replace = true;
      if (!d.lists[0].rows.empty()) d.harmonic->fundamental.frequency = 60.0;
      return d.Accept();
    };
    ws.LoadCurrent();
  }
  if (!r->voltages().empty() && !r->groups().empty())
    ws.LoadNamed("0 " + r->voltages()[0] + " " + r->groups().back());
  ws.RefreshFromDisk();
  return 0;
}
