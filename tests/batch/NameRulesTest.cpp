/*
 * Table-driven checks of the pure name helpers: case changes, extension replacement, splitting a
 * path into folder and name, and the copy names chosen on collisions.
 */
#include <gtest/gtest.h>

#include "batch/NameRules.h"

using namespace vorlix;

// Only the ASCII letters a to z and A to Z change; FirstUpper lowers the rest and raises the first
// byte only when it is such a letter, so 1ABC becomes 1abc.
TEST(NameRules, CaseOfName)
{
    const struct {
        const char* name;
        NameCase mode;
        const char* expected;
    } cases[] = {
        {"MY REPORT.TXT", NameCase::FirstUpper, "My report.txt"},
        {"\xc3\x84RGER.TXT", NameCase::Lower, "\xc3\x84rger.txt"},     // Ä is no ASCII letter
        {"stra\xc3\x9f" "e.txt", NameCase::Upper, "STRA\xc3\x9f" "E.TXT"}, // ß stays
        {"\xc3\xa4pfel.txt", NameCase::FirstUpper, "\xc3\xa4pfel.txt"}, // first byte not a to z
        {"Mixed Case.Doc", NameCase::Lower, "mixed case.doc"},
        {"lower.txt", NameCase::Upper, "LOWER.TXT"},
        {"caf\xe9\nNAME", NameCase::Lower, "caf\xe9\nname"},            // bytes from 128 up unchanged
        {"", NameCase::FirstUpper, ""},
        {"1ABC", NameCase::FirstUpper, "1abc"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CaseOfName(c.name, c.mode), c.expected) << c.name;
}

// The extension starts at the last dot after the last slash, so .profile counts as all extension
// and becomes .txt, and a trailing dot is replaced as well.
TEST(NameRules, ChangeFileExt)
{
    const struct {
        const char* text;
        const char* extension;
        const char* expected;
    } cases[] = {
        {"report.old.doc", ".txt", "report.old.txt"},
        {"README", ".txt", "README.txt"},
        {".profile", ".txt", ".txt"},
        {"a.txt", ".txt", "a.txt"},
        {"/home/u/a.b/name", ".c", "/home/u/a.b/name.c"}, // a dot in a folder is no extension
        {"/home/u/a.b/name.x", ".c", "/home/u/a.b/name.c"},
        {"name.", ".c", "name.c"},
        {"a:b.txt", ".md", "a:b.md"},                      // ":" is an ordinary character here
    };
    for (const auto& c : cases)
        EXPECT_EQ(ChangeFileExt(c.text, c.extension), c.expected) << c.text;
}

TEST(NameRules, PathPartsAndCopyNames)
{
    EXPECT_EQ(NamePart("/a/b/c.txt"), "c.txt");
    EXPECT_EQ(FolderPart("/a/b/c.txt"), "/a/b/");
    EXPECT_EQ(NamePart("/c"), "c");
    // A name directly under the root keeps "/" as its folder; without any slash the folder part is
    // empty.
    EXPECT_EQ(FolderPart("/c"), "/");
    EXPECT_EQ(NamePart("plain"), "plain");
    EXPECT_EQ(FolderPart("plain"), "");

    const struct {
        const char* name;
        int n;
        const char* expected;
    } cases[] = {
        {"a.txt", 1, "a - Kopie.txt"},
        {"a.txt", 2, "a - Kopie (2).txt"},
        {"archive.tar.gz", 1, "archive.tar - Kopie.gz"},
        {"README", 3, "README - Kopie (3)"},
        {".profile", 1, ".profile - Kopie"},
        {".config.bak", 1, ".config - Kopie.bak"},
    };
    // The copy text goes before the last dot, with (n) added from 2 on; a name whose only dot
    // leads it gets the text at the end instead.
    for (const auto& c : cases)
        EXPECT_EQ(CopyNameOnCollision(c.name, c.n), c.expected) << c.name << " " << c.n;
}
