#pragma once
// Runs a test under a real decimal-comma locale (German number formatting: "0,5"), the way the
// Qt programs run for such users: QApplication sets the process locale from the environment.
//
//   TEST(Settings, KeepTheirPoint) {
//     VESK_USE_DECIMAL_COMMA_LOCALE();   // skips with the reason when the locale is not installed
//     ...                                // here printf("%g", 0.5) gives "0,5"
//   }
//   { test::ScopedLocaleEnvironment env(test::kDecimalCommaLocale); RunCli(...); }  // a program
#include <clocale>
#include <cstdlib>
#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace vesk::test {

inline constexpr const char* kDecimalCommaLocale = "de_DE.UTF-8";

// Switches every category of the process locale for its lifetime, then restores the old one.
class ScopedLocale {
 public:
  explicit ScopedLocale(const char* name) {
    const char* old = std::setlocale(LC_ALL, nullptr);
    saved_ = old ? old : "C";
    active_ = std::setlocale(LC_ALL, name) != nullptr;
  }
  ~ScopedLocale() { std::setlocale(LC_ALL, saved_.c_str()); }
  ScopedLocale(const ScopedLocale&) = delete;
  ScopedLocale& operator=(const ScopedLocale&) = delete;

  // Whether the locale was switched and really writes numbers with a decimal comma.
  bool DecimalComma() const {
    const std::lconv* c = std::localeconv();
    return active_ && c && c->decimal_point && std::string(c->decimal_point) == ",";
  }

 private:
  std::string saved_;
  bool active_ = false;
};

// Whether the decimal-comma locale can be used here (the process locale is left as it was).
inline bool HaveDecimalCommaLocale() {
  return ScopedLocale(kDecimalCommaLocale).DecimalComma();
}

// Gives the programs a test starts the locale `name` (LANG and LC_ALL) for its lifetime.
class ScopedLocaleEnvironment {
 public:
  explicit ScopedLocaleEnvironment(const char* name) {
    for (Saved& s : saved_) {
      const char* old = std::getenv(s.variable);
      if (old) s.value = old;
      setenv(s.variable, name, 1);
    }
  }
  ~ScopedLocaleEnvironment() {
    for (const Saved& s : saved_) {
      if (s.value)
        setenv(s.variable, s.value->c_str(), 1);
      else
        unsetenv(s.variable);
    }
  }
  ScopedLocaleEnvironment(const ScopedLocaleEnvironment&) = delete;
  ScopedLocaleEnvironment& operator=(const ScopedLocaleEnvironment&) = delete;

 private:
  struct Saved {
    const char* variable;
    std::optional<std::string> value;
  };
  Saved saved_[2] = {{"LANG", std::nullopt}, {"LC_ALL", std::nullopt}};
};

}  // namespace vesk::test

#define VESK_DECIMAL_COMMA_SKIP_REASON           \
  "locale " << ::vesk::test::kDecimalCommaLocale \
            << " is not available here (scripts/install-deps.sh installs `locales` and generates it)"

// Puts the rest of the current test under the decimal-comma locale, or skips the test with the
// reason when the machine does not have it.
#define VESK_USE_DECIMAL_COMMA_LOCALE()                                                     \
  ::vesk::test::ScopedLocale vesk_decimal_comma_locale_(::vesk::test::kDecimalCommaLocale); \
  if (!vesk_decimal_comma_locale_.DecimalComma()) GTEST_SKIP() << VESK_DECIMAL_COMMA_SKIP_REASON
