/*
 * Holds the single global settings record and refills it from the current edition's defaults plus
 * fixed values.
 */
#include "core/settings.h"

#include <cstring>

#include "editions/edition.h"

namespace zelmar {

EngineSettings settings;

void resetSettingsToDefaults() {
    const Edition& edition = currentEdition();
    settings.optionFlags = edition.defaultOptionFlags;
    settings.threatDepth = -5;
    // Stored times 16, so this is "Forward Pruning" 10.
    settings.forwardPruning = 10 * 16;
    settings.tablebaseDepth = 4;
    settings.drawValue = 0;
    settings.multiPv = 1;
    // 16 megabytes, kept in kilobytes.
    settings.hashSizeKb = 16 * 1024;
    settings.tablebaseCacheSize = 1024 * 1024;
    settings.tablebasePath[0] = '\0';
    std::strncpy(settings.bookFileName, edition.defaultBookFile, kSettingTextSize - 1);
    // strncpy leaves no terminator when the name is too long, so this cuts names at 159
    // characters.
    settings.bookFileName[kSettingTextSize - 1] = '\0';
    settings.speedLimit = 0;
    settings.fileFlags = kFileAutoSavePgn;
}

}  // namespace zelmar
