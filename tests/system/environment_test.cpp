/*
 * Checks that executablePath gives an absolute path to the existing test binary, and that
 * changeDirectory reports failure without moving when the target is missing.
 */
#include "system/environment.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace zelmar {
namespace {

TEST(Environment, ExecutablePathNamesThisTestProgram) {
    const std::string path = executablePath();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.front(), kPathSeparator);
    EXPECT_EQ(std::filesystem::path(path).filename(), "zelmar_tests");
    EXPECT_TRUE(std::filesystem::exists(path));
}

TEST(Environment, ChangeDirectoryKeepsTheCurrentOneWhenTheTargetIsMissing) {
    const std::filesystem::path before = std::filesystem::current_path();
    EXPECT_FALSE(changeDirectory(before.string() + "/no such folder here"));
    EXPECT_EQ(std::filesystem::current_path(), before);
    EXPECT_TRUE(changeDirectory("/"));
    EXPECT_EQ(std::filesystem::current_path(), "/");
    // Returns to the starting folder so later tests run where they began.
    EXPECT_TRUE(changeDirectory(before.string()));
}

}  // namespace
}  // namespace zelmar
