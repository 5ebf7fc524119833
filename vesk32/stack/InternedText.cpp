/*
 * Wraps a handle of the shared InternedStringTable and keeps its reference count in step with the
 * object's life: construction and copying add a reference, and assignment and destruction give one
 * back.
 */
#include "vesk32/stack/InternedText.h"

#include <utility>

namespace vesk {

namespace {
InternedStringTable& Table() {
  return InternedStringTable::Instance();
}
}  // namespace

InternedText::InternedText(std::string_view text) : handle_(Table().Add(text)) {}

InternedText InternedText::FromHandle(TextHandle h) {
  InternedText t;
  // A handle with no live text yields the empty text and takes no reference.
  if (h != 0 && Table().RefCount(h) > 0) {
    Table().AddRef(h);
    t.handle_ = h;
  }
  return t;
}

InternedText::InternedText(const InternedText& other) : handle_(other.handle_) {
  Table().AddRef(handle_);
}

// The moved-from object is left at handle 0, so its destructor releases nothing.
InternedText::InternedText(InternedText&& other) noexcept : handle_(std::exchange(other.handle_, 0)) {}

InternedText& InternedText::operator=(const InternedText& other) {
  if (this != &other) {
    Table().AddRef(other.handle_);
    Table().Release(handle_);
    handle_ = other.handle_;
  }
  return *this;
}

InternedText& InternedText::operator=(InternedText&& other) noexcept {
  if (this != &other) {
    Table().Release(handle_);
    handle_ = std::exchange(other.handle_, 0);
  }
  return *this;
}

InternedText& InternedText::operator=(std::string_view text) {
  // The new text is added before the old one is released. Example: assigning "BUS1" to an object
  // that holds the only reference to "BUS1" would otherwise free the text before adding it again.
  TextHandle h = Table().Add(text);
  Table().Release(handle_);
  handle_ = h;
  return *this;
}

InternedText::~InternedText() {
  Table().Release(handle_);
}

std::string InternedText::str() const {
  return Table().Get(handle_);
}
std::string InternedText::str(std::size_t maxChars) const {
  return Table().Get(handle_, maxChars);
}

void InternedText::clear() {
  Table().Release(handle_);
  handle_ = 0;
}

}  // namespace vesk
