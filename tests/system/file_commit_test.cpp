#include "system/file_commit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/shell/run_engine.h"

namespace zelmar {
namespace {

using testing::readWholeFile;

// The new content replaces a file only as a whole; when the last step, the
// rename over the old name, fails, the caller hears of it and the scratch file
// is gone.
TEST(FileCommit, ReplacesTheFileOrReportsWhyNot) {
    testing::TemporaryFolder folder;
    const std::string path = folder.path() + "/data";
    const std::string scratch = path + ".tmp";
    const std::vector<u8> bytes = {'n', 'e', 'w'};

    std::ofstream(path) << "old";
    EXPECT_TRUE(replaceFile(path, scratch, bytes));
    EXPECT_EQ(readWholeFile(path), "new");
    EXPECT_FALSE(std::filesystem::exists(scratch));

    // A folder with something in it cannot be renamed over.
    const std::string occupied = folder.path() + "/occupied";
    std::filesystem::create_directory(occupied);
    std::ofstream(occupied + "/inside") << "kept";
    EXPECT_FALSE(replaceFile(occupied, scratch, bytes));
    EXPECT_TRUE(std::filesystem::is_directory(occupied));
    EXPECT_EQ(readWholeFile(occupied + "/inside"), "kept");
    EXPECT_FALSE(std::filesystem::exists(scratch));
}

}  // namespace
}  // namespace zelmar
