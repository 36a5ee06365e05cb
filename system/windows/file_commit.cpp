/*
 * Flushes a stdio stream and then asks the system to write the file to disk.
 */
#include "system/file_commit.h"

#include <io.h>

namespace zelmar {

bool commitFile(std::FILE* file) { return std::fflush(file) == 0 && _commit(_fileno(file)) == 0; }

}  // namespace zelmar
