#pragma once
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zelmar::testing {

struct ProgramRun {
    std::string output;   // everything the program wrote to standard output
    int exitStatus;       // -1 when it did not exit normally (signal or time limit)
    // For input given in pieces: how much output had arrived when each piece was
    // written (std::string::npos for a piece never written).
    std::vector<std::size_t> outputBeforePiece;
};

// One piece of input for a program that is fed over time. The piece is written
// once `pauseMs` have passed since the previous piece went out (or since the
// start) and, when `awaitOutput` is set, once the program has written that text
// `awaitCount` times since then, or at the latest `awaitLimitMs` after the
// previous piece.
struct InputPiece {
    std::string text;
    int pauseMs = 0;
    std::string awaitOutput;
    int awaitCount = 1;
    int awaitLimitMs = 5000;
};

struct RunOptions {
    std::vector<std::string> arguments;
    // Variables to set, or to remove when the value is empty (std::nullopt).
    std::vector<std::pair<std::string, std::optional<std::string>>> environment;
    std::string workingDirectory;   // empty: the test's own
    int timeLimitMs = 20000;        // the program is killed after this
};

// Runs `program` with `input` on its standard input (a pipe, closed once all of
// it is written) and collects its standard output until it exits.
ProgramRun runProgram(const std::string& program, const std::string& input, const RunOptions& options = {});

// The same with input written piece by piece; standard input is closed after the
// last piece. Safe to call from several threads at once.
ProgramRun runProgram(const std::string& program, const std::vector<InputPiece>& input,
                      const RunOptions& options = {});

// A fresh directory under the system's temporary folder, removed with everything
// in it when the object goes.
class TemporaryFolder {
public:
    TemporaryFolder();
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// The whole content of a file, or std::nullopt when it cannot be read.
std::optional<std::string> readWholeFile(const std::string& path);

// `text` cut into lines at '\n' (a last line without newline counts too).
std::vector<std::string> splitLines(const std::string& text);

}  // namespace zelmar::testing
