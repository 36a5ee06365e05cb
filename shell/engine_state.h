#pragma once
#include <string>

#include "board/types.h"
#include "core/engine_state.h"

namespace zelmar {

constexpr i32 kProtocolUci = 2;      // protocol state once "uci" has been answered

constexpr i32 kInputStartup = 0;     // input mode while starting: input is not looked at
constexpr i32 kInputConsole = 1;     // standard input is a terminal
constexpr i32 kInputPipe = 2;        // standard input is a pipe or a file

// The protocol's own state: where the conversation with the interface stands and
// where the engine keeps its files.
struct ShellState {
    i32 protocolState = 0;
    i32 inputMode = kInputStartup;
    u16 quitFlag = 0;
    std::string dataFolder;
    std::string engineFolder;
    std::string engineFileName;
};

extern ShellState shellState;

}  // namespace zelmar
