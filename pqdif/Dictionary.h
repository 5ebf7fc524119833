#pragma once
// The tag dictionary: names of tags, GUID-valued identifiers, integer-valued identifiers and
// physical types, and the prefix listings that feed pick lists. Read-only static tables.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pqdif/Guid.h"
#include "pqdif/dictionary/Tags.h"

namespace pqdif {

inline constexpr std::string_view kUnrecognized = "< Unrecognized >";

// Names of the standard; "< Unrecognized >" for unknown keys.
std::string_view TagName(const Guid& tag);
std::string_view GuidIdName(const Guid& id);
std::string_view IntIdName(const Guid& tag, uint32_t value);
// Bare physical type name ("REAL8"); "< Unrecognized >" for unknown ids.
std::string_view PhysicalTypeName(int physicalType);

bool IsKnownTag(const Guid& tag);
bool IsKnownGuidId(const Guid& id);
// The tag whose values a GUID-valued identifier is (nothing for unknown identifiers).
std::optional<Guid> GuidIdTag(const Guid& id);

// Reverse lookups by name (used by configuration files and tests).
std::optional<Guid> TagByName(std::string_view name);
std::optional<Guid> GuidIdByName(std::string_view name);
std::optional<uint32_t> IntIdByName(std::string_view name);

struct PickItem {
  std::string text;       // name with everything up to and including the prefix cut off
  std::string_view name;  // full name
  bool guidValued = false;
  Guid guid{};         // GUID-valued identifiers
  Guid tag{};          // the tag whose value the identifier is
  uint32_t value = 0;  // integer-valued identifiers: the value; GUID-valued: the table index
};

// Every identifier (GUID-valued first, then integer-valued, each in table order) whose name
// contains `prefix`.
std::vector<PickItem> ListByPrefix(std::string_view prefix);

}  // namespace pqdif
