#include "shell/pgn_writer.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "board/fen_writer.h"
#include "board/game_moves.h"
#include "board/game_record.h"
#include "board/move_text.h"
#include "board/score.h"
#include "book/opening_book.h"
#include "core/option_flags.h"
#include "core/settings.h"
#include "editions/edition.h"
#include "endgame/tablebase.h"
#include "shell/engine_state.h"
#include "shell/options.h"
#include "system/clock.h"

namespace zelmar {

namespace {

constexpr std::size_t kMovetextLine = 60;   // a movetext line is written once it grows past this
constexpr u16 kResultCodeMask = 0x0F00;
constexpr u16 kResultCheckmate = 0x0500;
constexpr int kDepthShift = 10;
constexpr long kMegabyte = 1024 * 1024;

[[gnu::format(printf, 2, 3)]] void appendf(std::string& out, const char* format, ...) {
    std::va_list args, again;
    va_start(args, format);
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    if (length > 0) {
        const std::size_t start = out.size();
        out.resize(start + static_cast<std::size_t>(length) + 1);
        std::vsnprintf(out.data() + start, static_cast<std::size_t>(length) + 1, format, again);
        out.resize(start + static_cast<std::size_t>(length));
    }
    va_end(again);
}

const char* onOff(u32 flag) { return settings.searchFlags & flag ? "on" : "off"; }

void appendTags(std::string& out, int engineColour, GameResult result, int round, const std::string* startingFen) {
    const char* engine = currentEdition().engineName;
    const LocalDate date = localDate();
    appendf(out, "[Event \"%s\"]\n", currentEdition().pgnFileName);
    appendf(out, "[Site \"\"]\n");
    appendf(out, "[Date \"%04d.%02d.%02d\"]\n", date.year, date.month, date.day);
    appendf(out, "[Round \"%d\"]\n", round);
    // A game the engine played at reduced strength says so beside its name.
    const bool limited = settings.speedLimit != 0;
    if (engineColour == White) {
        appendf(out, "[White \"%s\"]\n[Black \"Player\"]\n", engine);
        if (limited) appendf(out, "[WhiteElo \"%d\"]\n", settings.eloValue);
    } else {
        appendf(out, "[White \"Player\"]\n[Black \"%s\"]\n", engine);
        if (limited) appendf(out, "[BlackElo \"%d\"]\n", settings.eloValue);
    }
    appendf(out, "[Result \"%s\"]\n", resultText(result));
    if (startingFen) appendf(out, "[SetUp \"1\"]\n[FEN \"%s\"]\n", startingFen->c_str());
}

// The settings the engine played with, from its last search.
void appendSettings(std::string& out) {
    const u32 flags = settings.searchFlags;
    appendf(out, "{CT=%d Hash=%ldMb, Retain=%s, PosLrn=%s Tbs=%d/%ldMb/d=%d draw=%d mpv=%d\n",
            static_cast<int>(engineState.threadsInUse), static_cast<long>(settings.hashSizeKb / 1024),
            onOff(kOptionRetainHash), onOff(kOptionPositionLearning), tablebasePieceLimit(),
            settings.tablebaseCacheSize / kMegabyte, settings.tablebaseDepth, -settings.drawValue, settings.multiPv);
    appendf(out, "Paths tbs=<%s>\ndata=<%s>\neng=<%s> name=<%s>\n", settings.tablebasePath,
            shellState.dataFolder.c_str(), shellState.engineFolder.c_str(), shellState.engineFileName.c_str());
    appendf(out, "%s Book=%s/%s Pos=%d BkLrn=%s %d Elo=%s/%d/%d\n", settings.bookFileName, onOff(kOptionOwnBook),
            bookStyleName(flags), bookAnnouncement.positions, onOff(kOptionBookLearning), 100,
            onOff(kOptionLimitStrength), settings.eloValue, settings.eloMaximum);
    appendf(out, "L=%s Sel=%d Fut=%s Os=%s fp=%d td=%d smart=%s comb=%s %s HM=%s swdl=%s}\n", onOff(kOptionGuiTimeLag),
            static_cast<int>(optionField(flags, kSelectivityMask)), onOff(kOptionFutility),
            onOff(kOptionOptimisticSearch), settings.forwardPruning / 16, -settings.threatDepth,
            onOff(kOptionSmartSearch), onOff(kOptionCombinations), playingStyleName(flags), onOff(kOptionHyperModern),
            onOff(kOptionSwindle));
}

// The move's time in whole seconds as "{s", "{m:ss" or "{h:mm:ss".
void appendTime(std::string& line, long milliseconds) {
    const long s = milliseconds / 1000;
    if (s < 60)
        appendf(line, "{%ld", s);
    else if (s < 3600)
        appendf(line, "{%ld:%02ld", s / 60, s % 60);
    else
        appendf(line, "{%01ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
}

// The engine's evaluation in pawns from White's side, or the mate distance in
// moves, and the depth it searched; the comment is closed either way.
void appendEvaluation(std::string& line, const GameRecordEntry& entry) {
    const int v = entry.mover == White ? entry.score : -entry.score;
    const int depth = entry.textHint >> kDepthShift;
    if (std::abs(v) < kMateBound) {
        const int c = v * 100 / 128;
        if (c < 0)
            appendf(line, " -%d.%02d/%d} ", -c / 100, -c % 100, depth);
        else
            appendf(line, " %d.%02d/%d} ", c / 100, c % 100, depth);
    } else if (std::abs(v) == kMateBound) {
        appendf(line, " MATE N/%d} ", depth);
    } else if (v > 0) {
        appendf(line, " +M%d/%d} ", (kInfinity + 1 - v) >> 1, depth);
    } else {
        appendf(line, " -M%d/%d} ", (v + kInfinity) >> 1, depth);
    }
}

// Whether the store of dropped plies holds every move the record has dropped, so
// the game can be written from its start.
bool wholeGameKept() { return droppedPlies.kept == droppedPlies.dropped; }

// The plies of the movetext from the index 2 on, after the two entries before the
// first of them, whose clocks start the time count: the whole game when every
// dropped move was kept, else the moves the record holds.
std::vector<const GameRecordEntry*> pliesToWrite() {
    static const GameRecordEntry noMove{};
    std::vector<const GameRecordEntry*> plies;
    if (droppedPlies.dropped > 0 && wholeGameKept()) {
        plies = {&noMove, &noMove};
        for (int k = 0; k < droppedPlies.kept; ++k) plies.push_back(&droppedPlies.entries[k]);
    } else {
        plies = {&gameRecord.entries[0], &gameRecord.entries[1]};
    }
    for (int i = 2; i <= gameRecord.lastIndex; ++i) plies.push_back(&gameRecord.entries[i]);
    return plies;
}

void appendMovetext(std::string& out) {
    const std::vector<const GameRecordEntry*> plies = pliesToWrite();
    // The ply count of the game at the movetext's index 0.
    const int plyBase = gameRecord.moveNumberOffset + (wholeGameKept() ? 0 : droppedPlies.dropped);
    std::string line;
    for (std::size_t i = 2; i < plies.size(); ++i) {
        const GameRecordEntry& entry = *plies[i];
        std::string move = shortMoveText(entry);
        if ((entry.flags & kResultCodeMask) == kResultCheckmate && !move.empty()) move.back() = '#';

        const int n = plyBase + static_cast<int>(i);
        if (n % 2 == 0)
            appendf(line, "%d.", n / 2);
        else if (i == 2)
            appendf(line, "%d...", n / 2);  // the game starts with Black to move
        line += move;
        line += ' ';

        appendTime(line, static_cast<long>(entry.clock) - static_cast<long>(plies[i - 2]->clock));
        if (entry.flags & kRecordHasEval) {
            appendEvaluation(line, entry);
        } else {
            line += "} ";
        }
        if (line.size() > kMovetextLine) {
            out += line;
            out += '\n';
            line.clear();
        }
    }
    if (!line.empty()) {
        out += line;
        out += '\n';
    }
}

}  // namespace

std::string pgnGameText(int engineColour, GameResult result, int round, const std::string& startingFen) {
    std::string out;
    if (wholeGameKept()) {
        appendTags(out, engineColour, result, round, gameRecord.setUpPosition ? &startingFen : nullptr);
    } else {
        // The game's opening moves are gone: it starts at the first position the record holds.
        static Position held;
        positionBeforeRecord(held);
        const std::string fen = fenText(held, (gameRecord.moveNumberOffset + droppedPlies.dropped + 2) / 2);
        appendTags(out, engineColour, result, round, &fen);
    }
    appendSettings(out);
    appendMovetext(out);
    appendf(out, "%s\n\n", resultText(result));
    return out;
}

}  // namespace zelmar
