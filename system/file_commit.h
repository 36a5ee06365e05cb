#pragma once
#include <cstdio>

namespace zelmar {

// Flushes `file` and has the system put its data on the disk; false when either
// step fails (a full disk, for instance). The file stays open.
bool commitFile(std::FILE* file);

}  // namespace zelmar
