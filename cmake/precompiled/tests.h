// The test framework's headers, which every test source includes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
