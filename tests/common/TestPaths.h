#pragma once
// Where the tests find their data: small fixtures of our own under tests/data, and the real
// files of other producers in the shared test-data folder (absent in a user's fresh clone).
#include <filesystem>
#include <string>

namespace vesk::test {

inline std::filesystem::path SharedDir() { return std::filesystem::path(VESK_SHARED_DIR); }
inline std::filesystem::path SharedTestData() { return SharedDir() / "testdata"; }
inline bool HaveSharedTestData() { return std::filesystem::exists(SharedTestData() / "EXPECTED.json"); }
inline std::filesystem::path OwnTestData() { return std::filesystem::path(VESK_TEST_DATA_DIR); }

}  // namespace vesk::test

// Skips the current test with a clear reason when the shared real-file data is not present.
#define VESK_REQUIRE_SHARED_TESTDATA()                                                        \
  do {                                                                                        \
    if (!::vesk::test::HaveSharedTestData())                                                  \
      GTEST_SKIP() << "shared test data not found at " << ::vesk::test::SharedTestData()      \
                   << " (place the shared folder beside the repository to run this test)";   \
  } while (0)
