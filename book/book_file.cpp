#include "book/book_file.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "system/file_commit.h"

namespace zelmar {

bool writeBookFile(const std::string& path, const std::vector<BookEntry>& entries) {
    std::vector<u8> bytes(kBookHeaderBytes + kBookEntryBytes * entries.size());
    const u32 count = static_cast<u32>(entries.size());
    for (int i = 0; i < kBookHeaderBytes; ++i) bytes[i] = static_cast<u8>(count >> (8 * i));
    for (std::size_t i = 0; i < entries.size(); ++i)
        encodeBookEntry(entries[i], bytes.data() + kBookHeaderBytes + kBookEntryBytes * i);

    const std::string scratch = path + ".new";
    std::FILE* file = std::fopen(scratch.c_str(), "wb");
    if (!file) return false;
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size() && commitFile(file);
    if (std::fclose(file) != 0) written = false;
    std::error_code error;
    if (written) std::filesystem::rename(scratch, path, error);
    if (!written || error) std::filesystem::remove(scratch, error);
    return written && !error;
}

bool readBookFile(const std::string& path, std::vector<BookEntry>& entries) {
    entries.clear();
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    const std::vector<u8> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (bytes.size() < static_cast<std::size_t>(kBookHeaderBytes)) return false;
    u32 header = 0;
    for (int i = 0; i < kBookHeaderBytes; ++i) header |= static_cast<u32>(bytes[i]) << (8 * i);
    const i32 count = static_cast<i32>(header);
    if (count <= 0) return true;
    const std::size_t stored = (bytes.size() - kBookHeaderBytes) / kBookEntryBytes;
    if (stored < static_cast<std::size_t>(count)) return false;
    entries.reserve(static_cast<std::size_t>(count));
    for (i32 i = 0; i < count; ++i) entries.push_back(decodeBookEntry(bytes.data() + kBookHeaderBytes + kBookEntryBytes * i));
    return true;
}

}  // namespace zelmar
