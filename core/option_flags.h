#pragma once
#include <bit>

#include "board/types.h"

namespace zelmar {

// Bits of the option flag word (and of its per-search snapshot).
constexpr u32 kReportLevelMask = 0x3;
constexpr u32 kOptionVerboseUci = 0x4;
constexpr u32 kOptionGuiTimeLag = 0x8;
constexpr u32 kOptionOptimisticSearch = 0x10;
constexpr u32 kOptionBookStyleMask = 0xE0;
constexpr u32 kOptionPlayingStyleMask = 0x300;
constexpr u32 kOptionRetainHash = 0x400;
constexpr int kSelectivityShift = 12;       // "Selectivity" 0..7 in bits 12-14
constexpr u32 kSelectivityMask = 7u << kSelectivityShift;
constexpr u32 kOptionSmartSearch = 0x8000;
constexpr u32 kOptionOwnBook = 0x10000;
constexpr u32 kOptionFutility = 0x40000;
constexpr u32 kOptionLimitStrength = 0x100000;
constexpr u32 kOptionPonder = 0x200000;
constexpr u32 kOptionSharpenPv = 0x400000;
constexpr u32 kOptionExtendSearch = 0x1000000;
constexpr u32 kOptionSwindle = 0x2000000;
constexpr u32 kOptionChess960 = 0x4000000;
constexpr u32 kOptionUseTablebases = 0x8000000;
constexpr u32 kOptionBookLearning = 0x10000000;
constexpr u32 kOptionPositionLearning = 0x20000000;
constexpr u32 kOptionCombinations = 0x40000000;
constexpr u32 kOptionHyperModern = 0x80000000;

// The value of the multi-bit field under `mask` of an option word.
constexpr u32 optionField(u32 flags, u32 mask) { return (flags & mask) >> std::countr_zero(mask); }

}  // namespace zelmar
