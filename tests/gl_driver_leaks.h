#pragma once

// Include from exactly one file of each test program that draws through OpenGL.
//
// The Mesa software driver behind the offscreen video driver leaves a small allocation behind
// when it is unloaded, which the leak checker cannot even name then. The driver libraries are
// kept loaded for the life of the test program so the report can name them, and their own
// leaks are not ours to report.
#include <dlfcn.h>

namespace {

struct PinDriverLibraries {
    PinDriverLibraries() {
        const char* const libraries[] = {
            "libEGL_mesa.so.0",
            "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so",
            "/usr/lib/x86_64-linux-gnu/dri/kms_swrast_dri.so",
        };
        for (const char* name : libraries) {
            dlopen(name, RTLD_NOW | RTLD_NODELETE | RTLD_GLOBAL);
        }
    }
} pinDriverLibraries;

}  // namespace

extern "C" const char* __lsan_default_suppressions() {
    return "leak:libEGL_mesa.so\nleak:swrast_dri.so\nleak:kms_swrast_dri.so\nleak:libgallium\n";
}
