#include "system/file_commit.h"

#include <filesystem>
#include <system_error>

namespace zelmar {

bool replaceFile(const std::string& path, const std::string& scratch, std::span<const u8> bytes) {
    std::FILE* file = std::fopen(scratch.c_str(), "wb");
    if (!file) return false;
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size() && commitFile(file);
    if (std::fclose(file) != 0) written = false;
    std::error_code error;
    if (written) std::filesystem::rename(scratch, path, error);
    if (!written || error) std::filesystem::remove(scratch, error);
    return written && !error;
}

}  // namespace zelmar
