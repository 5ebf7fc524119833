#pragma once
// The program-wide table of interned texts. Every text a curve carries (path, source, name
// parts, labels, comment lines) is a 16-bit handle into this table: handle 0 is the empty text,
// equal texts give equal handles, so texts compare by handle. Each handle is reference counted:
// Add() takes one reference, Release() gives it back, and the text is forgotten with the last.
// Curves hold their texts through InternedText (InternedText.h), which does the counting.
//
//   TextHandle h = InternedStringTable::Instance().Add("BUS1");   // +1 reference
//   std::string s = InternedStringTable::Instance().Get(h);        // "BUS1"
//   InternedStringTable::Instance().Release(h);                    // -1 reference
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vesk {

using TextHandle = std::uint16_t;

class InternedStringTable {
 public:
  // Largest number of different texts alive at once (handles 1..kMaxHandles).
  static constexpr std::size_t kMaxHandles = 0xFFFF;

  static InternedStringTable& Instance();

  // Handle of `text` with one more reference; 0 for the empty text, and 0 when the table is
  // full (the caller then holds the empty text). Texts of any length are kept whole.
  TextHandle Add(std::string_view text);
  // Handle of `text` when it is in the table, else 0; takes no reference.
  TextHandle Find(std::string_view text) const;
  // One more reference on a live handle (0 and unknown handles are ignored).
  void AddRef(TextHandle h);
  // Gives back one reference; the text is removed with the last one.
  void Release(TextHandle h);

  // The text of `h`; empty for 0 and for handles not in the table.
  std::string Get(TextHandle h) const;
  // The text of `h` cut to at most `maxChars` characters.
  std::string Get(TextHandle h, std::size_t maxChars) const;
  // Copies the text into `buffer` of `size` bytes (zero-terminated, cut to fit between two
  // characters); returns the number of bytes copied.
  std::size_t GetText(TextHandle h, char* buffer, std::size_t size) const;

  std::uint32_t RefCount(TextHandle h) const;
  // Number of different texts alive.
  std::size_t Size() const;

 private:
  InternedStringTable() = default;

  struct Slot {
    std::string text;
    std::uint32_t refs = 0;
  };
  mutable std::mutex mutex_;
  std::vector<Slot> slots_{Slot{}};  // index = handle; slot 0 is the empty text
  std::vector<TextHandle> free_;
  std::unordered_map<std::string, TextHandle> index_;
};

}  // namespace vesk
