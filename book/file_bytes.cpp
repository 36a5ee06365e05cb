#include "book/file_bytes.h"

#include <exception>
#include <fstream>
#include <iterator>

namespace zelmar {

bool readFileBytes(const std::string& path, std::vector<u8>& bytes) {
    bytes.clear();
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    // The stream buffer reports a failed read by throwing.
    try {
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } catch (const std::exception&) {
        bytes.clear();
        return false;
    }
    return true;
}

}  // namespace zelmar
