/*
 * Checks IntToString, FloatToString, StringToInt and TrimWhiteSpace on fixed cases. It then
 * repeats a set of them under a global C++ locale with decimal commas and digit grouping, and
 * under each installed comma locale, which is also set as the C locale. Every run expects the same
 * results as the classic locale.
 */
#include "core/StringConversion.h"

#include <gtest/gtest.h>

#include <climits>
#include <clocale>
#include <locale>
#include <string>
#include <vector>

namespace
{
// "1.234" and "1,234" both read as 1, so neither character is taken as part of a number whatever
// locale is set.
void expectClassicConversions()
{
    EXPECT_EQ (IntToString (1234567), "1234567");
    EXPECT_EQ (IntToString (-1234567), "-1234567");
    EXPECT_EQ (FloatToString (0.1f), "0.1");
    EXPECT_EQ (FloatToString (1234.5f), "1234.5");
    EXPECT_EQ (FloatToString (1234567.0f), "1.23457e+06");
    EXPECT_EQ (StringToInt ("1234567"), 1234567);
    EXPECT_EQ (StringToInt ("1.234"), 1);
    EXPECT_EQ (StringToInt ("1,234"), 1);
}

// A host's locale with decimal commas and digit grouping, without needing it installed.
struct CommaNumbers : std::numpunct<char>
{
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    // Groups of three digits with '.' between them: 1234567 would print as "1.234.567" if this
    // facet were used.
    std::string do_grouping() const override { return "\3"; }
};

// std::locale::global returns the locale it replaces; it is kept here and restored in the
// destructor. Copying is deleted so the restore happens only once.
class ScopedGlobalLocale
{
public:
    explicit ScopedGlobalLocale (const std::locale& locale) : previous (std::locale::global (locale)) {}
    ~ScopedGlobalLocale() { std::locale::global (previous); }

    ScopedGlobalLocale (const ScopedGlobalLocale&) = delete;
    ScopedGlobalLocale& operator= (const ScopedGlobalLocale&) = delete;

private:
    std::locale previous;
};

// The std::locale constructor throws runtime_error for a name that is not available, so only
// installed locales are listed. The list may be empty, and then the named-locale loop does
// nothing.
std::vector<std::string> installedCommaLocales()
{
    std::vector<std::string> found;
    for (const char* name : { "de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8", "fr_FR.utf8" })
    {
        try
        {
            std::locale probe (name);
            found.push_back (name);
        }
        catch (const std::runtime_error&)
        {
        }
    }
    return found;
}
}   // namespace

TEST (StringConversion, IntToString)
{
    const std::pair<int, const char*> cases[] = {
        { 0, "0" },
        { 7, "7" },
        { -4, "-4" },
        { 1000000, "1000000" },
        { INT_MAX, "2147483647" },
        { INT_MIN, "-2147483648" },
    };
    for (const auto& [value, expected] : cases)
        EXPECT_EQ (IntToString (value), expected);
}

TEST (StringConversion, FloatToStringUsesSixSignificantDigits)
{
    const std::pair<float, const char*> cases[] = {
        { 0.1f, "0.1" },
        { 1.5f, "1.5" },
        { 2.0f, "2" },
        { 0.0f, "0" },
        { -0.25f, "-0.25" },
        { 0.0001f, "0.0001" },
        { 0.00001f, "1e-05" },
        { 100000.0f, "100000" },
        { 1234567.0f, "1.23457e+06" },
        { 0.123456789f, "0.123457" },
    };
    for (const auto& [value, expected] : cases)
        EXPECT_EQ (FloatToString (value), expected) << value;
}

TEST (StringConversion, StringToIntReadsTheLeadingNumberAndClamps)
{
    // Leading white space is skipped, one sign is taken, and digits are read up to the first other
    // character, so "0x10" reads 0. Values past the int range clamp to INT_MAX or INT_MIN.
    const std::pair<const char*, int> cases[] = {
        { "", 0 },
        { " 42", 42 },
        { "\t\r\n 8", 8 },
        { "-7;", -7 },
        { "+5", 5 },
        { "12abc", 12 },
        { "3.7", 3 },
        { "abc", 0 },
        { "- 5", 0 },
        { ";12", 0 },
        { "0x10", 0 },
        { "2147483647", INT_MAX },
        { "2147483648", INT_MAX },
        { "-2147483648", INT_MIN },
        { "-2147483649", INT_MIN },
        { "99999999999999999999999", INT_MAX },
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ (StringToInt (text), expected) << '"' << text << '"';
}

TEST (StringConversion, TrimWhiteSpaceKeepsWhatLiesBetween)
{
    const std::pair<const char*, const char*> cases[] = {
        { "", "" },           { " \t\r\n", "" }, { "192.0.2.10", "192.0.2.10" }, { " 192.0.2.10\r\n", "192.0.2.10" },
        { "\ta b\t", "a b" }, { "x", "x" },
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ (TrimWhiteSpace (text), expected) << '"' << text << '"';
}

TEST (StringConversion, HostLocaleWithDecimalCommaChangesNothing)
{
    {
        // The locale takes ownership of the new facet and deletes it itself.
        const ScopedGlobalLocale comma (std::locale (std::locale::classic(), new CommaNumbers));
        expectClassicConversions();
    }

    for (const auto& name : installedCommaLocales())
    {
        SCOPED_TRACE (name);
        const ScopedGlobalLocale named { std::locale (name.c_str()) };
        // The returned name is copied, because a later setlocale call may overwrite the buffer it
        // points to.
        const std::string previousC = std::setlocale (LC_ALL, nullptr);
        // Both the C and the C++ global locales use commas while the conversions are checked, and
        // the C locale is then restored.
        std::setlocale (LC_ALL, name.c_str());
        expectClassicConversions();
        std::setlocale (LC_ALL, previousC.c_str());
    }
}
