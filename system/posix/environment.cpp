/*
 * POSIX answers to the environment queries, read from environment variables and /proc.
 */
#include "system/environment.h"

#include <unistd.h>

#include <cstdlib>
#include <thread>

namespace zelmar {

const char kPathSeparator = '/';

int processorCount() {
    const unsigned count = std::thread::hardware_concurrency();
    // hardware_concurrency returns 0 when the count is unknown, hence the floor of 1.
    return count == 0 ? 1 : static_cast<int>(count);
}

namespace {

const char* environmentValue(const char* name) {
    const char* value = std::getenv(name);
    // A variable set to an empty string counts as unset, so the next choice is tried.
    return value != nullptr && value[0] != '\0' ? value : nullptr;
}

}  // namespace

std::string userDataRoot() {
    if (const char* appData = environmentValue("APPDATA")) return appData;
    if (const char* xdgData = environmentValue("XDG_DATA_HOME")) return xdgData;
    if (const char* home = environmentValue("HOME")) return std::string(home) + "/.local/share";
    return {};
}

bool changeDirectory(const std::string& folder) { return chdir(folder.c_str()) == 0; }

std::string executablePath() {
    char path[4096];
    // readlink writes no NUL, so the returned length builds the string, and a longer path comes
    // back cut at 4095 bytes.
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return {};
    return std::string(path, static_cast<std::size_t>(length));
}

}  // namespace zelmar
