// PQDIF files from arbitrary bytes through the viewer's import: the header read, the dialog
// model, and a load of every series with every observation under each normalization.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/ByteSource.h"
#include "base/Messenger.h"
#include "pqdif/PersistController.h"
#include "vesk32/readers/PQDIFDataFile.h"
#include "vesk32/readers/PQDIFDialogModel.h"
#include "vesk32/readers/Workspace.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Bombs among the seeds are refused at this limit, well inside the fuzzer's memory.
  pqdif::SetDefaultMaxRecordBytes(std::uint64_t(16) << 20);
  vesk::MemoryFileProvider files;
  files.Put("/f/r.pqd", std::vector<std::uint8_t>(data, data + size));
  vesk::ScopedFileProvider scopeFiles(files);
  vesk::RecordingMessenger messages;
  vesk::ScopedMessenger scopeMessages(messages);
  vesk::Workspace ws;
  auto* r = dynamic_cast<vesk::PQDIFDataFile*>(ws.OpenPath("/f/r.pqd", nullptr));
  if (!r) return 0;
  vesk::PqdifDialogModel m = r->BuildPqdifDialog();
  m.SetFilters(true, true, true);
  m.CheckAllSeries(true);
  m.SelectAllObservations(true);
  for (int norm = 0; norm < 3; ++norm) {
    vesk::PqdifSelection sel;
    for (std::size_t d = 0; d < r->descriptors().size(); ++d) sel.series.push_back(d);
    for (std::size_t o = 0; o < r->observations().size(); ++o) sel.observations.push_back(o);
    sel.normalization = norm;
    sel.sourceName = "f";
    vesk::Workspace each;
    r->LoadChosen(each, sel);
  }
  return 0;
}
