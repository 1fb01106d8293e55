#pragma once

#include <cstdint>

// The keys and the access word the program and the data tools share. Each is a setting: a
// built-in default, which the environment variable named in the setting can override. A value
// from the environment that the setting cannot use is refused and the default stays; the caller
// logs that (overrideRefused), since this layer has no log of its own.
struct KeySetting {
    const char* text;      // NUL-terminated, never null
    uint32_t length;       // characters of text
    const char* variable;  // the environment variable that overrides it
    bool fromEnvironment;  // text came from the environment
    bool overrideRefused;  // the environment held an unusable value
};

// Built-in defaults. Data files in the runtime tree are made with these unless the environment
// overrides them when the tools run; the program must then run with the same overrides.
inline constexpr char kDefaultScriptKey[] = "Tq7vKr2s";
inline constexpr char kDefaultLabKey[] = "Lp4wGn8rXc3tHm6yBq9d";
inline constexpr char kDefaultAccessWord[] = "KRAN";

inline constexpr char kScriptKeyVariable[] = "ZOR_SCRIPT_KEY";
inline constexpr char kLabKeyVariable[] = "ZOR_LAB_KEY";
inline constexpr char kAccessWordVariable[] = "ZOR_ACCESS_WORD";

// Limits of a usable value. The script key is one value-script setter accepts: non-empty, even,
// at most 16 characters. The laboratory key: non-empty, even, at most 256. The access word:
// non-empty, at most 63 characters (it is compared with user and owner names).
inline constexpr uint32_t kMaxScriptKeyLength = 16;
inline constexpr uint32_t kMaxLabKeyLength = 256;
inline constexpr uint32_t kMaxAccessWordLength = 63;

bool IsUsableScriptKey(const char* key);
bool IsUsableLabKey(const char* key);
bool IsUsableAccessWord(const char* word);

// The settings as they stand now (the environment is read on every call).
KeySetting ScriptKeySetting();
KeySetting LabKeySetting();
KeySetting AccessWordSetting();
