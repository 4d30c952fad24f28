// assert.hpp: KV_ASSERT, the check of the engine's own invariants. Internal to the engine.
#pragma once

#include <cstdio>
#include <cstdlib>

/// Guards the engine's own invariants in debug builds (and with KELVARA_VALIDATE); never host input.
#if !defined(NDEBUG) || defined(KELVARA_VALIDATE)
#define KV_ASSERT(cond, message)                                                                                       \
    do {                                                                                                               \
        if (!(cond)) {                                                                                                 \
            std::fprintf(stderr, "%s:%d: invariant broken: %s (%s)\n", __FILE__, __LINE__, message, #cond);            \
            std::abort();                                                                                              \
        }                                                                                                              \
    } while (false)
#else
#define KV_ASSERT(cond, message) ((void)0)
#endif
