/*
 * Reports facts about the Windows host (processor count, the user's application data folder, the
 * running executable's path) and changes the working directory.
 */
#include "system/environment.h"

#include <windows.h>

#include <cstdlib>

namespace zelmar {

const char kPathSeparator = '\\';

int processorCount() {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    // A count of zero is reported as 1.
    return info.dwNumberOfProcessors == 0 ? 1 : static_cast<int>(info.dwNumberOfProcessors);
}

std::string userDataRoot() {
    const char* appData = std::getenv("APPDATA");
    return appData != nullptr ? appData : "";
}

bool changeDirectory(const std::string& folder) { return SetCurrentDirectoryA(folder.c_str()) != 0; }

std::string executablePath() {
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    // A failed call or a truncated path gives an empty string.
    if (length == 0 || length >= sizeof path) return {};
    return std::string(path, length);
}

}  // namespace zelmar
