/*
 * Checks two helpers used when an external tool is launched: toolPathArgument, which turns a URL
 * into the file argument handed to the tool, and toolEnvironment, which adjusts an inherited
 * process environment so the tool gets a UTF-8 character type. Both tests walk a table of cases
 * and print the failing input next to any mismatch.
 */
#include "analysis/externaltoolinvocation.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

TEST(ToolPathArgument, NamesThatLookLikeOptionsOrProtocolsBecomeAbsolutePaths)
{
    // Relative names are expected to be anchored at the current directory, so a leading dash or a
    // colon can't be read as an option or a protocol. Absolute paths pass through unchanged, even
    // when they contain a dash or spaces, and an empty URL gives an empty string.
    const QString cwd = QDir::currentPath();
    struct Case {
        QString url;
        QString expected;
    };
    const Case cases[] = {
        {QString(), QString()},
        {QStringLiteral("-x.mp4"), cwd + QStringLiteral("/-x.mp4")},
        {QStringLiteral("a:b.mp4"), cwd + QStringLiteral("/a:b.mp4")},
        {QStringLiteral("with space.mp4"), cwd + QStringLiteral("/with space.mp4")},
        {QStringLiteral("/media/case 7/clip.mp4"), QStringLiteral("/media/case 7/clip.mp4")},
        {QStringLiteral("/media/-x.mp4"), QStringLiteral("/media/-x.mp4")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(toolPathArgument(c.url), c.expected) << c.url.toStdString();
}

TEST(ToolEnvironment, GivesAUtf8CharacterTypeOnlyWhereTheLocaleHasNone)
{
    struct Case {
        const char* name;
        QStringList set;      // NAME=value entries of the inherited environment
        QStringList expected; // entries that must be there afterwards
        QStringList absent;   // names that must not be set afterwards
    };
    // As the table shows, a non-empty LC_ALL that isn't UTF-8 is replaced by C.UTF-8. Otherwise
    // LC_CTYPE is set to C.UTF-8 when the character type coming from LC_CTYPE or LANG is missing,
    // C, POSIX or another charset, and "utf8" counts as UTF-8.
    const Case cases[] = {
        {"nothing set", {}, {"LC_CTYPE=C.UTF-8"}, {"LC_ALL"}},
        {"C everywhere", {"LC_ALL=C"}, {"LC_ALL=C.UTF-8"}, {}},
        {"POSIX language", {"LANG=POSIX"}, {"LANG=POSIX", "LC_CTYPE=C.UTF-8"}, {"LC_ALL"}},
        {"Latin-1 character type", {"LANG=en_GB.UTF-8", "LC_CTYPE=de_DE.ISO-8859-1"}, {"LANG=en_GB.UTF-8", "LC_CTYPE=C.UTF-8"}, {}},
        {"UTF-8 language", {"LANG=de_DE.UTF-8"}, {"LANG=de_DE.UTF-8"}, {"LC_CTYPE", "LC_ALL"}},
        {"utf8 spelling", {"LC_CTYPE=en_US.utf8"}, {"LC_CTYPE=en_US.utf8"}, {"LC_ALL"}},
        {"UTF-8 override", {"LANG=C", "LC_ALL=C.UTF-8"}, {"LANG=C", "LC_ALL=C.UTF-8"}, {"LC_CTYPE"}},
        {"empty LC_ALL ignored", {"LC_ALL=", "LANG=C.UTF-8"}, {"LANG=C.UTF-8"}, {"LC_CTYPE"}},
    };
    for (const Case& c : cases) {
        QProcessEnvironment inherited;
        // PATH is an unrelated variable that must come through untouched in every case.
        inherited.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin"));
        for (const QString& entry : c.set)
            inherited.insert(entry.section(QLatin1Char('='), 0, 0), entry.section(QLatin1Char('='), 1));
        const QProcessEnvironment env = toolEnvironment(inherited);
        EXPECT_EQ(env.value(QStringLiteral("PATH")), QStringLiteral("/usr/bin")) << c.name;
        for (const QString& entry : c.expected)
            EXPECT_EQ(env.value(entry.section(QLatin1Char('='), 0, 0)), entry.section(QLatin1Char('='), 1)) << c.name;
        // contains() tells an unset name apart from one set to an empty value.
        for (const QString& name : c.absent)
            EXPECT_FALSE(env.contains(name)) << c.name << " " << name.toStdString();
    }
}

} // namespace
