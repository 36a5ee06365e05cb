/*
 * fsync moves the flushed data from the system's cache to the disk.
 */
#include "system/file_commit.h"

#include <unistd.h>

namespace zelmar {

bool commitFile(std::FILE* file) { return std::fflush(file) == 0 && fsync(fileno(file)) == 0; }

}  // namespace zelmar
