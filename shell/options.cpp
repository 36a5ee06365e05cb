#include "shell/options.h"

#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>

#include "board/castling.h"
#include "book/opening_book.h"
#include "core/option_flags.h"
#include "core/settings.h"
#include "editions/edition.h"
#include "endgame/tablebase.h"
#include "search/position_learning.h"
#include "search/strength.h"
#include "search/transposition_table.h"
#include "shell/engine_state.h"
#include "shell/keywords.h"

namespace zelmar {


namespace {

constexpr const char* kBookStyleNames[] = {"Wild", "Wide", "Varied", "Tournament"};   // field values 1..4
constexpr const char* kPlayingStyleNames[] = {"Active", "Aggressive", "Solid"};        // field values 0..2
constexpr i32 kMegabyte = 1024 * 1024;

// The value of the multi-bit option field under `mask`.
u32 field(u32 mask) { return optionField(settings.optionFlags, mask); }
void setField(u32 mask, u32 value) {
    settings.optionFlags = (settings.optionFlags & ~mask) | ((value << std::countr_zero(mask)) & mask);
}
void setBit(u32 bit, bool on) { settings.optionFlags = on ? settings.optionFlags | bit : settings.optionFlags & ~bit; }

const char* nameOf(std::span<const char* const> names, u32 index) { return index < names.size() ? names[index] : ""; }

// How an option is offered to the interface: the word after "type" and what follows it.
enum class OptionKind {
    Check,     // "default true|false"
    Spin,      // "min %d max %d default %d"
    Combo,     // "default %s var %s ..." with the row's choices
    String,    // "default %s", the rest of the line
    Button,    // nothing more; set without a value
    Readout,   // a number shown as a combo whose only choice is itself: the
               // interface displays it and has nothing to choose
};

// A value passed between the table and an option: the state of a check (1 or 0),
// the number of a spin or a readout, the index of a combo's choice (when set) or
// its name (when shown), the text of a string.
struct OptionValue {
    i32 number = 0;
    const char* text = "";
};

struct Range {
    i32 minimum;
    i32 maximum;
};

template <i32 Minimum, i32 Maximum>
Range between() { return {Minimum, Maximum}; }

// One option: everything the announcement and "setoption" need to know about it.
struct OptionRow {
    const char* name;
    OptionKind kind;
    Range (*range)() = nullptr;                  // spin: the announced range, also the accepted one ...
    Range (*accepts)() = nullptr;                // ... unless this wider range is given
    std::span<const char* const> choices = {};   // combo
    OptionValue (*shown)() = nullptr;            // the value after "default"
    void (*set)(OptionValue) = nullptr;          // takes a value already read and checked; none: announced only
    bool Edition::*presentIf = nullptr;          // none: offered by both editions
};

bool present(const OptionRow& row) { return row.presentIf == nullptr || currentEdition().*row.presentIf; }

// Value readers: each reads the text after "value" and reports whether it is
// acceptable for the row; an unacceptable value leaves the option as it was.

bool readCheck(const char* text, i32& on) {
    if (matchKeyword(text, "true")) {
        on = 1;
    } else if (matchKeyword(text, "false")) {
        on = 0;
    } else {
        return false;
    }
    return true;
}

bool readChoice(const char* text, std::span<const char* const> names, i32& index) {
    for (index = 0; index < static_cast<i32>(names.size()); ++index) {
        const char* value = text;
        if (matchKeyword(value, names[index])) return true;
    }
    return false;
}

bool readValue(const OptionRow& row, const char* text, OptionValue& value) {
    switch (row.kind) {
        case OptionKind::Check:
            return readCheck(text, value.number);
        case OptionKind::Spin: {
            const Range range = (row.accepts != nullptr ? row.accepts : row.range)();
            value.number = readNumber(text);
            return value.number >= range.minimum && value.number <= range.maximum;
        }
        case OptionKind::Combo:
            return readChoice(text, row.choices, value.number);
        case OptionKind::String:
            // File names and paths: the rest of the line as received, spaces included,
            // short enough for the settings' text fields.
            value.text = text;
            return std::strlen(text) < kSettingTextSize;
        default:
            return false;   // buttons and readouts carry no value
    }
}

// The text after "option name ": name, kind and what the kind shows.
std::string describe(const OptionRow& row) {
    const OptionValue value = row.shown != nullptr ? row.shown() : OptionValue{};
    std::string line = std::string(row.name) + " type ";
    switch (row.kind) {
        case OptionKind::Check:
            return line + "check default " + (value.number != 0 ? "true" : "false");
        case OptionKind::Spin: {
            const Range range = row.range();
            return line + "spin min " + std::to_string(range.minimum) + " max " + std::to_string(range.maximum) +
                   " default " + std::to_string(value.number);
        }
        case OptionKind::Combo:
            line += "combo default " + std::string(value.text);
            for (const char* choice : row.choices) line += " var " + std::string(choice);
            return line;
        case OptionKind::String:
            return line + "string default " + value.text;
        case OptionKind::Button:
            return line + "button";
        case OptionKind::Readout:
            return line + "combo default " + std::to_string(value.number) + " var " + std::to_string(value.number);
    }
    return line;
}

void announce(const OptionRow& row) { std::printf("option name %s\n", describe(row).c_str()); }

// Getters: the value each line shows.

template <u32 Bit>
OptionValue flagShown() { return {(settings.optionFlags & Bit) != 0 ? 1 : 0}; }

// These lines show the engine's start value whatever has been set since.
template <i32 Number>
OptionValue startValue() { return {Number}; }

// Every processor the engine may use is offered, and offered as the default.
Range coreThreadsRange() { return {1, engineState.coreThreadsMaximum}; }
OptionValue coreThreadsShown() { return {engineState.coreThreadsMaximum}; }

OptionValue bookFileShown() { return {0, settings.bookFileName}; }
OptionValue bookStatusShown() { return {0, bookAnnouncement.status}; }
OptionValue bookPositionsShown() { return {bookAnnouncement.positions}; }
OptionValue bookStyleShown() { return {0, bookStyleName(settings.optionFlags)}; }
OptionValue hashShown() { return {static_cast<i32>(settings.hashSizeKb / 1024)}; }
OptionValue tablebaseDepthShown() { return {settings.tablebaseDepth}; }
OptionValue tablebaseCacheShown() { return {settings.tablebaseCacheSize / kMegabyte}; }
OptionValue tablebasePathShown() { return {0, settings.tablebasePath}; }

// "Zelmar Draw Value" is kept as a score, v x 128 / 100 truncated and negated.
// Each option value gives a different score, so the option value is recovered
// exactly: the smallest magnitude whose conversion reaches the score's.
OptionValue drawValueShown() {
    const i32 score = -settings.drawValue;
    const i32 magnitude = (std::abs(score) * 100 + 127) / 128;
    return {score < 0 ? -magnitude : magnitude};
}

OptionValue playingStyleShown() { return {0, playingStyleName(settings.optionFlags)}; }
OptionValue selectivityShown() { return {static_cast<i32>(field(kSelectivityMask))}; }
OptionValue forwardPruningShown() { return {settings.forwardPruning / 16}; }
OptionValue threatDepthShown() { return {-settings.threatDepth}; }
Range eloRange() { return {settings.eloMinimum, settings.eloMaximum}; }
OptionValue eloShown() { return {settings.eloValue}; }
OptionValue multiPvShown() { return {settings.multiPv}; }

OptionValue aboutShown() {
    static const std::string about = std::string(currentEdition().engineName) + " by " + kAuthorText;
    return {0, about.c_str()};
}

// Setters: each receives a value its row has read and range-tested.

template <u32 Bit>
void setFlag(OptionValue value) { setBit(Bit, value.number != 0); }

void setCoreThreads(OptionValue value) { engineState.threadsInUse = value.number; }

void announceBookState();

// The interface learns at once whether the new book could be opened.
void setBookFile(OptionValue value) {
    std::memcpy(settings.bookFileName, value.text, std::strlen(value.text) + 1);
    resetBookStatus();
    openBook();
    announceBookState();
}

void setBookStyle(OptionValue value) { setField(kOptionBookStyleMask, static_cast<u32>(value.number) + 1); }

void setPositionLearning(OptionValue value) {
    const bool on = value.number != 0;
    const bool wasOn = (settings.optionFlags & kOptionPositionLearning) != 0;
    setBit(kOptionPositionLearning, on);
    // Switched on: the learned positions come back into the table. Switched off:
    // what was learned goes to the file; the table keeps its locked entries.
    if (on && !wasOn) loadLearning();
    if (!on && wasOn && learningChanged()) saveLearning();
}

void setHash(OptionValue value) {
    const u32 kilobytes = static_cast<u32>(value.number) * 1024;
    // Reallocating wipes the table, so a request for the present size changes nothing.
    if (kilobytes == settings.hashSizeKb) return;
    // The new table holds nothing but, with Position Learning on, the positions of
    // the learning file: what was learned since the last save goes there first.
    if ((settings.optionFlags & kOptionPositionLearning) && learningChanged()) saveLearning();
    settings.hashSizeKb = allocateTable(kilobytes);
}

void clearHash(OptionValue) { clearTable(true); }

// Without Retain Hash the old entries would only sit in the way: clear them now.
void setRetainHash(OptionValue value) {
    const bool wasOn = (settings.optionFlags & kOptionRetainHash) != 0;
    setBit(kOptionRetainHash, value.number != 0);
    if (wasOn && value.number == 0) clearTable(true);
}

void setTablebaseDepth(OptionValue value) { settings.tablebaseDepth = value.number; }

// A new cache size needs no new scan of the tablebase folders.
void setTablebaseCache(OptionValue value) {
    settings.tablebaseCacheSize = value.number * kMegabyte;
    setUpTablebases(false);
}

void setTablebasePath(OptionValue value) {
    std::memcpy(settings.tablebasePath, value.text, std::strlen(value.text) + 1);
    setUpTablebases(true);
}

void setDrawValue(OptionValue value) { settings.drawValue = -value.number * 128 / 100; }
void setPlayingStyle(OptionValue value) { setField(kOptionPlayingStyleMask, static_cast<u32>(value.number)); }
void setSelectivity(OptionValue value) { setField(kSelectivityMask, static_cast<u32>(value.number)); }
void setForwardPruning(OptionValue value) { settings.forwardPruning = value.number * 16; }
void setThreatDepth(OptionValue value) { settings.threatDepth = -value.number; }

void setAutoSavePgn(OptionValue value) {
    const bool on = value.number != 0;
    settings.fileFlags = on ? settings.fileFlags | kFileAutoSavePgn : settings.fileFlags & ~kFileAutoSavePgn;
}

void setUciElo(OptionValue value) { setElo(value.number); }
void setUciLimitStrength(OptionValue value) { setLimitStrength(value.number != 0); }

// Offered to interfaces that ask for it; castling rules come from the positions.
void ignoreChess960(OptionValue) {}

void setMultiPv(OptionValue value) { settings.multiPv = static_cast<u8>(value.number); }

// A check option whose line shows its own flag bit.
template <u32 Bit>
constexpr OptionRow flagCheck(const char* name, bool Edition::*presentIf = nullptr) {
    return {.name = name, .kind = OptionKind::Check, .shown = flagShown<Bit>, .set = setFlag<Bit>,
            .presentIf = presentIf};
}

using enum OptionKind;

// Every option, in the order of the announcement. "setoption" tries the names in
// the same order; as no name followed by a space begins another name, the first
// match is the only one.
constexpr OptionRow kOptions[] = {
    {.name = "Ponder", .kind = Check, .shown = startValue<1>, .set = setFlag<kOptionPonder>},
    {.name = "Core Threads", .kind = Spin, .range = coreThreadsRange, .shown = coreThreadsShown, .set = setCoreThreads},
    flagCheck<kOptionOwnBook>("OwnBook"),
    {.name = "Book File", .kind = String, .shown = bookFileShown, .set = setBookFile},
    {.name = "Book Status", .kind = String, .shown = bookStatusShown},
    {.name = "Book Positions", .kind = Readout, .shown = bookPositionsShown},
    {.name = "Book Style", .kind = Combo, .choices = kBookStyleNames, .shown = bookStyleShown, .set = setBookStyle},
    flagCheck<kOptionBookLearning>("Book Learning"),
    {.name = "Position Learning", .kind = Check, .shown = flagShown<kOptionPositionLearning>,
     .set = setPositionLearning},
    {.name = "Hash", .kind = Spin, .range = between<1, 2048>, .shown = hashShown, .set = setHash},
    {.name = "Clear Hash", .kind = Button, .set = clearHash},
    {.name = "Retain Hash", .kind = Check, .shown = flagShown<kOptionRetainHash>, .set = setRetainHash},
    flagCheck<kOptionUseTablebases>("Use Tablebases"),
    {.name = "Tablebase Depth", .kind = Spin, .range = between<0, 7>, .shown = tablebaseDepthShown,
     .set = setTablebaseDepth},
    {.name = "NalimovCache", .kind = Spin, .range = between<1, 256>, .shown = tablebaseCacheShown,
     .set = setTablebaseCache},
    {.name = "NalimovPath", .kind = String, .shown = tablebasePathShown, .set = setTablebasePath},
    // Values up to 128 either way are taken, beyond the announced -100..100.
    {.name = "Zelmar Draw Value", .kind = Spin, .range = between<-100, 100>, .accepts = between<-128, 128>,
     .shown = drawValueShown, .set = setDrawValue},
    {.name = "Playing Style", .kind = Combo, .choices = kPlayingStyleNames, .shown = playingStyleShown,
     .set = setPlayingStyle},
    {.name = "Selectivity", .kind = Spin, .range = between<0, 7>, .shown = selectivityShown, .set = setSelectivity},
    {.name = "Forward Pruning", .kind = Spin, .range = between<0, 16>, .shown = forwardPruningShown,
     .set = setForwardPruning},
    {.name = "Threat Depth", .kind = Spin, .range = between<0, 7>, .shown = threatDepthShown, .set = setThreatDepth},
    flagCheck<kOptionSmartSearch>("Smart Search"),
    flagCheck<kOptionFutility>("Futility"),
    flagCheck<kOptionSharpenPv>("Sharpen PV", &Edition::hasSharpenPv),
    flagCheck<kOptionOptimisticSearch>("Optimistic Search"),
    flagCheck<kOptionCombinations>("Combinations"),
    flagCheck<kOptionExtendSearch>("Extend Search"),
    flagCheck<kOptionHyperModern>("Hyper-Modern Play"),
    flagCheck<kOptionSwindle>("Swindle"),
    {.name = "GUI Time Lag", .kind = Check, .shown = startValue<0>, .set = setFlag<kOptionGuiTimeLag>},
    {.name = "Verbose UCI", .kind = Check, .shown = startValue<0>, .set = setFlag<kOptionVerboseUci>},
    {.name = "AutoSave PGN", .kind = Check, .shown = startValue<1>, .set = setAutoSavePgn},
    {.name = "UCI_Elo", .kind = Spin, .range = eloRange, .shown = eloShown, .set = setUciElo},
    {.name = "UCI_LimitStrength", .kind = Check, .shown = startValue<0>, .set = setUciLimitStrength},
    {.name = "UCI_Chess960", .kind = Check, .shown = startValue<0>, .set = ignoreChess960},
    {.name = "MultiPV", .kind = Spin, .range = between<1, 127>, .shown = multiPvShown, .set = setMultiPv},
    {.name = "UCI_EngineAbout", .kind = String, .shown = aboutShown},
};

// The book lines, announced again after a "Book File" change.
void announceBookState() {
    for (const OptionRow& row : kOptions)
        if (row.shown == bookStatusShown || row.shown == bookPositionsShown) announce(row);
}

}  // namespace

const char* bookStyleName(u32 flags) {
    return nameOf(kBookStyleNames, optionField(flags, kOptionBookStyleMask) - 1);
}

const char* playingStyleName(u32 flags) {
    return nameOf(kPlayingStyleNames, optionField(flags, kOptionPlayingStyleMask));
}

void announceOptions() {
    for (const OptionRow& row : kOptions)
        if (present(row)) announce(row);
}

void setOption(const char* cursor) {
    for (const OptionRow& row : kOptions) {
        if (!present(row) || !matchKeyword(cursor, row.name)) continue;
        if (row.set == nullptr) return;   // announced only
        if (row.kind == Button) {
            row.set({});
            return;
        }
        OptionValue value;
        if (matchKeyword(cursor, "value") && readValue(row, cursor, value)) row.set(value);
        return;
    }
}


}  // namespace zelmar
