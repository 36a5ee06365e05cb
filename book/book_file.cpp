/*
 * Reads and writes the book file: a four-byte little-endian entry count followed by eight bytes
 * per entry. writeBookFile builds the whole image in memory and hands it with a scratch path to
 * replaceFile.
 */
#include "book/book_file.h"

#include "book/file_bytes.h"
#include "system/file_commit.h"

namespace zelmar {

std::string bookScratchPath(const std::string& path) { return path + ".new"; }

bool writeBookFile(const std::string& path, const std::vector<BookEntry>& entries) {
    std::vector<u8> bytes(kBookHeaderBytes + kBookEntryBytes * entries.size());
    putLittle(bytes.data(), static_cast<u32>(entries.size()), kBookHeaderBytes);
    for (std::size_t i = 0; i < entries.size(); ++i)
        encodeBookEntry(entries[i], bytes.data() + kBookHeaderBytes + kBookEntryBytes * i);
    return replaceFile(path, bookScratchPath(path), bytes);
}

bool readBookFile(const std::string& path, std::vector<BookEntry>& entries) {
    entries.clear();
    std::vector<u8> bytes;
    if (!readFileBytes(path, bytes)) return false;
    if (bytes.size() < static_cast<std::size_t>(kBookHeaderBytes)) return false;
    const i32 count = static_cast<i32>(getLittle(bytes.data(), kBookHeaderBytes));
    // A zero or negative count is an empty book, read successfully.
    if (count <= 0) return true;
    // Trailing bytes short of a whole entry are ignored, as are whole entries beyond the count;
    // too few entries fail, leaving entries empty.
    const std::size_t stored = (bytes.size() - kBookHeaderBytes) / kBookEntryBytes;
    if (stored < static_cast<std::size_t>(count)) return false;
    entries.reserve(static_cast<std::size_t>(count));
    for (i32 i = 0; i < count; ++i) entries.push_back(decodeBookEntry(bytes.data() + kBookHeaderBytes + kBookEntryBytes * i));
    return true;
}

}  // namespace zelmar
