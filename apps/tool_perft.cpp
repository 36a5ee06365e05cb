// zelmar-perft: count move-tree leaves with the engine's own move generator.
//   zelmar-perft FEN DEPTH      prints "nodes N time MS nps X"
//   zelmar-perft --suite FILE   checks lines "fen<TAB>depth<TAB>nodes"
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "board/fen_reader.h"
#include "board/perft.h"
#include "board/root.h"
#include "board/tables.h"

using namespace zelmar;

namespace {

// The leaf count and the elapsed wall time in milliseconds, taken with a steady clock.
struct Timed {
    u64 nodes;
    long long ms;
};

// Counts from whatever position the last successful readFen set up.
Timed timedPerft(int depth) {
    auto start = std::chrono::steady_clock::now();
    u64 nodes = perft(rootPosition(), depth);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    return {nodes, ms};
}

// Returns 2 if the file cannot be opened, 1 if any line failed, and 0 otherwise.
int runSuite(const char* file) {
    std::ifstream in(file);
    if (!in) {
        std::fprintf(stderr, "cannot open %s\n", file);
        return 2;
    }
    int passed = 0, failed = 0;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string fen, depthText, expectedText;
        // Lines with fewer than three tab-separated fields, such as blanks or headers, are skipped
        // without counting. Text after a third tab is ignored. The depth is not checked as
        // readDepth does: atoi turns bad text into 0.
        if (!std::getline(fields, fen, '\t') || !std::getline(fields, depthText, '\t') ||
            !std::getline(fields, expectedText, '\t'))
            continue;
        const int depth = std::atoi(depthText.c_str());
        const u64 expected = std::strtoull(expectedText.c_str(), nullptr, 10);
        // A rejected position counts as a failure, and the suite goes on to the next line.
        if (!readFen(fen.c_str())) {
            std::printf("FAIL %s depth %d: position rejected\n", fen.c_str(), depth);
            ++failed;
            continue;
        }
        const Timed t = timedPerft(depth);
        const bool ok = t.nodes == expected;
        std::printf("%s %s depth %d nodes %llu expected %llu\n", ok ? "ok" : "FAIL", fen.c_str(), depth,
                    static_cast<unsigned long long>(t.nodes), static_cast<unsigned long long>(expected));
        (ok ? passed : failed) += 1;
    }
    std::printf("%d passed, %d failed\n", passed, failed);
    return failed ? 1 : 0;
}

// A depth is a whole number from 0 up, written with nothing else.
bool readDepth(const char* text, int& depth) {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    // strtol stops at the first non-digit: "5x" leaves end on 'x' and is refused, and "" leaves
    // end at text and is refused too. The accepted range is 0 to 64.
    if (end == text || *end != '\0' || value < 0 || value > 64) return false;
    depth = static_cast<int>(value);
    return true;
}

int usage() {
    std::fprintf(stderr, "usage: zelmar-perft FEN DEPTH | zelmar-perft --suite FILE\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    initTables();
    // The suite form is tested first so that its file name is never read as a depth.
    if (argc == 3 && std::string(argv[1]) == "--suite") return runSuite(argv[2]);
    int depth = 0;
    if (argc != 3 || !readDepth(argv[2], depth)) return usage();
    if (!readFen(argv[1])) {
        std::fprintf(stderr, "position rejected\n");
        return 2;
    }
    const Timed t = timedPerft(depth);
    // Runs under 1 ms report nps 0 instead of dividing by zero.
    const long long nps = t.ms > 0 ? static_cast<long long>(t.nodes * 1000 / t.ms) : 0;
    std::printf("nodes %llu time %lld nps %lld\n", static_cast<unsigned long long>(t.nodes), t.ms, nps);
    return 0;
}
