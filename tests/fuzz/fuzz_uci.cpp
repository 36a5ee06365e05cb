#include <algorithm>
#include <cctype>
#include <iterator>
#include <string>
#include <string_view>

#include "board/game_record.h"
#include "board/root.h"
#include "board/verify.h"
#include "shell/engine_state.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/fuzz_targets.h"

namespace zelmar::fuzzing {

namespace {

// Well beyond the line reader's 4095 characters, so over-long lines arrive in pieces.
constexpr std::size_t kMaxLine = 12 * 1024;

// Sent after the fuzzed line: it ends any search still running and is never
// deferred, so nothing waits for input that will not come.
constexpr std::string_view kLastLine = "stop\n";

// The searches a line can arrive in: timed, infinite, pondering, and pondering on
// a game that is over (the engine then waits for the interface before answering).
constexpr std::string_view kSearches[] = {
    "position startpos moves e2e4\ngo wtime 60000 btime 60000 winc 1000 binc 1000\n",
    "position startpos\ngo infinite\n",
    "position startpos moves e2e4 c7c5\ngo ponder wtime 60000 btime 60000\n",
    "position startpos moves f2f3 e7e5 g2g4 d8h4\ngo ponder\n",
};

// The bytes up to the first newline: one command line.
std::string_view firstLine(const u8* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), std::min(size, kMaxLine));
    return bytes.substr(0, bytes.find('\n'));
}

// Resizing the table to as much as 2 GB tests the memory, not the input; such
// lines (the word "Hash" followed by "value") are left out.
bool resizesTable(std::string_view line) {
    std::string folded(line);
    std::transform(folded.begin(), folded.end(), folded.begin(),
                   [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
    for (std::size_t at = folded.find("hash"); at != std::string::npos; at = folded.find("hash", at + 1)) {
        std::size_t next = at + 4;
        while (next < folded.size() && std::isspace(static_cast<unsigned char>(folded[next]))) ++next;
        if (folded.compare(next, 5, "value") == 0) return true;
    }
    return false;
}

// Once the interface has nothing more to say: no search is left running, and the
// root position is whole and stands where the game record says the game is.
int checkEngineAtRest() {
    const Position& root = rootPosition();
    if (searchRunning() || !verifyPosition(root).empty()) return 1;
    return root.ply == gameRecord.current && root.ply == gameRecord.plyCount &&
                   root.sideToMove == gameRecord.sideToMove
               ? 0
               : 1;
}

int runLines(const std::string& text) {
    const InScratchFolder scratch;
    resetEngine();
    runCommandLines(text);
    return checkEngineAtRest();
}

}  // namespace

int fuzzUciIdle(const u8* data, std::size_t size) {
    const std::string_view line = firstLine(data, size);
    if (resizesTable(line)) return 0;
    return runLines(std::string(line) + "\n" + std::string(kLastLine));
}

int fuzzUciSearching(const u8* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view search = kSearches[data[0] % std::size(kSearches)];
    const std::string_view line = firstLine(data + 1, size - 1);
    if (resizesTable(line)) return 0;
    return runLines(std::string(search) + std::string(line) + "\n" + std::string(kLastLine));
}

}  // namespace zelmar::fuzzing
