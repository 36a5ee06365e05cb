#pragma once
#include "system/integers.h"

namespace zelmar {

// The engine's files store numbers little-endian on every host: `bytes` bytes
// of `value`, lowest first.
inline void putLittle(u8* out, u32 value, int bytes) {
    for (int i = 0; i < bytes; ++i) out[i] = static_cast<u8>(value >> (8 * i));
}

inline u32 getLittle(const u8* in, int bytes) {
    u32 value = 0;
    for (int i = bytes - 1; i >= 0; --i) value = value << 8 | in[i];
    return value;
}

}  // namespace zelmar
