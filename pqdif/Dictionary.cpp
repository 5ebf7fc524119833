/*
 * Answers name lookups against the static dictionary tables. Tags and GUID-valued identifiers are
 * found by binary search on their GUIDs, and integer-valued identifiers by binary search on the
 * (tag, value) pair. Physical types and every reverse lookup by name walk their tables in order. A
 * key that is not found gives the shared "< Unrecognized >" text or an empty optional.
 * ListByPrefix builds pick-list rows from both identifier tables.
 */
#include "pqdif/Dictionary.h"

#include <algorithm>
#include <cstring>

#include "pqdif/PhysicalTypes.h"
#include "pqdif/dictionary/DictionaryTables.h"

namespace pqdif {

using namespace dict;

namespace {
// lower_bound needs kTags sorted by GUID under Guid's operator<. It gives the first entry not
// below g, so equality must still be checked before the entry counts as a hit.
const TagEntry* FindTag(const Guid& g) {
  const TagEntry* end = kTags + kTagCount;
  auto it = std::lower_bound(kTags, end, g, [](const TagEntry& e, const Guid& k) { return e.guid < k; });
  return it != end && it->guid == g ? it : nullptr;
}
// The same search over kGuidIds, which must likewise be sorted by GUID.
const GuidIdEntry* FindGuidId(const Guid& g) {
  const GuidIdEntry* end = kGuidIds + kGuidIdCount;
  auto it =
      std::lower_bound(kGuidIds, end, g, [](const GuidIdEntry& e, const Guid& k) { return e.guid < k; });
  return it != end && it->guid == g ? it : nullptr;
}
}  // namespace

std::string_view TagName(const Guid& tag) {
  auto* e = FindTag(tag);
  return e ? std::string_view(e->name) : kUnrecognized;
}

std::string_view GuidIdName(const Guid& id) {
  auto* e = FindGuidId(id);
  return e ? std::string_view(e->name) : kUnrecognized;
}

std::string_view IntIdName(const Guid& tag, uint32_t value) {
  const IntIdEntry* end = kIntIds + kIntIdCount;
  // The comparator orders entries by tag first and then by value, so kIntIds must be sorted that
  // way. One value under two tags is two separate entries, and both parts must match.
  auto it = std::lower_bound(kIntIds, end, std::pair(tag, value),
                             [](const IntIdEntry& e, const std::pair<Guid, uint32_t>& k) {
                               return e.tag < k.first || (e.tag == k.first && e.value < k.second);
                             });
  return it != end && it->tag == tag && it->value == value ? std::string_view(it->name) : kUnrecognized;
}

// A linear scan: the first entry with this id gives the name.
std::string_view PhysicalTypeName(int t) {
  for (size_t i = 0; i < kPhysTypeCount; ++i)
    if (kPhysTypes[i].id == t) return kPhysTypes[i].name;
  return kUnrecognized;
}

bool IsKnownTag(const Guid& tag) {
  return FindTag(tag) != nullptr;
}
bool IsKnownGuidId(const Guid& id) {
  return FindGuidId(id) != nullptr;
}

std::optional<Guid> GuidIdTag(const Guid& id) {
  auto* e = FindGuidId(id);
  if (!e) return std::nullopt;
  return e->tag;
}

// Exact, case-sensitive match in table order; if two entries shared a name, the first would win.
std::optional<Guid> TagByName(std::string_view name) {
  for (size_t i = 0; i < kTagCount; ++i)
    if (name == kTags[i].name) return kTags[i].guid;
  return std::nullopt;
}

std::optional<Guid> GuidIdByName(std::string_view name) {
  for (size_t i = 0; i < kGuidIdCount; ++i)
    if (name == kGuidIds[i].name) return kGuidIds[i].guid;
  return std::nullopt;
}

// Only the value comes back, not its tag, so a caller that needs the tag must know it already.
std::optional<uint32_t> IntIdByName(std::string_view name) {
  for (size_t i = 0; i < kIntIdCount; ++i)
    if (name == kIntIds[i].name) return kIntIds[i].value;
  return std::nullopt;
}

std::vector<PickItem> ListByPrefix(std::string_view prefix) {
  std::vector<PickItem> out;
  // Drops everything up to and including the first occurrence of prefix. For example, prefix "AB"
  // in the name "XAB_C" gives "_C".
  auto text = [&](std::string_view name) {
    size_t p = name.find(prefix);
    return std::string(p == std::string_view::npos ? name : name.substr(p + prefix.size()));
  };
  // GUID-valued rows come first, then integer-valued rows, each in table order. A name matches if
  // it contains prefix anywhere, not only at its start.
  for (size_t i = 0; i < kGuidIdCount; ++i) {
    std::string_view n = kGuidIds[i].name;
    if (n.find(prefix) == std::string_view::npos) continue;
    PickItem it;
    it.text = text(n);
    it.name = n;
    it.guidValued = true;
    it.guid = kGuidIds[i].guid;
    it.tag = kGuidIds[i].tag;
    it.value = uint32_t(i);
    out.push_back(std::move(it));
  }
  for (size_t i = 0; i < kIntIdCount; ++i) {
    std::string_view n = kIntIds[i].name;
    if (n.find(prefix) == std::string_view::npos) continue;
    PickItem it;
    it.text = text(n);
    it.name = n;
    it.tag = kIntIds[i].tag;
    it.value = kIntIds[i].value;
    out.push_back(std::move(it));
  }
  return out;
}

}  // namespace pqdif
