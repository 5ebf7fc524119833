#include "vesk32/readers/PastedText.h"

#include "vesk32/readers/ColumnsDataFile.h"
#include "vesk32/readers/FormatProbes.h"

namespace vesk {

std::unique_ptr<PastableDataFile> ReaderForPastedText(std::string_view text) {
  // The whole text is at hand: its lines are looked at however long they are.
  const ProbeInput in{
      kClipboardName, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}, text.size()};
  std::unique_ptr<PastableDataFile> reader;
  // PELSA text first: its export is comma-separated numbers too.
  if (ProbePelsaCsv(in).confidence >= kProbeLikely) {
    // The PELSA reader joins here.
  } else if (ProbeColumns(in).confidence >= kProbeSure) {
    reader = std::make_unique<ColumnsDataFile>();
  }
  if (reader) reader->SetFileName(kClipboardName);
  return reader;
}

}  // namespace vesk
