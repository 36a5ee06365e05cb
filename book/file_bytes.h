#pragma once
#include <string>
#include <vector>

#include "board/types.h"

namespace zelmar {

// The whole content of the file `path` in `bytes`; false when it cannot be opened
// or a read fails part-way (a directory, a device error, no memory for it).
bool readFileBytes(const std::string& path, std::vector<u8>& bytes);

}  // namespace zelmar
