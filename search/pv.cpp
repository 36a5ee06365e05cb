#include "search/pv.h"

namespace zelmar {

PvTable pvTables[kMaxThreads];

}  // namespace zelmar
