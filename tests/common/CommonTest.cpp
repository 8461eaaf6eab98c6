/*
 * Unit tests for the common helpers: digit grouping with dots, field extraction from separated
 * text, path and quoting helpers, the timer's seconds text and the version text. Each test
 * compares helper output with expected strings and shares no state with the others. The
 * table-driven tests stream the input value into each failure message.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "common/Formatting.h"
#include "common/PathHelpers.h"
#include "common/THRTimer.h"
#include "common/VersionText.h"

using namespace vorlix;

TEST(Formatting, GroupsDigitsWithDots)
{
    const struct {
        int64_t value;
        const char* text;
    } cases[] = {{0, "0"}, {100, "100"}, {999, "999"}, {1000, "1.000"}, {10000, "10.000"}, {1536, "1.536"},
                 {2147483647, "2.147.483.647"}, {4294967296, "4.294.967.296"},
                 {INT64_MAX, "9.223.372.036.854.775.807"}};
    for (const auto& c : cases) {
        EXPECT_EQ(Int64ToGroupedStr(c.value), c.text) << c.value;
        // Only values that fit int32 also check IntToGroupedStr, so 4294967296 and INT64_MAX test
        // the 64-bit form alone.
        if (c.value <= INT32_MAX) {
            EXPECT_EQ(IntToGroupedStr(static_cast<int32_t>(c.value)), c.text) << c.value;
        }
    }
    EXPECT_EQ(IntToGroupedStr(-1234), "-1.234");
    // INT32_MIN is checked on its own because its magnitude, 2147483648, lies above INT32_MAX.
    EXPECT_EQ(IntToGroupedStr(INT32_MIN), "-2.147.483.648");
}

TEST(Formatting, ExtractsFieldsAndNumbers)
{
    // ExtractField counts from one: in "a;;c", field 2 is the empty text between the separators,
    // and field 4 lies past the end.
    EXPECT_EQ(ExtractField("a;;c", ';', 2), "");
    EXPECT_EQ(ExtractField("a;;c", ';', 3), "c");
    EXPECT_EQ(ExtractField("a;;c", ';', 4), "");
    EXPECT_EQ(ExtractField("abc", ';', 1), "abc");
    EXPECT_EQ(ExtractField("", ';', 1), "");
    EXPECT_EQ(ExtractField("a;", ';', 2), "");
    EXPECT_THROW(ExtractField("a", ';', 256), std::out_of_range);

    // FieldAsInt counts from zero and returns the default for a missing field, a non-number or an
    // out-of-range value.
    EXPECT_EQ(FieldAsInt("10;20;x", 1, -7), 20);
    EXPECT_EQ(FieldAsInt("10;20;x", 2, -7), -7);
    EXPECT_EQ(FieldAsInt("10;20;x", 3, -7), -7);
    EXPECT_EQ(FieldAsInt("-5;20", 0, 0), -5);
    EXPECT_EQ(FieldAsInt("99999999999;1", 0, 3), 3); // out of range is not a number
    EXPECT_EQ(FieldAsInt("12abc", 0, 3), 3);
}

TEST(PathHelpers, BehaveAsDocumented)
{
    EXPECT_EQ(FileBaseName("/usr/lib/werkzeug/tool.bin"), "tool");
    // Everything from the first dot is dropped, not just the last extension.
    EXPECT_EQ(FileBaseName("archiv.tar.gz"), "archiv");
    EXPECT_EQ(FileBaseName("/ordner.x/ohne"), "");

    EXPECT_EQ(AddBackslash("/home"), "/home/");
    EXPECT_EQ(AddBackslash("/home/"), "/home/");
    EXPECT_EQ(AddBackslash(""), "/");

    EXPECT_EQ(StripQuotes("\""), "");
    EXPECT_EQ(StripQuotes("\"\""), "");
    EXPECT_EQ(StripQuotes("abc\""), "abc");
    EXPECT_EQ(StripQuotes("\"/a b\""), "/a b");
    // Only one quote is removed from each end.
    EXPECT_EQ(StripQuotes("\"\"x\"\""), "\"x\"");

    EXPECT_EQ(QuoteIfBlank("/a/b"), "/a/b");
    EXPECT_EQ(QuoteIfBlank("/a b"), "\"/a b\"");
    // Text that is already quoted gets a second layer; a tab alone does not trigger quoting.
    EXPECT_EQ(QuoteIfBlank("\"a b\""), "\"\"a b\"\"");
    EXPECT_EQ(QuoteIfBlank("a\tb"), "a\tb");
}

TEST(Stopwatch, SecondsTextRoundsToThreeSignificantDigits)
{
    const struct {
        double seconds;
        const char* text;
    } cases[] = {{0.0, "0,000"},        {0.0456, "0,046"},       {12.3456, "12,300"},
                 {999.4, "999,000"},    {1234.5, "1,23E003"},    {1000.0, "1E003"},
                 {1500.0, "1,5E003"},   {123456.0, "1,23E005"},  {0.0004, "0,000"}};
    // From 1000 up, the exponent form drops trailing zeros, so 1000 gives "1E003".
    for (const auto& c : cases)
        EXPECT_EQ(THRTimer::SecondsText(c.seconds, ','), c.text) << c.seconds;
    EXPECT_EQ(THRTimer::SecondsText(2.5, '.'), "2.500");
}

TEST(Version, TheProjectVersionByParts)
{
    // The project version as CMake states it, handed to this test as one text:
    // the program builds its text from the parts instead.
    const std::string project = VORLIX_PROJECT_VERSION;
    // The substr checks below assume exactly two dots, so this check stops the test first.
    ASSERT_EQ(std::count(project.begin(), project.end(), '.'), 2) << project;
    EXPECT_EQ(GetVersionText(1), project.substr(0, project.find('.')));
    EXPECT_EQ(GetVersionText(2), project.substr(0, project.rfind('.')));
    EXPECT_EQ(GetVersionText(3), project);
    EXPECT_EQ(GetVersionText(4), project + ".0");
}
