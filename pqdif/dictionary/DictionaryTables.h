/*
 * Declares the dictionary tables as arrays, each paired with a count. Tags map a GUID to a name,
 * GUID identifiers also carry a tag GUID, integer identifiers are keyed by tag and value, and
 * physical types by an int id.
 */
#pragma once
// Layout of the generated tables (DictionaryTables.cpp); see pqdif/Dictionary.h for lookups.
#include <cstddef>
#include <cstdint>

#include "pqdif/Guid.h"

namespace pqdif::dict {

struct TagEntry {
  Guid guid;
  const char* name;
};
struct GuidIdEntry {
  Guid guid;
  const char* name;
  Guid tag;
};
struct IntIdEntry {
  Guid tag;
  uint32_t value;
  const char* name;
};
struct PhysTypeEntry {
  int id;
  const char* name;
};

extern const TagEntry kTags[];
extern const GuidIdEntry kGuidIds[];
extern const IntIdEntry kIntIds[];
extern const PhysTypeEntry kPhysTypes[];
extern const std::size_t kTagCount;
extern const std::size_t kGuidIdCount;
extern const std::size_t kIntIdCount;
extern const std::size_t kPhysTypeCount;

}  // namespace pqdif::dict
