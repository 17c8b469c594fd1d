// The main of the GoogleTest programs that need no main of their own.
#include "gtest_run.h"

int main(int argc, char **argv)
{
    testing::InitGoogleTest(&argc, argv);
    return RunAllTestsRequiringOne();
}
