#include "core/engine_state.h"

namespace zelmar {

EngineState engineState;

}  // namespace zelmar
