#pragma once
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "board/types.h"

namespace zelmar::fuzzing {

// Fuzz bytes as text, up to the first NUL (what a C string of them would hold).
std::string textOf(const u8* data, std::size_t size);

// The engine as the interface finds it after start-up: options at their
// defaults, a small empty table, a new game on the start position, "uci" done,
// standard input watched as a pipe, no search running.
void resetEngine();

// While it lives, the current directory is this process's scratch folder (made
// at first use, removed when the process ends), so the files the engine writes by
// bare names land there; they are removed when it goes.
class InScratchFolder {
public:
    InScratchFolder();
    ~InScratchFolder();
    InScratchFolder(const InScratchFolder&) = delete;
    InScratchFolder& operator=(const InScratchFolder&) = delete;

private:
    std::filesystem::path previous_;
};

// Writes `text` (one or more whole lines, at most kMaxPipedText bytes) to a pipe
// that stands in for standard input, and runs the engine's command loop until
// every line has been read and carried out. Deferred commands run after the
// search that deferred them, exactly as in the engine itself.
constexpr std::size_t kMaxPipedText = 32 * 1024;
void runCommandLines(std::string_view text);

// Writes `size` bytes to the file `name` in the current directory.
void writeFile(const char* name, const u8* bytes, std::size_t size);
// The size of the file `name`, or -1 when it does not exist.
long fileSize(const char* name);

}  // namespace zelmar::fuzzing
