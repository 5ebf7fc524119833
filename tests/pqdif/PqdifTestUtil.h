#pragma once
// Helpers shared by the PQDIF tests: write trees to memory and read them back.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "pqdif/Logical.h"
#include "pqdif/PersistController.h"
#include "pqdif/Writer.h"

namespace pqdif::test {

inline CPQDIF_E_Collection Container(bool zlib) {
  CPQDIF_E_Collection c(tagContainer);
  const uint32_t version[4] = {1, 5, 1, 5};
  c.AddUInt4Vector(tagVersionInfo, version);
  c.AddText(tagFileName, "test.pqd");
  c.AddTimestamp(tagCreation, TimestampPQDIF{45352, 43200.0});
  if (zlib) {
    c.AddUInt4(tagCompressionStyleID, ID_COMP_STYLE_RECORDLEVEL);
    c.AddUInt4(tagCompressionAlgorithmID, ID_COMP_ALG_ZLIB);
  }
  return c;
}

struct Rec {
  Guid type;
  const CPQDIF_E_Collection* body;
};

// Writes the records in order (the last marked last) and gives the file's bytes.
inline std::vector<uint8_t> WriteFile(const std::vector<Rec>& recs) {
  PqdifWriter w;
  w.OpenMemory();
  for (size_t i = 0; i < recs.size(); ++i)
    if (!w.WriteRecord(recs[i].type, *recs[i].body, i + 1 == recs.size())) return {};
  w.Close();
  return w.Memory();
}

// An opened controller over a private copy of the bytes.
struct Opened {
  std::vector<uint8_t> bytes;
  CPQDIF_PC_FlatFile file;
  bool ok = false;
};

inline std::unique_ptr<Opened> OpenMemory(std::vector<uint8_t> bytes) {
  auto o = std::make_unique<Opened>();
  o->bytes = std::move(bytes);
  o->file.SetMemory(o->bytes.data(), o->bytes.size());
  o->ok = o->file.Open();
  return o;
}

inline uint32_t Get32(const std::vector<uint8_t>& b, size_t at) {
  uint32_t v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}
inline void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  std::memcpy(b.data() + at, &v, 4);
}

}  // namespace pqdif::test
