#include "shell/options.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>

#include "board/castling.h"
#include "book/opening_book.h"
#include "editions/edition.h"
#include "endgame/tablebase.h"
#include "search/position_learning.h"
#include "search/strength.h"
#include "search/transposition_table.h"
#include "shell/engine_state.h"
#include "shell/keywords.h"
#include "core/option_flags.h"
#include "core/settings.h"

namespace zelmar {


namespace {

constexpr const char* kBookStyleNames[] = {"Wild", "Wide", "Varied", "Tournament"};   // field values 1..4
constexpr const char* kPlayingStyleNames[] = {"Active", "Aggressive", "Solid"};        // field values 0..2
constexpr u32 kSelectivityMask = 7u << kSelectivityShift;
constexpr i32 kMegabyte = 1024 * 1024;

// The value of the multi-bit option field under `mask`.
u32 field(u32 mask) { return (settings.optionFlags & mask) >> std::countr_zero(mask); }
void setField(u32 mask, u32 value) {
    settings.optionFlags = (settings.optionFlags & ~mask) | ((value << std::countr_zero(mask)) & mask);
}
void setBit(u32 bit, bool on) { settings.optionFlags = on ? settings.optionFlags | bit : settings.optionFlags & ~bit; }

const char* checkText(u32 bit) { return settings.optionFlags & bit ? "true" : "false"; }

const char* nameOf(std::span<const char* const> names, u32 index) { return index < names.size() ? names[index] : ""; }

// "Zelmar Draw Value" is kept as a score, v x 128 / 100 truncated and negated.
// Each option value gives a different score, so the option value is recovered
// exactly: the smallest magnitude whose conversion reaches the score's.
i32 drawValueOption() {
    const i32 score = -settings.drawValue;
    const i32 magnitude = (std::abs(score) * 100 + 127) / 128;
    return score < 0 ? -magnitude : magnitude;
}

void announceBookState() {
    std::printf("option name Book Status type string default %s\n", bookAnnouncement.status);
    std::printf("option name Book Positions type combo default %d var %d\n", bookAnnouncement.positions,
                bookAnnouncement.positions);
}

// Value readers: each reads the text after "value" and reports whether it is
// acceptable; an unacceptable value leaves the option as it was.

bool readCheck(const char* value, bool& on) {
    if (matchKeyword(value, "true")) {
        on = true;
    } else if (matchKeyword(value, "false")) {
        on = false;
    } else {
        return false;
    }
    return true;
}

bool readSpin(const char* value, i32 minimum, i32 maximum, i32& number) {
    number = readNumber(value);
    return number >= minimum && number <= maximum;
}

bool readChoice(const char* value, std::span<const char* const> names, u32& index) {
    for (index = 0; index < names.size(); ++index) {
        const char* text = value;
        if (matchKeyword(text, names[index])) return true;
    }
    return false;
}

// File names and paths: the rest of the line as received, spaces included.
bool readText(const char* value, char (&text)[kSettingTextSize]) {
    const std::size_t length = std::strlen(value);
    if (length >= kSettingTextSize) return false;
    std::memcpy(text, value, length + 1);
    return true;
}

template <u32 Bit>
void setCheckOption(const char* value) {
    bool on;
    if (readCheck(value, on)) setBit(Bit, on);
}

void setPlayingStyle(const char* value) {
    u32 style;
    if (readChoice(value, kPlayingStyleNames, style)) setField(kOptionPlayingStyleMask, style);
}

void setBookStyle(const char* value) {
    u32 style;
    if (readChoice(value, kBookStyleNames, style)) setField(kOptionBookStyleMask, style + 1);
}

void setSelectivity(const char* value) {
    i32 level;
    if (readSpin(value, 0, 7, level)) setField(kSelectivityMask, static_cast<u32>(level));
}

void setSharpenPv(const char* value) {
    if (currentEdition().hasSharpenPv) setCheckOption<kOptionSharpenPv>(value);
}

void setForwardPruning(const char* value) {
    i32 margin;
    if (readSpin(value, 0, 16, margin)) settings.forwardPruning = margin * 16;
}

// Values up to 128 either way are taken, beyond the announced -100..100.
void setDrawValue(const char* value) {
    i32 centipawns;
    if (readSpin(value, -128, 128, centipawns)) settings.drawValue = -centipawns * 128 / 100;
}

// Without Retain Hash the old entries would only sit in the way: clear them now.
void setRetainHash(const char* value) {
    bool on;
    if (!readCheck(value, on)) return;
    const bool wasOn = (settings.optionFlags & kOptionRetainHash) != 0;
    setBit(kOptionRetainHash, on);
    if (wasOn && !on) clearTable(true);
}

void clearHash(const char*) { clearTable(true); }

void setHash(const char* value) {
    i32 megabytes;
    if (!readSpin(value, 1, 2048, megabytes)) return;
    const u32 kilobytes = static_cast<u32>(megabytes) * 1024;
    // Reallocating wipes the table, so a request for the present size changes nothing.
    if (kilobytes == settings.hashSizeKb) return;
    // The new table holds nothing but, with Position Learning on, the positions of
    // the learning file: what was learned since the last save goes there first.
    if ((settings.optionFlags & kOptionPositionLearning) && learningChanged()) saveLearning();
    settings.hashSizeKb = allocateTable(kilobytes);
}

void setPositionLearning(const char* value) {
    bool on;
    if (!readCheck(value, on)) return;
    const bool wasOn = (settings.optionFlags & kOptionPositionLearning) != 0;
    setBit(kOptionPositionLearning, on);
    // Switched on: the learned positions come back into the table. Switched off:
    // what was learned goes to the file; the table keeps its locked entries.
    if (on && !wasOn) loadLearning();
    if (!on && wasOn && learningChanged()) saveLearning();
}

void setThreatDepth(const char* value) {
    i32 depth;
    if (readSpin(value, 0, 7, depth)) settings.threatDepth = -depth;
}

void setTablebaseDepth(const char* value) {
    i32 depth;
    if (readSpin(value, 0, 7, depth)) settings.tablebaseDepth = depth;
}

void setMultiPv(const char* value) {
    i32 lines;
    if (readSpin(value, 1, 127, lines)) settings.multiPv = static_cast<u8>(lines);
}

void setTablebaseCache(const char* value) {
    i32 megabytes;
    if (!readSpin(value, 1, 256, megabytes)) return;
    settings.tablebaseCacheSize = megabytes * kMegabyte;
    setUpTablebases(false);
}

void setTablebasePath(const char* value) {
    if (!readText(value, settings.tablebasePath)) return;
    setUpTablebases(true);
}

void setBookFile(const char* value) {
    if (!readText(value, settings.bookFileName)) return;
    resetBookStatus();
    openBook();
    announceBookState();
}

void setUciElo(const char* value) {
    i32 elo;
    if (readSpin(value, settings.eloMinimum, settings.eloMaximum, elo)) setElo(elo);
}

void setUciLimitStrength(const char* value) {
    bool on;
    if (readCheck(value, on)) setLimitStrength(on);
}

// Offered to interfaces that ask for it; castling rules come from the positions.
void ignoreChess960(const char*) {}

void setCoreThreads(const char* value) {
    i32 threads;
    if (readSpin(value, 1, engineState.coreThreadsMaximum, threads)) engineState.threadsInUse = threads;
}

void setAutoSavePgn(const char* value) {
    bool on;
    if (!readCheck(value, on)) return;
    settings.fileFlags = on ? settings.fileFlags | kFileAutoSavePgn : settings.fileFlags & ~kFileAutoSavePgn;
}

struct SettableOption {
    const char* name;
    void (*set)(const char* value);   // called with the cursor after "value"
    bool takesValue = true;
};

// Names are tried in this order; the first that matches decides.
constexpr SettableOption kSettableOptions[] = {
    {"Playing Style", setPlayingStyle},
    {"Book Style", setBookStyle},
    {"Selectivity", setSelectivity},
    {"Sharpen PV", setSharpenPv},
    {"Optimistic Search", setCheckOption<kOptionOptimisticSearch>},
    {"Futility", setCheckOption<kOptionFutility>},
    {"Forward Pruning", setForwardPruning},
    {"Zelmar Draw Value", setDrawValue},
    {"Retain Hash", setRetainHash},
    {"Smart Search", setCheckOption<kOptionSmartSearch>},
    {"Swindle", setCheckOption<kOptionSwindle>},
    {"Ponder", setCheckOption<kOptionPonder>},
    {"Clear Hash", clearHash, false},
    {"Hash", setHash},
    {"Use Tablebases", setCheckOption<kOptionUseTablebases>},
    {"Book Learning", setCheckOption<kOptionBookLearning>},
    {"Position Learning", setPositionLearning},
    {"Combinations", setCheckOption<kOptionCombinations>},
    {"Extend Search", setCheckOption<kOptionExtendSearch>},
    {"Hyper-Modern Play", setCheckOption<kOptionHyperModern>},
    {"Threat Depth", setThreatDepth},
    {"Tablebase Depth", setTablebaseDepth},
    {"OwnBook", setCheckOption<kOptionOwnBook>},
    {"MultiPV", setMultiPv},
    {"NalimovCache", setTablebaseCache},
    {"NalimovPath", setTablebasePath},
    {"Book File", setBookFile},
    {"UCI_Elo", setUciElo},
    {"UCI_LimitStrength", setUciLimitStrength},
    {"UCI_Chess960", ignoreChess960},
    {"GUI Time Lag", setCheckOption<kOptionGuiTimeLag>},
    {"Verbose UCI", setCheckOption<kOptionVerboseUci>},
    {"Core Threads", setCoreThreads},
    {"AutoSave PGN", setAutoSavePgn},
};

}  // namespace

const char* bookStyleName(u32 flags) {
    return nameOf(kBookStyleNames, ((flags & kOptionBookStyleMask) >> std::countr_zero(kOptionBookStyleMask)) - 1);
}

const char* playingStyleName(u32 flags) {
    return nameOf(kPlayingStyleNames, (flags & kOptionPlayingStyleMask) >> std::countr_zero(kOptionPlayingStyleMask));
}

void announceOptions() {
    const Edition& edition = currentEdition();
    std::printf("option name Ponder type check default true\n");
    std::printf("option name Core Threads type spin min 1 max %d default %d\n", engineState.coreThreadsMaximum,
                engineState.coreThreadsMaximum);
    std::printf("option name OwnBook type check default %s\n", checkText(kOptionOwnBook));
    std::printf("option name Book File type string default %s\n", settings.bookFileName);
    announceBookState();
    std::printf("option name Book Style type combo default %s var Wild var Wide var Varied var Tournament\n",
                bookStyleName(settings.optionFlags));
    std::printf("option name Book Learning type check default %s\n", checkText(kOptionBookLearning));
    std::printf("option name Position Learning type check default %s\n", checkText(kOptionPositionLearning));
    std::printf("option name Hash type spin min 1 max 2048 default %u\n", settings.hashSizeKb / 1024);
    std::printf("option name Clear Hash type button\n");
    std::printf("option name Retain Hash type check default %s\n", checkText(kOptionRetainHash));
    std::printf("option name Use Tablebases type check default %s\n", checkText(kOptionUseTablebases));
    std::printf("option name Tablebase Depth type spin min 0 max 7 default %d\n", settings.tablebaseDepth);
    std::printf("option name NalimovCache type spin min 1 max 256 default %d\n",
                settings.tablebaseCacheSize / kMegabyte);
    std::printf("option name NalimovPath type string default %s\n", settings.tablebasePath);
    std::printf("option name Zelmar Draw Value type spin min -100 max 100 default %d\n", drawValueOption());
    std::printf("option name Playing Style type combo default %s var Active var Aggressive var Solid\n",
                playingStyleName(settings.optionFlags));
    std::printf("option name Selectivity type spin min 0 max 7 default %u\n", field(kSelectivityMask));
    std::printf("option name Forward Pruning type spin min 0 max 16 default %d\n", settings.forwardPruning / 16);
    std::printf("option name Threat Depth type spin min 0 max 7 default %d\n", -settings.threatDepth);
    std::printf("option name Smart Search type check default %s\n", checkText(kOptionSmartSearch));
    std::printf("option name Futility type check default %s\n", checkText(kOptionFutility));
    if (edition.hasSharpenPv)
        std::printf("option name Sharpen PV type check default %s\n", checkText(kOptionSharpenPv));
    std::printf("option name Optimistic Search type check default %s\n", checkText(kOptionOptimisticSearch));
    std::printf("option name Combinations type check default %s\n", checkText(kOptionCombinations));
    std::printf("option name Extend Search type check default %s\n", checkText(kOptionExtendSearch));
    std::printf("option name Hyper-Modern Play type check default %s\n", checkText(kOptionHyperModern));
    std::printf("option name Swindle type check default %s\n", checkText(kOptionSwindle));
    std::printf("option name GUI Time Lag type check default false\n");
    std::printf("option name Verbose UCI type check default false\n");
    std::printf("option name AutoSave PGN type check default true\n");
    std::printf("option name UCI_Elo type spin min %d max %d default %d\n", settings.eloMinimum, settings.eloMaximum,
                settings.eloValue);
    std::printf("option name UCI_LimitStrength type check default false\n");
    std::printf("option name UCI_Chess960 type check default false\n");
    std::printf("option name MultiPV type spin min 1 max 127 default %d\n", settings.multiPv);
    std::printf("option name UCI_EngineAbout type string default %s by %s\n", edition.engineName, kAuthorText);
}

void setOption(const char* cursor) {
    for (const SettableOption& option : kSettableOptions) {
        if (!matchKeyword(cursor, option.name)) continue;
        if (option.takesValue && !matchKeyword(cursor, "value")) return;
        option.set(cursor);
        return;
    }
}

void mirrorChess960Option() { setBit(kOptionChess960, castlingSetup.chess960); }

}  // namespace zelmar
