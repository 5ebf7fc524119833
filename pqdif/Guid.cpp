/*
 * Converts a Guid between its 16 stored bytes and the braced upper-case text form. Printing reads
 * the first three fields little-endian, and parsing byte-swaps them back, so Parse undoes
 * ToString.
 */
#include "pqdif/Guid.h"

#include <cstdio>

namespace pqdif {

std::string Guid::ToString() const {
  char s[40];
  unsigned d1 = b[0] | (b[1] << 8) | (b[2] << 16) | (unsigned(b[3]) << 24);
  unsigned d2 = b[4] | (b[5] << 8);
  unsigned d3 = b[6] | (b[7] << 8);
  std::snprintf(s, sizeof s, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", d1, d2, d3, b[8], b[9],
                b[10], b[11], b[12], b[13], b[14], b[15]);
  return s;
}

namespace {
int Hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

std::optional<Guid> Guid::Parse(std::string_view t) {
  if (t.size() == 38 && t.front() == '{' && t.back() == '}') t = t.substr(1, 36);
  if (t.size() != 36 || t[8] != '-' || t[13] != '-' || t[18] != '-' || t[23] != '-') return std::nullopt;
  uint8_t v[16];
  int n = 0;
  for (size_t i = 0; i < t.size();) {
    if (t[i] == '-') {
      ++i;
      continue;
    }
    // i always lands on a hex pair here. The dashes sit at fixed positions 8, 13, 18 and 23, so
    // every run between them has even length, t[i + 1] stays in range, and n ends at exactly 16.
    int hi = Hex(t[i]), lo = Hex(t[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    v[n++] = uint8_t(hi * 16 + lo);
    i += 2;
  }
  // Text order is big-endian for the first three fields.
  Guid g;
  g.b = {v[3], v[2], v[1],  v[0],  v[5],  v[4],  v[7],  v[6],
         v[8], v[9], v[10], v[11], v[12], v[13], v[14], v[15]};
  return g;
}

}  // namespace pqdif
