// The settings store on files in a folder of the test's own: what it reads, what it writes, and
// that a file it cannot read or write leaves the defaults in force with one line on standard error.

#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "Settings.h"

namespace {

using brisvale::settings::Settings;

class SettingsFile : public ::testing::Test {
protected:
    // Qt keeps a file it parsed for the process and parses it again only when its size or time
    // changed: each file written by hand gets a folder of its own.
    QString path(const QString& name = QStringLiteral("brisvale")) const
    {
        return folder.filePath(name + QStringLiteral("/brisvale.conf"));
    }

    void writeFile(const QByteArray& text, const QString& name = QStringLiteral("brisvale")) const
    {
        ASSERT_TRUE(QDir().mkpath(folder.filePath(name)));
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    QByteArray readFile() const
    {
        QFile file(path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir folder{QDir::tempPath() + QStringLiteral("/brisvale-settings-XXXXXX")};
};

TEST_F(SettingsFile, NoFileGivesTheDefaultsAndMakesNone)
{
    ::testing::internal::CaptureStderr();
    const Settings settings(path());
    EXPECT_FALSE(settings.hardwareOnly());
    EXPECT_FALSE(QFile::exists(path()));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

// Each value written is the one a new store reads, under [view] in the INI file, in the words the
// README gives; the file's folder is made on the way.
TEST_F(SettingsFile, HardwareOnlyIsKeptInTheViewSection)
{
    for (const bool on : {true, false, true}) {
        {
            Settings settings(path());
            settings.setHardwareOnly(on);
            EXPECT_EQ(settings.hardwareOnly(), on);
            EXPECT_FALSE(settings.complained());
        }
        const QByteArray text = readFile();
        EXPECT_TRUE(text.contains("[view]")) << text.toStdString();
        EXPECT_TRUE(text.contains(on ? "hardwareOnly=true" : "hardwareOnly=false"))
            << text.toStdString();
        EXPECT_EQ(Settings(path()).hardwareOnly(), on);
    }
}

// Others' sections and keys stay as they were when one setting changes.
TEST_F(SettingsFile, AChangeKeepsWhatElseTheFileHolds)
{
    writeFile("[graph]\nminutes=5\n\n[view]\nhardwareOnly=false\nother=kept\n");
    Settings(path()).setHardwareOnly(true);
    const QByteArray text = readFile();
    EXPECT_TRUE(text.contains("minutes=5")) << text.toStdString();
    EXPECT_TRUE(text.contains("other=kept")) << text.toStdString();
    EXPECT_TRUE(Settings(path()).hardwareOnly());
}

struct ReadCase {
    const char* name;
    QByteArray text;
    bool hardwareOnly;
    bool complains;
};

// What a file someone wrote by hand reads as: only true and false count, in any case; anything else
// keeps the default and is said once.
TEST_F(SettingsFile, ValuesWrittenByHand)
{
    const ReadCase cases[] = {
        {"true", "[view]\nhardwareOnly=true\n", true, false},
        {"capitals and spaces", "[view]\nhardwareOnly = TRUE \n", true, false},
        {"false", "[view]\nhardwareOnly=false\n", false, false},
        {"another section", "[other]\nhardwareOnly=true\n", false, false},
        {"neither word", "[view]\nhardwareOnly=maybe\n", false, true},
        {"a number", "[view]\nhardwareOnly=1\n", false, true},
        {"empty", "[view]\nhardwareOnly=\n", false, true},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromLatin1(c.name);
        writeFile(c.text, name);
        ::testing::internal::CaptureStderr();
        const Settings settings(path(name));
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(settings.hardwareOnly(), c.hardwareOnly);
        EXPECT_EQ(settings.complained(), c.complains);
        EXPECT_EQ(said.empty(), !c.complains) << said;
    }
}

// The metrics' listen address is read as written, trimmed; off (empty) without one. A change of
// another setting keeps it in the file.
TEST_F(SettingsFile, MetricsListenIsReadFromTheMetricsSection)
{
    struct Case {
        const char* name;
        QByteArray text;
        QString listen;
    };
    const Case cases[] = {
        {"address and port", "[metrics]\nlisten=127.0.0.1:9737\n",
         QStringLiteral("127.0.0.1:9737")},
        {"port alone, spaces", "[metrics]\nlisten = 9737 \n", QStringLiteral("9737")},
        {"empty", "[metrics]\nlisten=\n", QString()},
        {"another section", "[view]\nlisten=9737\n", QString()},
        {"none", "", QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromLatin1(c.name);
        writeFile(c.text, name);
        Settings settings(path(name));
        EXPECT_EQ(settings.metricsListen(), c.listen);
        EXPECT_FALSE(settings.complained());
    }
    writeFile("[metrics]\nlisten=9737\n");
    Settings settings(path());
    settings.setHardwareOnly(true);
    EXPECT_TRUE(readFile().contains("[metrics]\nlisten=9737\n")) << readFile().toStdString();
    EXPECT_EQ(Settings(path()).metricsListen(), QStringLiteral("9737"));
}

// A path that cannot be read (a folder stands there) or written (a file stands where its folder
// would be): the defaults stay in force, a change holds for the run, one line says so, and the
// program goes on. Neither depends on permissions, so both hold as root too.
TEST_F(SettingsFile, AFileThatCannotBeReadOrWrittenIsSaidOnce)
{
    struct Case {
        const char* name;
        QString path;
    };
    ASSERT_TRUE(QDir().mkpath(folder.filePath(QStringLiteral("a-folder"))));
    {
        QFile blocker(folder.filePath(QStringLiteral("a-file")));
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    const Case cases[] = {
        {"unreadable", folder.filePath(QStringLiteral("a-folder"))},
        {"unwritable", folder.filePath(QStringLiteral("a-file/brisvale/brisvale.conf"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ::testing::internal::CaptureStderr();
        {
            Settings settings(c.path);
            EXPECT_FALSE(settings.hardwareOnly());
            settings.setHardwareOnly(true);
            EXPECT_TRUE(settings.hardwareOnly());
            settings.setHardwareOnly(false);
            settings.setHardwareOnly(true);
            EXPECT_TRUE(settings.complained());
        }
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find(QDir::toNativeSeparators(c.path).toStdString()), std::string::npos)
            << said;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        EXPECT_FALSE(Settings(c.path).hardwareOnly());
    }
    EXPECT_TRUE(QFileInfo(folder.filePath(QStringLiteral("a-folder"))).isDir());
}

}  // namespace
