#include "shell/engine_state.h"

namespace zelmar {

ShellState shellState;

}  // namespace zelmar
