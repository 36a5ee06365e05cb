#pragma once
#include <string>

namespace zelmar {

// The character between the folders of a path: '\\' on Windows, '/' elsewhere.
extern const char kPathSeparator;

// Number of processors the system reports (at least 1).
int processorCount();

// Folder under which per-user application data lives: %APPDATA% on Windows; on
// other systems $APPDATA when set, else $XDG_DATA_HOME, else ~/.local/share.
// Empty when none of these can be found.
std::string userDataRoot();

// Makes `folder` the current directory; false (and no change) when it does not exist.
bool changeDirectory(const std::string& folder);

// Full path of the running program; empty when the system does not tell.
std::string executablePath();

}  // namespace zelmar
