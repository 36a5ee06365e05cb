#include "shell/pgn_writer.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "board/game_record.h"
#include "book/opening_book.h"
#include "editions/edition.h"
#include "endgame/tablebase.h"
#include "board/score.h"
#include "shell/engine_state.h"
#include "board/move_text.h"
#include "core/option_flags.h"
#include "shell/options.h"
#include "core/settings.h"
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

void appendTags(std::string& out, int engineColour, GameResult result, int round, const std::string& startingFen) {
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
    if (gameRecord.setUpPosition) appendf(out, "[SetUp \"1\"]\n[FEN \"%s\"]\n", startingFen.c_str());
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
            static_cast<int>((flags >> kSelectivityShift) & 7), onOff(kOptionFutility),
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

void appendMovetext(std::string& out) {
    std::string line;
    for (int i = 2; i <= gameRecord.lastIndex; ++i) {
        const GameRecordEntry& entry = gameRecord.entries[i];
        std::string move = shortMoveText(entry);
        if ((entry.flags & kResultCodeMask) == kResultCheckmate && !move.empty()) move.back() = '#';

        const int n = gameRecord.moveNumberOffset + i;
        if (n % 2 == 0)
            appendf(line, "%d.", n / 2);
        else if (i == 2)
            appendf(line, "%d...", n / 2);  // the game starts with Black to move
        line += move;
        line += ' ';

        appendTime(line, static_cast<long>(entry.clock) - static_cast<long>(gameRecord.entries[i - 2].clock));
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
    appendTags(out, engineColour, result, round, startingFen);
    appendSettings(out);
    appendMovetext(out);
    appendf(out, "%s\n\n", resultText(result));
    return out;
}

}  // namespace zelmar
