#include "vesk32/readers/PastedText.h"

#include <cstdint>

#include "vesk32/readers/ColumnsDataFile.h"
#include "vesk32/readers/FileFormat.h"
#include "vesk32/readers/FormatProbes.h"
#include "vesk32/readers/PELSACSVDataFile.h"
#include "vesk32/readers/TextEncoding.h"

namespace vesk {

std::string TextOfBytes(std::string_view bytes) {
  std::string utf8;
  if (DecodeUtf16WithMark(bytes, utf8)) return utf8;
  if (IsValidUtf8(bytes)) return std::string(bytes);
  return ToUtf8(bytes, TextEncoding::Auto);
}

std::unique_ptr<PastableDataFile> ReaderForPastedText(std::string_view text) {
  // The whole text is at hand: its lines are looked at however long they are.
  const ProbeInput in{
      kClipboardName, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}, text.size()};
  std::unique_ptr<PastableDataFile> reader;
  // PELSA text first (its export is comma-separated numbers too): its first line names a data
  // kind it knows and its header parses.
  PelsaHeader header;
  std::string error;
  if (ProbePelsaCsv(in).confidence >= kProbeLikely && ParsePelsaHeader(text, true, header, error))
    reader = std::make_unique<PELSACSVDataFile>();
  else if (ProbeColumns(in).confidence >= kProbeSure)
    reader = std::make_unique<ColumnsDataFile>();
  if (reader) reader->SetFileName(kClipboardName);
  return reader;
}

}  // namespace vesk
