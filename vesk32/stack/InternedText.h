#pragma once
// A counted reference to an interned text (InternedStringTable.h). Copying takes another
// reference, destruction gives it back, so a curve that holds its texts as InternedText
// releases them when it is deleted. Two InternedText compare equal exactly when their texts do.
//
//   InternedText name("BUS1");
//   name.str();        // "BUS1"
//   name.handle();     // the 16-bit handle, 0 for the empty text
#include <cstddef>
#include <string>
#include <string_view>

#include "vesk32/stack/InternedStringTable.h"

namespace vesk {

class InternedText {
 public:
  InternedText() = default;
  explicit InternedText(std::string_view text);
  // Takes a new reference on an existing handle (e.g. one found with Find).
  static InternedText FromHandle(TextHandle h);

  InternedText(const InternedText& other);
  InternedText(InternedText&& other) noexcept;
  InternedText& operator=(const InternedText& other);
  InternedText& operator=(InternedText&& other) noexcept;
  InternedText& operator=(std::string_view text);
  ~InternedText();

  TextHandle handle() const { return handle_; }
  bool empty() const { return handle_ == 0; }
  std::string str() const;
  // The text cut to at most `maxChars` characters.
  std::string str(std::size_t maxChars) const;
  void clear();

  friend bool operator==(const InternedText& a, const InternedText& b) { return a.handle_ == b.handle_; }

 private:
  TextHandle handle_ = 0;
};

}  // namespace vesk
