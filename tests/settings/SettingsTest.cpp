// The settings store on files in a folder of the test's own: what it reads, what it writes, and
// that a file it cannot read or write leaves the defaults in force with one line on standard error.

#include <algorithm>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPoint>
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
        // As written on either system: Windows' lines end in CRLF.
        QFile file(path());
        return file.open(QIODevice::ReadOnly) ? file.readAll().replace("\r\n", "\n") : QByteArray();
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

// The window's and the tray's keys, as a hand-written file gives them: the window's three are
// read only under remember=true, a position needs both whole numbers, and what is not understood
// keeps its default and is said once.
TEST_F(SettingsFile, TrayAndWindowValuesWrittenByHand)
{
    using Adapter = Settings::Adapter;
    struct Case {
        const char* name;
        QByteArray text;
        bool keepInTray;
        bool remember;
        std::optional<QPoint> position;
        bool onTop;
        std::optional<Adapter> adapter;
        bool complains;
    };
    const Adapter eth{QStringLiteral("eth0"), QStringLiteral("52-54-00-12-34-56")};
    const Case cases[] = {
        {"nothing", "", false, false, std::nullopt, false, std::nullopt, false},
        {"tray only", "[tray]\nkeepOnClose=true\n", true, false, std::nullopt, false, std::nullopt,
         false},
        {"window kept but not remembered",
         "[window]\nx=10\ny=20\nonTop=true\nadapterName=eth0\nadapterAddress=52-54-00-12-34-56\n",
         false, false, std::nullopt, false, std::nullopt, false},
        {"window remembered",
         "[window]\nremember=true\nx=10\ny=-20\nonTop=true\nadapterName=eth0\n"
         "adapterAddress=52-54-00-12-34-56\n",
         false, true, QPoint(10, -20), true, eth, false},
        {"remembered without values", "[window]\nremember=true\n", false, true, std::nullopt, false,
         std::nullopt, false},
        {"half a position", "[window]\nremember=true\nx=10\n", false, true, std::nullopt, false,
         std::nullopt, false},
        {"a position in words", "[window]\nremember=true\nx=left\ny=20\n", false, true,
         std::nullopt, false, std::nullopt, true},
        {"onTop neither word", "[window]\nremember=true\nonTop=yes\n", false, true, std::nullopt,
         false, std::nullopt, true},
        {"an adapter without address", "[window]\nremember=true\nadapterName=lo\n", false, true,
         std::nullopt, false, Adapter{QStringLiteral("lo"), QString()}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromLatin1(c.name);
        writeFile(c.text, name);
        ::testing::internal::CaptureStderr();
        const Settings settings(path(name));
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(settings.keepInTray(), c.keepInTray);
        EXPECT_EQ(settings.rememberWindow(), c.remember);
        EXPECT_EQ(settings.windowPosition(), c.position);
        EXPECT_EQ(settings.onTop(), c.onTop);
        EXPECT_EQ(settings.adapter(), c.adapter);
        EXPECT_EQ(settings.complained(), c.complains) << said;
    }
}

// What the store writes is what a new store reads; the window's values are written only while
// remember is on, and with it off a new store gives none of them.
TEST_F(SettingsFile, TrayAndWindowValuesLastAcrossRuns)
{
    const Settings::Adapter lo{QStringLiteral("lo"), QString()};
    {
        Settings settings(path());
        settings.setKeepInTray(true);
        settings.setWindowPosition(QPoint(5, 6));  // not remembered: not written
        settings.setRememberWindow(true);
        settings.setWindowPosition(QPoint(300, 200));
        settings.setOnTop(true);
        settings.setAdapter(lo);
        EXPECT_FALSE(settings.complained());
    }
    const QByteArray text = readFile();
    for (const char* line : {"[tray]", "keepOnClose=true", "[window]", "remember=true", "x=300",
                             "y=200", "onTop=true", "adapterName=lo"})
        EXPECT_TRUE(text.contains(line)) << line << "\n" << text.toStdString();
    {
        Settings settings(path());
        EXPECT_TRUE(settings.keepInTray());
        EXPECT_EQ(settings.windowPosition(), QPoint(300, 200));
        EXPECT_TRUE(settings.onTop());
        EXPECT_EQ(settings.adapter(), lo);
        settings.setRememberWindow(false);
        EXPECT_EQ(settings.windowPosition(), std::nullopt);
        EXPECT_FALSE(settings.onTop());
    }
    const Settings settings(path());
    EXPECT_FALSE(settings.rememberWindow());
    EXPECT_EQ(settings.windowPosition(), std::nullopt);
    EXPECT_FALSE(settings.onTop());
    EXPECT_EQ(settings.adapter(), std::nullopt);
    EXPECT_TRUE(settings.keepInTray());
}

struct ReadCase {
    const char* name;
    QByteArray text;
    bool hardwareOnly;
    bool complains;
    const char* language = "";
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
        {"English", "[ui]\nlanguage=en\n", false, false, "en"},
        {"Chinese in capitals", "[ui]\nlanguage = ZH\n", false, false, "zh"},
        {"another language", "[ui]\nlanguage=fr\n", false, true, ""},
        {"both sections", "[view]\nhardwareOnly=true\n[ui]\nlanguage=en\n", true, false, "en"},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromLatin1(c.name);
        writeFile(c.text, name);
        ::testing::internal::CaptureStderr();
        const Settings settings(path(name));
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(settings.hardwareOnly(), c.hardwareOnly);
        EXPECT_EQ(settings.language(), QString::fromLatin1(c.language));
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

namespace {

// The data plans in [plans]: read back as written, with their warnings; what someone wrote by hand
// that cannot be a plan is left out and said once, the rest kept.
TEST_F(SettingsFile, DataPlansAreKeptInThePlansSection)
{
    brisvale::history::DataPlan eth0;
    eth0.adapter = {"eth0", "02-0A-BC-3D-EF-01"};
    eth0.limit = 50ull << 30;
    eth0.startDay = 14;
    eth0.warnedCycle = 20'000;
    eth0.warned = {80, 90};
    brisvale::history::DataPlan wlan0;
    wlan0.adapter = {"wlan0 \"home\", 5 GHz", ""};
    wlan0.limit = 1;
    wlan0.startDay = 31;
    wlan0.receivedOnly = true;
    Settings(path()).setPlans({eth0, wlan0});
    EXPECT_EQ(Settings(path()).plans(), (std::vector{eth0, wlan0}));
    Settings(path()).setPlans({wlan0});
    EXPECT_EQ(Settings(path()).plans(), std::vector{wlan0});

    writeFile("[plans]\n"
              "size=5\n"
              "1\\adapter=eth0\n1\\mac=02-0A-BC-3D-EF-01\n1\\limit=1000\n1\\startDay=3\n"
              "1\\warnedCycle=2026-12-03\n1\\warned=\"80,100,55\"\n"
              "2\\adapter=eth1\n2\\limit=lots\n"
              "3\\adapter=eth2\n3\\limit=1000\n3\\startDay=32\n"
              "4\\limit=1000\n"
              "5\\adapter=eth3\n5\\limit=1000\n5\\receivedOnly=maybe\n",
              QStringLiteral("by-hand"));
    ::testing::internal::CaptureStderr();
    const Settings byHand(path(QStringLiteral("by-hand")));
    const std::string said = ::testing::internal::GetCapturedStderr();
    ASSERT_EQ(byHand.plans().size(), 1u);
    EXPECT_EQ(byHand.plans()[0].adapter.name, "eth0");
    EXPECT_EQ(byHand.plans()[0].limit, 1000u);
    EXPECT_EQ(byHand.plans()[0].startDay, 3);
    EXPECT_FALSE(byHand.plans()[0].receivedOnly);
    EXPECT_EQ(byHand.plans()[0].warned, (std::vector<int>{80, 100}));
    EXPECT_TRUE(byHand.complained());
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
}

}  // namespace
