// The main of every test executable: GoogleTest's own, except that a run in
// which every test skipped (missing data, say) exits with kSkipped, so that
// CTest shows it as skipped rather than passed. A failure keeps GoogleTest's
// status; matching "0 tests passed" in the output instead would also hide a
// binary whose only test fails.
#include <gtest/gtest.h>

namespace {
constexpr int kSkipped = 77;  // the SKIP_RETURN_CODE in tests/CMakeLists.txt
}

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    const int status = RUN_ALL_TESTS();
    const testing::UnitTest& run = *testing::UnitTest::GetInstance();
    if (status == 0 && run.successful_test_count() == 0 && run.skipped_test_count() > 0) return kSkipped;
    return status;
}
