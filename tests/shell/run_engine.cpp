/*
 * Starts a program as a child process, feeds its standard input on a schedule and collects its
 * standard output until it ends. prepareChild builds the argument and environment arrays before
 * the fork, runChild wires the pipes into the child and execs, and runProgram's parent loop polls
 * both pipes. In that loop it writes each InputPiece once its pause and awaited output allow, and
 * reads output until end of file, a poll error or the deadline. The child is then reaped for its
 * exit status. TemporaryFolder, readWholeFile and splitLines are small helpers for the tests that
 * read what the program left behind.
 */
#include "tests/shell/run_engine.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string_view>

// The process environment, read by prepareChild so the child inherits it apart from the overridden
// names.
extern char** environ;

namespace zelmar::testing {

namespace {

using Clock = std::chrono::steady_clock;

// Everything the child needs is built before the fork: in a program with several
// threads the child may only make async-signal-safe calls until it execs.
struct ChildSetup {
    // argv and envp point into these strings of the same object, so the setup must stay alive
    // until the child has exec'd.
    std::vector<std::string> argumentText;
    std::vector<std::string> environmentText;
    std::vector<char*> argv;
    std::vector<char*> envp;
};

std::unique_ptr<ChildSetup> prepareChild(const std::string& program, const RunOptions& options) {
    auto setup = std::make_unique<ChildSetup>();
    setup->argumentText.push_back(program);
    setup->argumentText.insert(setup->argumentText.end(), options.arguments.begin(), options.arguments.end());
    // A parent entry is dropped when any override has its name, set or not; an entry without '='
    // counts its whole text as the name.
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view text(*entry);
        const std::string_view name = text.substr(0, text.find('='));
        const bool overridden = std::any_of(options.environment.begin(), options.environment.end(),
                                            [&](const auto& change) { return change.first == name; });
        if (!overridden) setup->environmentText.emplace_back(text);
    }
    // Only overrides with a value are added; for {{"APPDATA", "/tmp/x"}, {"XDG_DATA_HOME",
    // nullopt}}, both parent entries go and only "APPDATA=/tmp/x" comes in.
    for (const auto& [name, value] : options.environment)
        if (value) setup->environmentText.push_back(name + "=" + *value);
    // Pointers are taken only once the strings have stopped moving.
    for (std::string& text : setup->argumentText) setup->argv.push_back(text.data());
    setup->argv.push_back(nullptr);
    for (std::string& text : setup->environmentText) setup->envp.push_back(text.data());
    setup->envp.push_back(nullptr);
    return setup;
}

[[noreturn]] void runChild(const ChildSetup& setup, const RunOptions& options, int inputFd, int outputFd) {
    // The pipe ends are close-on-exec, their copies on 0 and 1 are not; so a
    // program started at the same time from another thread holds none of them.
    dup2(inputFd, STDIN_FILENO);
    dup2(outputFd, STDOUT_FILENO);
    // Exit codes 126 (chdir failed) and 127 (execve failed) reach the test as exitStatus.
    if (!options.workingDirectory.empty() && chdir(options.workingDirectory.c_str()) != 0) _exit(126);
    execve(setup.argv[0], setup.argv.data(), setup.envp.data());
    _exit(127);
}

// Counts non-overlapping matches from `from`: "bestmove a bestmove b" holds "bestmove" twice.
// `wanted` must not be empty, because the search moves on by its size.
int occurrences(const std::string& text, const std::string& wanted, std::size_t from) {
    int count = 0;
    for (std::size_t at = text.find(wanted, from); at != std::string::npos; at = text.find(wanted, at + wanted.size()))
        ++count;
    return count;
}

int millisecondsUntil(Clock::time_point moment) {
    // Rounded up, so a moment 0.3 ms away gives 1 ms; 0 comes back only once the moment has
    // passed, and the loop takes that as the deadline.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(moment - Clock::now()).count();
    return static_cast<int>(std::max<long long>(left, 0));
}

}  // namespace

// One piece with no pause and no awaited text, so all of the input goes out at once.
ProgramRun runProgram(const std::string& program, const std::string& input, const RunOptions& options) {
    InputPiece whole;
    whole.text = input;
    return runProgram(program, std::vector<InputPiece>{whole}, options);
}

ProgramRun runProgram(const std::string& program, const std::vector<InputPiece>& input, const RunOptions& options) {
    // A program that exits before reading all its input must not take the test with it.
    signal(SIGPIPE, SIG_IGN);

    const std::unique_ptr<ChildSetup> setup = prepareChild(program, options);
    int toChild[2];
    int fromChild[2];
    if (pipe2(toChild, O_CLOEXEC) != 0 || pipe2(fromChild, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    const pid_t child = fork();
    if (child < 0) throw std::runtime_error("fork failed");
    if (child == 0) runChild(*setup, options, toChild[0], fromChild[1]);
    // Closing the child's ends here lets read see end of file once the child closes its output,
    // and lets the child see end of input when inputFd closes.
    close(toChild[0]);
    close(fromChild[1]);
    // With a non-blocking write, a full pipe cannot stall the loop while the child waits for its
    // output to be read.
    fcntl(toChild[1], F_SETFL, O_NONBLOCK);

    ProgramRun run{"", -1, std::vector<std::size_t>(input.size(), std::string::npos)};
    int inputFd = toChild[1];
    std::size_t piece = 0;           // the next piece to write
    std::size_t written = 0;         // bytes of it written so far
    bool writing = false;            // the piece is due and going out
    Clock::time_point previousSent = Clock::now();
    std::size_t outputAtPreviousSent = 0;
    const auto deadline = Clock::now() + std::chrono::milliseconds(options.timeLimitMs);
    bool timedOut = false;
    for (;;) {
        // Closing standard input after the last piece is what the child sees as end of input.
        if (inputFd >= 0 && piece == input.size()) {
            close(inputFd);
            inputFd = -1;
        }
        int waitMs = millisecondsUntil(deadline);
        if (waitMs == 0) {
            timedOut = true;
            break;
        }
        if (inputFd >= 0 && !writing) {
            const InputPiece& next = input[piece];
            Clock::time_point due = previousSent + std::chrono::milliseconds(next.pauseMs);
            // Until the awaited text has come awaitCount times, the piece is held back to the
            // limit. With "uciok" and a 15000 ms limit, it is due 15 s after the previous piece,
            // and due at once as soon as "uciok" has been read.
            if (!next.awaitOutput.empty() &&
                occurrences(run.output, next.awaitOutput, outputAtPreviousSent) < next.awaitCount)
                due = std::max(due, previousSent + std::chrono::milliseconds(next.awaitLimitMs));
            if (Clock::now() >= due) {
                writing = true;
                written = 0;
                run.outputBeforePiece[piece] = run.output.size();
            } else {
                waitMs = std::min(waitMs, millisecondsUntil(due));
            }
        }
        pollfd watched[2] = {{fromChild[0], POLLIN, 0}, {inputFd, POLLOUT, 0}};
        // Only the output pipe is watched while no piece is going out, so the closed inputFd of -1
        // is never polled.
        if (poll(watched, writing ? 2 : 1, waitMs) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (writing && watched[1].revents != 0) {
            const std::string& text = input[piece].text;
            // An empty piece writes nothing and completes at once, so it can close standard input
            // at a chosen time.
            const ssize_t count = text.empty() ? 0 : write(inputFd, text.data() + written, text.size() - written);
            if (count > 0) written += static_cast<std::size_t>(count);
            // Any error but EAGAIN, such as EPIPE once the child has gone, counts the piece as
            // written so the schedule goes on.
            if (count < 0 && errno != EAGAIN) written = text.size();
            if (written == text.size()) {
                writing = false;
                ++piece;
                previousSent = Clock::now();
                outputAtPreviousSent = run.output.size();
            }
        }
        if (watched[0].revents != 0) {
            char block[4096];
            const ssize_t count = read(fromChild[0], block, sizeof block);
            // A count of 0 (end of file, also after POLLHUP) or an error ends the loop.
            if (count <= 0) break;
            run.output.append(block, static_cast<std::size_t>(count));
        }
    }
    if (inputFd >= 0) close(inputFd);
    close(fromChild[0]);
    // The child is killed only on timeout; otherwise waitpid waits for it to end, and a signal
    // leaves exitStatus at -1.
    if (timedOut) kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    if (!timedOut && WIFEXITED(status)) run.exitStatus = WEXITSTATUS(status);
    return run;
}

TemporaryFolder::TemporaryFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zelmar-test-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in the buffer with a unique name and creates the directory.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TemporaryFolder::~TemporaryFolder() {
    // The error code keeps the destructor from throwing when removal fails.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::optional<std::string> readWholeFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

// "a\n\nb" gives {"a", "", "b"}, a final '\n' adds no empty line, '\r' stays in the line, and
// empty text gives no lines.
std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

}  // namespace zelmar::testing
