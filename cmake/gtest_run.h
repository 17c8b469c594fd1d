// RUN_ALL_TESTS for every GoogleTest program in this tree. GoogleTest passes
// a run in which no test ran (a --gtest_filter that matches nothing, a
// fixture renamed under a filter); here that run fails, so that coverage
// cannot drop away in silence.
#ifndef RIVO_GTEST_RUN_H
#define RIVO_GTEST_RUN_H

#include <stdio.h>

#include <gtest/gtest.h>

inline int RunAllTestsRequiringOne()
{
    int status = RUN_ALL_TESTS();
    const testing::UnitTest &unit = *testing::UnitTest::GetInstance();
    if (unit.successful_test_count() + unit.failed_test_count() == 0) {
        fprintf(stderr, "No test ran: the filter \"%s\" matches none of this program's tests, "
                        "or every one was skipped.\n",
                GTEST_FLAG_GET(filter).c_str());
        return 1;
    }
    return status;
}

#endif
