// Drives the built zelmar-book with files it must refuse.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/shell/run_engine.h"

namespace zelmar {
namespace {

// Inputs that are no regular file (a directory, an endless device), a book that
// cannot be written (a missing folder, a directory) and a book that is one of the
// inputs under another spelling of its name (or whose scratch file would be) are
// refused: one line on standard error naming the file, exit status 1, every input unchanged and
// no book written.
TEST(BookTool, RefusesFilesItCannotReadOrMustNotReplace) {
    testing::TemporaryFolder folder;
    const std::string games = "[Event \"x\"]\n\n1.e4 e5 2.Nf3 *\n";
    const std::string polyglot(32, '\x11');
    const std::string here = folder.path();
    std::filesystem::create_directory(here + "/folder");
    std::filesystem::create_directory(here + "/sub");
    std::ofstream(here + "/games.pgn", std::ios::binary) << games;
    std::ofstream(here + "/book.bin", std::ios::binary) << polyglot;
    std::ofstream(here + "/new.zbk.new", std::ios::binary) << games;
    std::filesystem::create_hard_link(here + "/games.pgn", here + "/alias.pgn");

    struct Case {
        std::vector<std::string> arguments;
        std::string message;
    };
    const Case cases[] = {
        {{"from-pgn", "folder", "-o", "new.zbk"}, "cannot read folder"},
        {{"from-pgn", "games.pgn", "/dev/zero", "-o", "new.zbk"}, "cannot read /dev/zero"},
        {{"from-polyglot", "folder", "-o", "new.zbk"}, "cannot read folder"},
        {{"from-polyglot", "/dev/zero", "-o", "new.zbk"}, "cannot read /dev/zero"},
        {{"dump", "folder"}, "cannot read folder"},
        {{"from-pgn", "games.pgn", "-o", "missing/new.zbk"}, "cannot write missing/new.zbk"},
        {{"from-pgn", "games.pgn", "-o", "folder"}, "cannot write folder"},
        {{"from-pgn", "games.pgn", "-o", "sub/../games.pgn"},
         "cannot write sub/../games.pgn: it would replace the input games.pgn"},
        {{"from-pgn", "games.pgn", "-o", "alias.pgn"}, "cannot write alias.pgn: it would replace the input games.pgn"},
        {{"from-polyglot", "book.bin", "-o", here + "/book.bin"},
         "cannot write " + here + "/book.bin: it would replace the input book.bin"},
        {{"from-pgn", "new.zbk.new", "-o", "new.zbk"}, "cannot write new.zbk: it would replace the input new.zbk.new"},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const std::string& word : c.arguments) shown += word + " ";
        SCOPED_TRACE(shown);
        testing::RunOptions options;
        options.workingDirectory = here;
        options.timeLimitMs = 10000;
        // Standard error joins standard output, where the test can read it.
        options.arguments = {"-c", "exec \"$0\" \"$@\" 2>&1", ZELMAR_BUILD_DIR "/zelmar-book"};
        options.arguments.insert(options.arguments.end(), c.arguments.begin(), c.arguments.end());
        const testing::ProgramRun run = testing::runProgram("/bin/sh", "", options);
        EXPECT_EQ(run.exitStatus, 1) << run.output;
        const std::vector<std::string> lines = testing::splitLines(run.output);
        EXPECT_EQ(std::count(lines.begin(), lines.end(), c.message), 1) << run.output;
        EXPECT_EQ(testing::readWholeFile(here + "/games.pgn"), games);
        EXPECT_EQ(testing::readWholeFile(here + "/alias.pgn"), games);
        EXPECT_EQ(testing::readWholeFile(here + "/book.bin"), polyglot);
        EXPECT_EQ(testing::readWholeFile(here + "/new.zbk.new"), games);
        EXPECT_FALSE(std::filesystem::exists(here + "/new.zbk"));
        EXPECT_TRUE(std::filesystem::is_directory(here + "/folder"));
    }
}

}  // namespace
}  // namespace zelmar
