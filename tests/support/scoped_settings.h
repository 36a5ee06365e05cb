#pragma once
#include "core/settings.h"

namespace zelmar::testing {

// Saves every option value, the option word and the search's snapshot of it
// among them, and puts them back when it goes out of scope.
class ScopedSettings {
public:
    ScopedSettings() : saved(settings) {}
    ~ScopedSettings() { settings = saved; }
    ScopedSettings(const ScopedSettings&) = delete;
    ScopedSettings& operator=(const ScopedSettings&) = delete;

private:
    EngineSettings saved;
};

}  // namespace zelmar::testing
