#include "vesk32/readers/PastedText.h"

#include <algorithm>
#include <cstdint>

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
  // A Vantro (PELSA) export: its first line names a data kind it knows and the header parses.
  ProbeInput in;
  in.head = {reinterpret_cast<const std::uint8_t*>(text.data()), std::min(text.size(), kProbeBytes)};
  in.size = text.size();
  PelsaHeader header;
  std::string error;
  if (ProbePelsaCsv(in).confidence >= kProbeLikely && ParsePelsaHeader(text, true, header, error)) {
    auto r = std::make_unique<PELSACSVDataFile>();
    r->SetFileName(kClipboardName);
    return r;
  }

  // --- plain columns of numbers are tried here (ColumnsDataFile) --------------------------------

  return nullptr;
}

}  // namespace vesk
