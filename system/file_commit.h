#pragma once
#include <cstdio>
#include <span>
#include <string>

#include "system/integers.h"

namespace zelmar {

// Flushes `file` and has the system put its data on the disk; false when either
// step fails (a full disk, for instance). The file stays open.
bool commitFile(std::FILE* file);

// Makes `bytes` the whole content of the file `path`: they are written under the
// name `scratch`, put on the disk and only then renamed over `path`, so a write
// that fails half-way leaves the old file intact. False when anything failed;
// the scratch file is then removed.
bool replaceFile(const std::string& path, const std::string& scratch, std::span<const u8> bytes);

}  // namespace zelmar
