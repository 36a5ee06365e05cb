#include "system/file_commit.h"

#include <filesystem>
#include <system_error>

namespace zelmar {

bool replaceFile(const std::string& path, const std::string& scratch, std::span<const u8> bytes) {
    std::FILE* file = std::fopen(scratch.c_str(), "wb");
    if (!file) return false;
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size() && commitFile(file);
    if (std::fclose(file) != 0) written = false;
    std::error_code renameError;
    if (written) std::filesystem::rename(scratch, path, renameError);
    const bool replaced = written && !renameError;
    // The clean-up has an error code of its own: a failed rename stays a failure.
    std::error_code removeError;
    if (!replaced) std::filesystem::remove(scratch, removeError);
    return replaced;
}

}  // namespace zelmar
