/*
 * Holds one process-wide backend choice, SDL until a caller sets another.
 */
#include "platform/win/backend.h"

namespace {
PlatformBackend g_backend = PlatformBackend::Sdl;
}

void PlatformSetBackend(PlatformBackend backend) {
    g_backend = backend;
}

PlatformBackend PlatformGetBackend() {
    return g_backend;
}
