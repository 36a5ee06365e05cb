#include "book/book_builder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include <unistd.h>

#include "book/book_file.h"
#include "book/polyglot_book.h"
#include "tests/support/files.h"

namespace zelmar {
namespace {

using testing::fileBytes;

TEST(BookWeights, ScaleToTheBestMoveOfThePosition) {
    struct Case {
        u64 value, best;
        int weight;
    };
    const Case cases[] = {
        {10, 10, 7}, {5, 10, 4},    // 3.5 rounds up
        {9, 10, 6},  {1, 14, 1},    // exactly half a step still counts
        {1, 15, 0},  {0, 10, 0},    // too light, or never good
        {3, 0, 0},   {3745, 12135, 2},
    };
    for (const Case& c : cases) EXPECT_EQ(scaledStaticWeight(c.value, c.best), c.weight) << c.value << "/" << c.best;
}

u16 squares(int from, int to) { return static_cast<u16>(from << 6 | to); }

TEST(BookAssembly, SortsGroupsTrimsAndSeedsLearnedWeights) {
    std::vector<BookCandidate> candidates;
    // Two positions share key 0x90000001 and differ in the check byte; their moves
    // arrive interleaved. Keys above 2^31 must sort after small ones.
    for (int i = 0; i < 14; ++i)
        candidates.push_back({0x90000001u, 0x22, squares(8 + i % 8, 16 + i), 1 + i % 7, static_cast<u64>(i)});
    candidates.push_back({0x90000001u, 0x11, squares(12, 28), 3, 0});
    candidates.push_back({0x90000001u, 0x11, squares(12, 28), 2, 0});   // the same move again, lighter
    candidates.push_back({0x90000001u, 0x11, squares(11, 27), 0, 99});  // weight 0
    candidates.push_back({0x00000005u, 0x01, squares(6, 21), 5, 1});
    candidates.push_back({0x00000005u, 0x01, squares(1, 18), 5, 2});    // equal weight, backed more strongly
    candidates.push_back({0x00000007u, 0x01, squares(1, 16), 0, 1});    // a position without any weight

    const std::vector<BookEntry> book = assembleBook(candidates);
    const BookSize size = bookSize(book);
    EXPECT_EQ(size.positions, 3);
    EXPECT_EQ(size.entries, 2 + 1 + kBookMovesPerPosition);

    ASSERT_EQ(book.size(), 15u);
    EXPECT_EQ(book[0].key, 0x5u);
    EXPECT_EQ(book[0].moveWord & kBookSquaresMask, squares(1, 18));
    EXPECT_EQ(book[1].moveWord & kBookSquaresMask, squares(6, 21));
    EXPECT_EQ(book[2].check, 0x11);
    EXPECT_EQ(book[2].moveWord, bookMoveWord(12, 28, 3));
    for (std::size_t i = 3; i < book.size(); ++i) {
        EXPECT_EQ(book[i].key, 0x90000001u);
        EXPECT_EQ(book[i].check, 0x22);
        if (i > 3) {
            EXPECT_GE(bookStaticWeight(book[i - 1].moveWord), bookStaticWeight(book[i].moveWord)) << i;
        }
    }
    // Of the 14 moves (weights 1..7 twice) the two of weight 1 are cut.
    EXPECT_EQ(bookStaticWeight(book.back().moveWord), 2);
    for (const BookEntry& e : book) {
        EXPECT_EQ(bookLearnedWeight(e.learning), 4 * bookStaticWeight(e.moveWord));
        EXPECT_EQ(e.learning & 0xE0, 0);
    }
}

TEST(BookFile, WritesCountAndLittleEndianEntriesInPlace) {
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("zelmar-book-file-" + std::to_string(getpid()) + ".zbk");
    std::filesystem::remove(path);
    const std::vector<BookEntry> entries = {{0x01020304u, 0xA1B2, 0x1C, 0xD4}, {0xFFFFFFFEu, 0x731C, 0x1C, 0x00}};
    ASSERT_TRUE(writeBookFile(path.string(), entries));
    EXPECT_FALSE(std::filesystem::exists(path.string() + ".new"));

    const std::string bytes = fileBytes(path);
    const std::vector<char> expectedStart = {2, 0, 0, 0, 0x04, 0x03, 0x02, 0x01, char(0xB2), char(0xA1), 0x1C, char(0xD4)};
    ASSERT_EQ(bytes.size(), 4u + 8u * entries.size());
    EXPECT_TRUE(std::equal(expectedStart.begin(), expectedStart.end(), bytes.begin()));

    std::vector<BookEntry> read;
    ASSERT_TRUE(readBookFile(path.string(), read));
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[1].key, 0xFFFFFFFEu);
    EXPECT_EQ(read[1].moveWord, 0x731C);

    // A file shorter than its count says is refused, not half read.
    std::filesystem::resize_file(path, bytes.size() - 1);
    EXPECT_FALSE(readBookFile(path.string(), read));
    std::filesystem::remove(path);
}

// A file whose reading fails part-way (here a directory, which opens but cannot be
// read) is no book of either format: the readers say so instead of throwing.
TEST(BookFile, AFileThatCannotBeReadIsRefused) {
    const std::string folder = std::filesystem::temp_directory_path().string();
    std::vector<BookEntry> book;
    EXPECT_FALSE(readBookFile(folder, book));
    std::vector<PolyglotEntry> polyglot;
    EXPECT_FALSE(loadPolyglotBook(folder, polyglot));
}

}  // namespace
}  // namespace zelmar
