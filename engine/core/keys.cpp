/*
 * Settles each setting by starting from the built-in text and taking the environment's value only
 * when the setting's own length test accepts it.
 */
#include "engine/core/keys.h"

#include <cstdlib>
#include <cstring>

namespace {

bool IsEvenLengthWithin(const char* key, size_t maxLength) {
    if (key == nullptr) {
        return false;
    }
    const size_t length = std::strlen(key);
    // With a limit of 16, lengths 2 to 16 in steps of two pass; 7 and 18 do not.
    return length > 0 && length <= maxLength && length % 2 == 0;
}

KeySetting Resolve(const char* variable, const char* builtIn, bool (*usable)(const char*)) {
    KeySetting setting{builtIn, static_cast<uint32_t>(std::strlen(builtIn)), variable, false,
                       false};
    const char* fromEnvironment = std::getenv(variable);
    if (fromEnvironment == nullptr) {
        return setting;
    }
    // A variable that is set but empty lands here too: it counts as refused, not as absent.
    if (!usable(fromEnvironment)) {
        setting.overrideRefused = true;
        return setting;
    }
    // The text is not copied; it points into the environment, so a later change of the variable
    // can invalidate it.
    setting.text = fromEnvironment;
    setting.length = static_cast<uint32_t>(std::strlen(fromEnvironment));
    setting.fromEnvironment = true;
    return setting;
}

}  // namespace

bool IsUsableScriptKey(const char* key) {
    return IsEvenLengthWithin(key, kMaxScriptKeyLength);
}

bool IsUsableLabKey(const char* key) {
    return IsEvenLengthWithin(key, kMaxLabKeyLength);
}

bool IsUsableAccessWord(const char* word) {
    if (word == nullptr) {
        return false;
    }
    const size_t length = std::strlen(word);
    return length > 0 && length <= kMaxAccessWordLength;
}

KeySetting ScriptKeySetting() {
    return Resolve(kScriptKeyVariable, kDefaultScriptKey, IsUsableScriptKey);
}

KeySetting LabKeySetting() {
    return Resolve(kLabKeyVariable, kDefaultLabKey, IsUsableLabKey);
}

KeySetting AccessWordSetting() {
    return Resolve(kAccessWordVariable, kDefaultAccessWord, IsUsableAccessWord);
}
