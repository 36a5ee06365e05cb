#pragma once
#include "board/types.h"

namespace zelmar {

constexpr int kSettingTextSize = 160;
constexpr u32 kFileAutoSavePgn = 0x1000000;

// Every UCI option's stored value.
struct EngineSettings {
    u32 optionFlags;           // check and combo options, bit by bit
    u32 searchFlags;           // copy of optionFlags taken when a search starts
    i32 threatDepth;           // minus "Threat Depth"
    i32 forwardPruning;        // "Forward Pruning" x 16
    i32 tablebaseDepth;        // "Tablebase Depth"
    i32 drawValue;             // internal draw score, -value x 128 / 100
    u8 multiPv;                // "MultiPV"
    u32 hashSizeKb;            // transposition table size in kilobytes
    i32 tablebaseCacheSize;    // "NalimovCache" in bytes
    char tablebasePath[kSettingTextSize];   // "NalimovPath"
    char bookFileName[kSettingTextSize];    // "Book File"
    i32 eloValue;              // "UCI_Elo" and its range
    i32 eloMinimum;
    i32 eloMaximum;
    u32 speedLimit;            // nodes per second under "UCI_LimitStrength"; 0 no limit
    u32 fileFlags;             // kFileAutoSavePgn: "AutoSave PGN"
};

extern EngineSettings settings;

// Puts the options to this edition's defaults. The search copy of the flags and
// the "UCI_Elo" range are left alone: a search and the speed measurement set them.
void resetSettingsToDefaults();

}  // namespace zelmar
