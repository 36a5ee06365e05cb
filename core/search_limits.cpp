#include "core/search_limits.h"

namespace zelmar {

ClockControl clockControl;

}  // namespace zelmar
