/*
 * Tests LineInput on a pipe and on a file. readLine hands out one line at a time, newline kept.
 * readable and bytesAvailable also count bytes already pulled into the reader's own buffer. End of
 * input shows as -1 from bytesAvailable and as a false read.
 */
#include "system/console.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

namespace zelmar {
namespace {

// A pipe whose reading end feeds a LineInput, as standard input does for the engine.
class PipeInput : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(pipe(ends), 0); }
    void TearDown() override {
        close(ends[0]);
        // closeWriter sets the end to -1, so a test that already closed the writer is not closed
        // twice here.
        closeWriter();
    }

    void send(const std::string& text) { ASSERT_EQ(write(ends[1], text.data(), text.size()), static_cast<ssize_t>(text.size())); }
    void closeWriter() {
        if (ends[1] >= 0) close(ends[1]);
        ends[1] = -1;
    }
    std::string nextLine(LineInput& input, int capacity = 4096) {
        // The buffer holds 4096 chars, so a capacity above that would overrun it.
        char line[4096];
        return input.readLine(line, capacity) ? std::string(line) : std::string("<none>");
    }

    int ends[2] = {-1, -1};
};

TEST_F(PipeInput, ASecondLineReadAlongWithTheFirstCountsAsWaiting) {
    LineInput input(ends[0]);
    send("uci\nisready\n");
    EXPECT_EQ(nextLine(input), "uci\n");
    // The pipe itself is empty now; the second line sits in the reader's buffer.
    EXPECT_TRUE(input.readable());
    // 8 is the length of "isready\n", all of it in the reader's buffer.
    EXPECT_EQ(input.bytesAvailable(), 8);
    EXPECT_EQ(nextLine(input), "isready\n");
    EXPECT_FALSE(input.readable());
    EXPECT_EQ(input.bytesAvailable(), 0);

    send("quit\n");
    EXPECT_TRUE(input.readable());
    EXPECT_EQ(input.bytesAvailable(), 5);
    EXPECT_EQ(nextLine(input), "quit\n");
}

TEST_F(PipeInput, EndOfInputIsReportedByTheQueryAndTheRead) {
    LineInput input(ends[0]);
    send("go\nlast words");
    closeWriter();
    EXPECT_EQ(nextLine(input), "go\n");
    // 10 is the length of "last words", which is still buffered after the writer closed.
    EXPECT_EQ(input.bytesAvailable(), 10);
    EXPECT_EQ(nextLine(input), "last words");   // a last line without newline still counts
    EXPECT_EQ(input.bytesAvailable(), -1);
    EXPECT_TRUE(input.readable());              // a read would not block: it meets the end
    char line[16];
    errno = EINVAL;
    EXPECT_FALSE(input.readLine(line, sizeof line));
    // The read at the end sets errno to 0, overwriting the EINVAL planted just before it.
    EXPECT_EQ(errno, 0);
    EXPECT_FALSE(input.readLine(line, sizeof line));
}

TEST_F(PipeInput, AnOverLongLineComesInPieces) {
    LineInput input(ends[0]);
    send("abcdefghij\n");
    // A capacity of 5 leaves room for 4 characters plus the terminator, so the 11-byte line comes
    // out as "abcd", "efgh", "ij\n".
    EXPECT_EQ(nextLine(input, 5), "abcd");
    EXPECT_EQ(nextLine(input, 5), "efgh");
    EXPECT_EQ(nextLine(input, 5), "ij\n");
}

TEST(FileInput, AFileReadToItsEndReportsTheEnd) {
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    std::fputs("uci\nquit\n", file);
    std::fflush(file);
    std::rewind(file);
    LineInput input(fileno(file));
    // 9 is "uci\n" (4 bytes) plus "quit\n" (5 bytes), the unread length of the file.
    EXPECT_EQ(input.bytesAvailable(), 9);
    char line[64];
    ASSERT_TRUE(input.readLine(line, sizeof line));
    EXPECT_STREQ(line, "uci\n");
    ASSERT_TRUE(input.readLine(line, sizeof line));
    EXPECT_STREQ(line, "quit\n");
    EXPECT_EQ(input.bytesAvailable(), -1);
    std::fclose(file);
}

}  // namespace
}  // namespace zelmar
