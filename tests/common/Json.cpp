/*
 * Parses JSON text into read-only Json trees by recursive descent. JsonParser walks a string_view
 * with one offset `p_`: Value dispatches on the next character and recurses for objects and
 * arrays, String handles escapes, and Utf8 encodes code points. Every syntax error is thrown as a
 * runtime_error that carries the offset; Parse catches it, stores the message and returns a null
 * Json. Lookups that miss return one shared null value, so chained indexing needs no checks.
 * Besides standard JSON, the bare word NaN is accepted.
 */
#include "common/Json.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>
#include <stdexcept>

namespace vesk::test {

namespace {
// One null value shared by every lookup that misses, so the references returned stay valid for the
// whole program.
const Json kNull;
}

const Json& Json::operator[](size_t i) const {
  // An index past the end gives kNull instead of throwing; this covers any index on a non-array,
  // whose items_ is empty.
  return i < items_.size() ? items_[i] : kNull;
}

const Json& Json::operator[](std::string_view key) const {
  // A linear scan in document order: when a key is duplicated, the first member wins.
  for (auto& m : members_)
    if (m.first == key) return m.second;
  return kNull;
}

bool Json::has(std::string_view key) const {
  for (auto& m : members_)
    if (m.first == key) return true;
  return false;
}

class JsonParser {
 public:
  explicit JsonParser(std::string_view t) : t_(t) {}

  Json Document() {
    Json v = Value(0);
    Space();
    // The whole text must be one value plus whitespace; for example "1 2" fails with "trailing
    // characters at offset 2".
    if (p_ != t_.size()) Fail("trailing characters");
    return v;
  }

 private:
  [[noreturn]] void Fail(const char* why) {
    throw std::runtime_error(std::string(why) + " at offset " + std::to_string(p_));
  }
  void Space() {
    while (p_ < t_.size() && (t_[p_] == ' ' || t_[p_] == '\n' || t_[p_] == '\r' || t_[p_] == '\t')) ++p_;
  }
  bool Eat(char c) {
    Space();
    if (p_ < t_.size() && t_[p_] == c) {
      ++p_;
      return true;
    }
    return false;
  }
  void Expect(char c) {
    if (!Eat(c)) Fail("unexpected character");
  }
  bool Word(std::string_view w) {
    // No whitespace is skipped here; Value has already called Space before trying a literal.
    if (t_.substr(p_, w.size()) == w) {
      p_ += w.size();
      return true;
    }
    return false;
  }

  Json Value(int depth) {
    // The bound on depth stops deeply nested input with an error before recursion can exhaust the
    // stack.
    if (depth > 200) Fail("nesting too deep");
    Space();
    if (p_ >= t_.size()) Fail("unexpected end");
    Json v;
    char c = t_[p_];
    if (c == '{') {
      ++p_;
      v.type_ = Json::Type::Object;
      if (Eat('}')) return v;
      do {
        Space();
        std::string key = String();
        Expect(':');
        // Members keep their input order and any duplicates; operator[] and has() find the first.
        v.members_.emplace_back(std::move(key), Value(depth + 1));
      } while (Eat(','));
      Expect('}');
    } else if (c == '[') {
      ++p_;
      v.type_ = Json::Type::Array;
      if (Eat(']')) return v;
      do v.items_.push_back(Value(depth + 1));
      while (Eat(','));
      Expect(']');
    } else if (c == '"') {
      v.type_ = Json::Type::String;
      v.text_ = String();
    } else if (Word("true")) {
      v.type_ = Json::Type::Bool;
      v.boolean_ = true;
    } else if (Word("false")) {
      v.type_ = Json::Type::Bool;
    } else if (Word("null")) {
    } else if (Word("NaN")) {
      v.type_ = Json::Type::Number;
      v.number_ = std::numeric_limits<double>::quiet_NaN();
    } else {
      const char* start = t_.data() + p_;
      char* end = nullptr;
      // strtod needs a terminated string and a string_view has none, so at most 64 characters are
      // copied. From "1.5]", `used` is 3 and p_ moves past "1.5"; `used` is 0 when no number
      // starts here.
      std::string num(start, std::min<size_t>(64, t_.size() - p_));
      v.number_ = std::strtod(num.c_str(), &end);
      size_t used = size_t(end - num.c_str());
      if (used == 0) Fail("bad value");
      p_ += used;
      v.type_ = Json::Type::Number;
    }
    return v;
  }

  void Utf8(std::string& out, unsigned cp) {
    // Encodes the code point in one to four bytes by range; for example U+00E9 gives 0xC3 0xA9.
    if (cp < 0x80) {
      out += char(cp);
    } else if (cp < 0x800) {
      out += char(0xC0 | (cp >> 6));
      out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += char(0xE0 | (cp >> 12));
      out += char(0x80 | ((cp >> 6) & 0x3F));
      out += char(0x80 | (cp & 0x3F));
    } else {
      out += char(0xF0 | (cp >> 18));
      out += char(0x80 | ((cp >> 12) & 0x3F));
      out += char(0x80 | ((cp >> 6) & 0x3F));
      out += char(0x80 | (cp & 0x3F));
    }
  }

  unsigned Hex4() {
    if (p_ + 4 > t_.size()) Fail("bad escape");
    unsigned v = unsigned(std::strtoul(std::string(t_.substr(p_, 4)).c_str(), nullptr, 16));
    p_ += 4;
    return v;
  }

  std::string String() {
    if (p_ >= t_.size() || t_[p_] != '"') Fail("string expected");
    ++p_;
    std::string s;
    while (p_ < t_.size() && t_[p_] != '"') {
      char c = t_[p_++];
      if (c != '\\') {
        s += c;
        continue;
      }
      if (p_ >= t_.size()) Fail("bad escape");
      char e = t_[p_++];
      switch (e) {
        case 'n':
          s += '\n';
          break;
        case 't':
          s += '\t';
          break;
        case 'r':
          s += '\r';
          break;
        case 'b':
          s += '\b';
          break;
        case 'f':
          s += '\f';
          break;
        case 'u': {
          unsigned cp = Hex4();
          if (cp >= 0xD800 && cp < 0xDC00 && t_.substr(p_, 2) == "\\u") {
            p_ += 2;
            unsigned lo = Hex4();
            cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
          }
          Utf8(s, cp);
          break;
        }
        default:
          s += e;
      }
    }
    // The loop also stops at the end of the text, so reaching here without a quote means the
    // string never closed.
    if (p_ >= t_.size()) Fail("unterminated string");
    ++p_;
    return s;
  }

  std::string_view t_;
  size_t p_ = 0;
};

Json Json::Parse(std::string_view text, std::string* error) {
  try {
    return JsonParser(text).Document();
  } catch (const std::exception& e) {
    if (error) *error = e.what();
    return Json();
  }
}

Json Json::ParseFile(const std::string& path, std::string* error) {
  // The file is read in binary mode so its bytes reach the parser unchanged; an unopenable path
  // gives a null value and the message "cannot open <path>".
  std::ifstream f(path, std::ios::binary);
  if (!f) {
    if (error) *error = "cannot open " + path;
    return Json();
  }
  std::stringstream ss;
  ss << f.rdbuf();
  return Parse(ss.str(), error);
}

}  // namespace vesk::test
