#include "engine/gui/app_main.h"

#include <cstdio>

#include "engine/core/keys.h"

int RunApplication(CMirn3DGame& app) {
    const KeySetting key = ScriptKeySetting();
    if (key.overrideRefused) {
        // The log is not open yet: the value scripts would not read with the wrong key.
        std::fprintf(stderr, "%s holds no usable script key; the built-in key is used\n",
                     key.variable);
    }
    return ExitStatusFromResult(app.Run(nullptr, key.text, ""));
}
