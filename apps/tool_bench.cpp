// zelmar-bench: search a fixed set of positions to a fixed depth with a fresh
// table, and print the nodes of each and the total.
//   zelmar-bench [DEPTH [THREADS]]      default depth 10, one thread
//   zelmar-bench speed [DEPTH [ROUNDS]] default depth 9, 3 rounds
// With one thread the node total is a signature of the search and evaluation: it
// changes only when their behaviour changes. More threads (at most the number of
// processors) measure the parallel speed-up; their node counts vary from run to run.
// "speed" searches the positions with 1 thread, 2 threads and every processor in
// turn, round after round (so a busy moment of the machine hits all of them
// alike), and prints each one's median round and the time to depth of 1 thread
// divided by that of 2 threads: of the median rounds, and the median of the
// rounds' own ratios.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "board/fen_reader.h"
#include "board/move_text.h"
#include "board/root.h"
#include "board/tables.h"
#include "core/settings.h"
#include "endgame/material_class.h"
#include "search/new_game.h"
#include "search/parallel.h"
#include "search/root_moves.h"
#include "search/think.h"
#include "search/transposition_table.h"
#include "shell/engine_state.h"
#include "shell/time_control.h"
#include "system/environment.h"

using namespace zelmar;

namespace {

// Openings, middlegames with and without tactics, and endgames of every kind.
constexpr const char* kPositions[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "rnbqkb1r/pp1p1ppp/4pn2/2p5/2PP4/2N5/PP2PPPP/R1BQKBNR w KQkq - 0 4",
    "r1bqkbnr/pppp1ppp/2n5/4p3/3PP3/5N2/PPP2PPP/RNBQKB1R b KQkq - 0 3",
    "r1bq1rk1/ppp1bppp/2n2n2/3pp3/2PP4/2N1PN2/PP2BPPP/R1BQK2R w KQ - 0 7",
    "1k1r4/pp1b1R2/3q2pp/4p3/2B5/4Q3/PPP2B2/2K5 b - - 0 1",
    "3r1k2/4npp1/1ppr3p/p6P/P2PPPP1/1NR5/5K2/2R5 w - - 0 1",
    "2q1rr1k/3bbnnp/p2p1pp1/2pPp3/PpP1P1P1/1P2BNNP/2BQ1PRK/7R b - - 0 1",
    "rnbqkb1r/p3pppp/1p6/2ppP3/3N4/2P5/PPP1QPPP/R1B1KB1R w KQkq - 0 1",
    "r1b2rk1/2q1b1pp/p2ppn2/1p6/3QP3/1BN1B3/PPP3PP/R4RK1 w - - 0 1",
    "2r3k1/pppR1pp1/4p3/4P1P1/5P2/1P4K1/P1P5/8 w - - 0 1",
    "r1bqkb1r/4npp1/p1p4p/1p1pP1B1/8/1B6/PPPN1PPP/R2Q1RK1 w kq - 0 1",
    "2rr3k/pp3pp1/1nnqbN1p/3pN3/2pP4/2P3Q1/PPB4P/R4RK1 w - - 0 1",
    "5rk1/1ppb3p/p1pb4/6q1/3P1p1r/2P1R2P/PP1BQ1P1/5RKN w - - 0 1",
    "r1bq2rk/pp3pbp/2p1p1pQ/7P/3P4/2PB1N2/PP3PPR/2KR4 w - - 0 1",
    "2q1r1k1/1ppb4/r2p1Pp1/p4n1p/2P1n3/5NPP/PP3Q1K/2BRRB2 w - - 0 1",
    "r2r1k2/p3qpp1/1p1ppn1p/n5B1/P1PNbP2/2P3Q1/4B1PP/4RRK1 w - - 0 1",
    "1kr5/3n4/q3p2p/p2n2p1/PppB1P2/5BP1/1P2Q2P/3R2K1 w - - 0 1",
    "r1b2rk1/1p1nbppp/pq1p4/3B4/P2NP3/2N1p3/1PP3PP/R2Q1R1K w - - 0 1",
    "8/7p/5k2/5p2/p1p2P2/Pr1pPK2/1P1R3P/8 b - - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "8/8/p1p5/1p5p/1P5p/8/PPP2K1p/4R1rk w - - 0 1",
    "7k/5K2/5P1p/3p4/6P1/3p4/8/8 w - - 0 1",
    "8/3k4/8/8/3PK3/8/8/8 w - - 0 1",
    "8/8/8/4k3/8/2K5/3P4/8 w - - 0 1",
    "8/5pk1/6p1/8/5P2/6P1/5K2/3R4 w - - 0 1",
    "6k1/5p2/6p1/8/7p/8/6PP/6K1 b - - 0 1",
    "4k3/8/8/8/8/8/4P3/R3K3 w Q - 0 1",
    "8/8/4kpp1/3p1b2/p6P/2B5/6P1/6K1 b - - 0 1",
    "2k5/8/1pP1K3/1P6/8/8/8/8 w - - 0 1",
};

struct BenchRun {
    u64 nodes = 0;
    long long ms = 0;
};

BenchRun searchPositions(int depth, bool listEach) {
    BenchRun run;
    const auto start = std::chrono::steady_clock::now();
    int index = 0;
    for (const char* fen : kPositions) {
        ++index;
        setUpNewGame();
        if (!setUpFenGame(fen)) {
            std::fprintf(stderr, "position %d rejected: %s\n", index, fen);
            std::exit(2);
        }
        clearTable(false);
        resetSearchLimits();
        setMaximumDepth(depth);
        think(kSearchBenchmark);
        u64 nodes = 0;
        for (int t = 0; t < engineState.threadsInUse; ++t) nodes += nodeCounters[t].nodes;
        run.nodes += nodes;
        if (listEach)
            std::printf("%2d %12llu  %s %s\n", index, static_cast<unsigned long long>(nodes),
                        uciMoveText(rootState.moves[0].pv[1]), fen);
    }
    run.ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    return run;
}

void printRun(const char* label, const BenchRun& run) {
    std::printf("%snodes %llu time %lld nps %llu\n", label, static_cast<unsigned long long>(run.nodes), run.ms,
                static_cast<unsigned long long>(run.ms > 0 ? run.nodes * 1000 / run.ms : 0));
}

void startEngine(int threads) {
    resetSettingsToDefaults();
    initTables();
    initMaterialClasses();
    settings.hashSizeKb = allocateTable(settings.hashSizeKb);
    engineState.coreThreadsMaximum = std::min(std::max(threads, 1), std::min(processorCount(), kMaxThreads));
    engineState.threadsInUse = engineState.coreThreadsMaximum;
    if (engineState.coreThreadsMaximum > 1) startThreads();
}

void stopEngine() {
    if (engineState.coreThreadsMaximum > 1) shutDownThreads();
}

// The thread counts measured, their rounds alternating.
int speedComparison(int depth, int rounds) {
    startEngine(kMaxThreads);
    std::vector<int> counts{1};
    if (engineState.coreThreadsMaximum >= 2) counts.push_back(2);
    if (engineState.coreThreadsMaximum > 2) counts.push_back(engineState.coreThreadsMaximum);
    std::vector<std::vector<BenchRun>> runs(counts.size());
    for (int round = 1; round <= rounds; ++round)
        for (std::size_t c = 0; c < counts.size(); ++c) {
            engineState.threadsInUse = counts[c];
            runs[c].push_back(searchPositions(depth, false));
            char label[48];
            std::snprintf(label, sizeof label, "round %d threads %d  ", round, counts[c]);
            printRun(label, runs[c].back());
        }
    // A round's two runs follow each other, so their ratio is the least touched by
    // the machine's slow and fast spells; the median of those ratios goes beside
    // the ratio of the median rounds.
    std::vector<double> roundRatios;
    if (counts.size() > 1)
        for (int r = 0; r < rounds; ++r)
            if (runs[1][r].ms > 0)
                roundRatios.push_back(static_cast<double>(runs[0][r].ms) / static_cast<double>(runs[1][r].ms));
    std::sort(roundRatios.begin(), roundRatios.end());
    std::vector<BenchRun> median;
    for (auto& list : runs) {
        std::sort(list.begin(), list.end(), [](const BenchRun& a, const BenchRun& b) { return a.ms < b.ms; });
        median.push_back(list[list.size() / 2]);
    }
    for (std::size_t c = 0; c < counts.size(); ++c) {
        char label[48];
        std::snprintf(label, sizeof label, "median threads %d  ", counts[c]);
        printRun(label, median[c]);
    }
    if (counts.size() > 1 && median[1].ms > 0)
        std::printf("time to depth %d, 1 thread / 2 threads: %.2f\n", depth,
                    static_cast<double>(median[0].ms) / static_cast<double>(median[1].ms));
    if (!roundRatios.empty())
        std::printf("time to depth %d, 1 thread / 2 threads, median of the rounds: %.2f\n", depth,
                    roundRatios[roundRatios.size() / 2]);
    stopEngine();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "speed") == 0)
        return speedComparison(argc > 2 ? std::atoi(argv[2]) : 9, std::max(argc > 3 ? std::atoi(argv[3]) : 3, 1));
    const int depth = argc > 1 ? std::atoi(argv[1]) : 10;
    startEngine(argc > 2 ? std::atoi(argv[2]) : 1);
    printRun("", searchPositions(depth, true));
    stopEngine();
    return 0;
}
