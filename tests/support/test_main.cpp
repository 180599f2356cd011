/*
 * Runs the linked GoogleTest tests between the sandbox's setUp and finish.
 */
#include <gtest/gtest.h>

#include "support/test_env.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    testenv::setUp();
    return testenv::finish(RUN_ALL_TESTS());
}
