/*
 * Checks the rules for keys and words first on plain strings, then through the settings that
 * choose between the built-in default and an environment variable. A setting with an unusable
 * override falls back to the default and reports the refusal, so callers get a usable text in both
 * cases.
 */
#include "engine/core/keys.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

TEST(Keys, BuiltInDefaultsFitTheirLimits) {
    EXPECT_EQ(std::strlen(kDefaultScriptKey), 8u);
    EXPECT_EQ(std::strlen(kDefaultLabKey), 20u);
    EXPECT_EQ(std::strlen(kDefaultAccessWord), 4u);
    EXPECT_TRUE(IsUsableScriptKey(kDefaultScriptKey));
    EXPECT_TRUE(IsUsableLabKey(kDefaultLabKey));
    EXPECT_TRUE(IsUsableAccessWord(kDefaultAccessWord));
}

TEST(Keys, UsableValues) {
    struct Case {
        const char* value;
        bool script;
        bool lab;
        bool word;
    };
    // Script and lab keys need an even number of characters, which "abc" breaks, while access
    // words may be odd. The 18-character row is too long for a script key but still fits a lab
    // key.
    const Case cases[] = {
        {"", false, false, false},
        {"abc", false, false, true},
        {"ab", true, true, true},
        {"0123456789abcdef", true, true, true},
        {"0123456789abcdefgh", false, true, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsUsableScriptKey(c.value), c.script) << c.value;
        EXPECT_EQ(IsUsableLabKey(c.value), c.lab) << c.value;
        EXPECT_EQ(IsUsableAccessWord(c.value), c.word) << c.value;
    }
    EXPECT_FALSE(IsUsableScriptKey(nullptr));
}

// The settings read one process-wide environment; this test alone changes it.
TEST(Keys, EnvironmentOverridesOrIsRefused) {
    // Cleared first, so that a value from the shell that runs the tests cannot hide the default.
    ASSERT_EQ(unsetenv(kScriptKeyVariable), 0);
    KeySetting s = ScriptKeySetting();
    EXPECT_STREQ(s.text, kDefaultScriptKey);
    EXPECT_FALSE(s.fromEnvironment);
    EXPECT_FALSE(s.overrideRefused);

    ASSERT_EQ(setenv(kScriptKeyVariable, "abcd", 1), 0);
    s = ScriptKeySetting();
    EXPECT_STREQ(s.text, "abcd");
    EXPECT_EQ(s.length, 4u);
    EXPECT_TRUE(s.fromEnvironment);

    // Three characters break the even-length rule, so the default comes back with overrideRefused
    // set.
    ASSERT_EQ(setenv(kScriptKeyVariable, "odd", 1), 0);
    s = ScriptKeySetting();
    EXPECT_STREQ(s.text, kDefaultScriptKey);
    EXPECT_TRUE(s.overrideRefused);
    ASSERT_EQ(unsetenv(kScriptKeyVariable), 0);

    ASSERT_EQ(setenv(kLabKeyVariable, "", 1), 0);
    s = LabKeySetting();
    EXPECT_STREQ(s.text, kDefaultLabKey);
    EXPECT_TRUE(s.overrideRefused);
    ASSERT_EQ(unsetenv(kLabKeyVariable), 0);

    ASSERT_EQ(setenv(kAccessWordVariable, "BOSS", 1), 0);
    EXPECT_STREQ(AccessWordSetting().text, "BOSS");
    // Unsetting brings the default back at the next call, so the setting is read afresh from the
    // environment.
    ASSERT_EQ(unsetenv(kAccessWordVariable), 0);
    EXPECT_STREQ(AccessWordSetting().text, kDefaultAccessWord);
}
