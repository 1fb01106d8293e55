/*
 * Checks number reading and printing against the C library's own functions as oracles, with atof
 * for parsing and "%f" of snprintf for formatting, and then checks that neither side follows a
 * changed process locale. Special inputs that the library calls cannot judge have fixed expected
 * values.
 */
#include "engine/core/c_number.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

TEST(CNumber, ParsesAsAtofDoesInTheCLocale) {
    // The list mixes plain numbers with hex, half-finished prefixes and ranges beyond double. "0x"
    // reads as 0 because only its first digit counts, and "1e400" gives infinity.
    const char* cases[] = {"640",   "640.5",  "  -2.25xyz", "+3e2",  "1e-3", "0x1A",     "0x",
                           "abc",   "",       "- 5",        "--5",   ".5",   "5.",       "\t7\n",
                           "1e400", "-1e400", "1e-400",     "0x1p3", "inf",  "-Infinity"};
    for (const char* text : cases) {
        const double expected = std::atof(text);  // the test runs in the C locale
        const double got = CParseNumber(text);
        if (std::isnan(expected)) {
            EXPECT_TRUE(std::isnan(got)) << text;
        } else {
            EXPECT_EQ(got, expected) << '"' << text << '"';
        }
    }
    // Null stands apart from the table, since atof may not be given it.
    EXPECT_EQ(CParseNumber(nullptr), 0.0);
    EXPECT_TRUE(std::isnan(CParseNumber("nan")));
}

TEST(CNumber, FloatReadingSaturates) {
    EXPECT_EQ(CParseFloat("2.5"), 2.5f);
    // 1e300 fits a double but passes the largest float, about 3.4e38, so the narrowing must give
    // infinity.
    EXPECT_EQ(CParseFloat("1e300"), HUGE_VALF);
    EXPECT_EQ(CParseFloat("-1e300"), -HUGE_VALF);
}

TEST(CNumber, FormatsAsPercentF) {
    const double cases[] = {640.0, 0.5, -3.0, 1.0 / 3.0, 2.5e-7, 1e30, -0.0, 123456.7890125};
    for (double v : cases) {
        char expected[400];
        std::snprintf(expected, sizeof(expected), "%f", v);
        char got[kCFixedBufferSize];
        // The result is the length without the NUL, just as snprintf counts it.
        EXPECT_EQ(CFormatFixed(got, sizeof(got), v), std::string(expected).size());
        EXPECT_STREQ(got, expected);
    }
    char five[kCFixedBufferSize];
    CFormatFixed(five, sizeof(five), 2.5, 5);
    EXPECT_STREQ(five, "2.50000");
    CFormatFixed(five, sizeof(five), -2.5, 0);  // ties go to even, as printf does
    EXPECT_STREQ(five, "-2");
    char big[kCFixedBufferSize];
    // The largest double has 309 digits before the point; sign, point and six decimals make 317
    // characters.
    EXPECT_GT(CFormatFixed(big, sizeof(big), -1.7976931348623157e308), 300u);
    char small[4];
    // "640.000000" needs 11 bytes with its NUL, so 4 give an empty text, not a cut one.
    EXPECT_EQ(CFormatFixed(small, sizeof(small), 640.0), 0u);
    EXPECT_STREQ(small, "");
}

TEST(CNumber, IgnoresTheProcessLocale) {
    // A locale with a decimal comma, where one is installed.
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    // Copied, because a later setlocale call may overwrite the string it returned.
    const std::string saved = old != nullptr ? old : "C";
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr) {
        GTEST_SKIP() << "no locale with a decimal comma installed";
    }
    char text[kCFixedBufferSize];
    CFormatFixed(text, sizeof(text), 0.5);
    EXPECT_STREQ(text, "0.500000");
    EXPECT_EQ(CParseNumber("2.5"), 2.5);
    std::setlocale(LC_NUMERIC, saved.c_str());
}
