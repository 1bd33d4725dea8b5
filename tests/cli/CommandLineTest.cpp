// The command line: --help and --version end the program at once, anything else it does not know
// ends it with status 2; nothing on the command line starts the window.
#include <optional>

#include <gtest/gtest.h>

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include "CommandLine.h"

namespace cli = brisvale::cli;

namespace {

// One expected outcome per argument list; aggregate initialisation fills the fields in order, so a
// row that checks serve must also spell out history, json, adapters and language, and any field a
// row leaves out expects its default.
struct Case {
    QStringList arguments;  // after the program's name
    // std::nullopt means parsing does not end the program; 0 is help or version, 2 a mistake.
    std::optional<int> status;
    // An empty text matches any output, since QString::contains of an empty string is true; the
    // emptiness checks in the loop cover what this cannot.
    const char* out;  // a text the output holds
    const char* err;  // a text the error output holds
    bool history = false;
    bool json = false;
    bool adapters = false;
    std::optional<cli::Language> language = std::nullopt;
    std::optional<std::string> serve = std::nullopt;
};

TEST(CommandLineTest, EndsAtOnceForHelpVersionAndMistakes)
{
    // The exact text --version must write; it is compared only for the row whose sole argument is
    // --version.
    const QString version =
        QStringLiteral("Brisvale ") + cli::programVersion() + QStringLiteral("\n");
    const Case cases[] = {
        {{}, std::nullopt, "", ""},
        {{QStringLiteral("--help")}, 0, "--adapters", ""},
        {{QStringLiteral("-h")}, 0, "Usage: ", ""},
        {{QStringLiteral("--version")}, 0, "Brisvale ", ""},
        {{QStringLiteral("-v")}, 0, "Brisvale ", ""},
        {{QStringLiteral("--bogus")}, 2, "", "brisvale: Unknown option 'bogus'."},
        {{QStringLiteral("--help"), QStringLiteral("--bogus")}, 2, "", "Unknown option 'bogus'."},
        {{QStringLiteral("adapter")}, 2, "", "brisvale: Unexpected argument 'adapter'."},
        {{QStringLiteral("-platform"), QStringLiteral("xcb")}, 2, "", "Unknown option"},
        {{QStringLiteral("--history")}, std::nullopt, "", "", true, false},
        {{QStringLiteral("--history"), QStringLiteral("--json")}, std::nullopt, "", "", true, true},
        {{QStringLiteral("--json")}, 2, "", "--json goes with --history, --adapters or --plans."},
        {{QStringLiteral("--adapters")}, std::nullopt, "", "", false, false, true},
        {{QStringLiteral("--adapters"), QStringLiteral("--json")},
         std::nullopt,
         "",
         "",
         false,
         true,
         true},
        {{QStringLiteral("--adapters"), QStringLiteral("--history")}, 2, "", "one at a time"},
        {{QStringLiteral("--history"), QStringLiteral("--version")}, 0, "Brisvale ", ""},
        {{QStringLiteral("--language"), QStringLiteral("en")},
         std::nullopt,
         "",
         "",
         false,
         false,
         false,
         cli::Language::English},
        {{QStringLiteral("--history"), QStringLiteral("--language=zh")},
         std::nullopt,
         "",
         "",
         true,
         false,
         false,
         cli::Language::Chinese},
        {{QStringLiteral("--language"), QStringLiteral("fr")},
         2,
         "",
         "brisvale: Unknown language 'fr': use zh or en."},
        {{QStringLiteral("--language"), QStringLiteral("EN")}, 2, "", "Unknown language 'EN'"},
        {{QStringLiteral("--language")}, 2, "", "Missing value after '--language'."},
        {{QStringLiteral("--serve"), QStringLiteral("9100")},
         std::nullopt,
         "",
         "",
         false,
         false,
         false,
         std::nullopt,
         "127.0.0.1:9100"},
        {{QStringLiteral("--serve=localhost:9100")},
         std::nullopt,
         "",
         "",
         false,
         false,
         false,
         std::nullopt,
         "localhost:9100"},
        {{QStringLiteral("--serve"), QStringLiteral("0.0.0.0:80")},
         std::nullopt,
         "",
         "",
         false,
         false,
         false,
         std::nullopt,
         "0.0.0.0:80"},
        {{QStringLiteral("--serve"), QStringLiteral("70000")},
         2,
         "",
         "--serve takes [ADDRESS:]PORT"},
        {{QStringLiteral("--serve"), QStringLiteral("[::1]:9100")}, 2, "", "not '[::1]:9100'"},
        {{QStringLiteral("--serve")}, 2, "", "Missing value after '--serve'."},
        {{QStringLiteral("--serve"), QStringLiteral("9100"), QStringLiteral("--history")},
         2,
         "",
         "go one at a time"},
    };
    for (const Case& test : cases) {
        // Labels any failure inside the loop with the row's arguments joined by spaces.
        SCOPED_TRACE(test.arguments.join(QLatin1Char(' ')).toStdString());
        QString out;
        QString err;
        // The parser writes into these strings instead of the process's streams, so the test can
        // read what each stream got.
        QTextStream outStream(&out);
        QTextStream errStream(&err);
        // A program path goes first because the parser, as with argv, takes the first element as
        // the program's name.
        const cli::CommandLine commandLine =
            cli::parseCommandLine(QStringList{QStringLiteral("/usr/bin/brisvale")} + test.arguments,
                                  outStream, errStream);
        // Every field is compared for every row, so a row also proves that the flags it does not
        // name stay off.
        EXPECT_EQ(commandLine.exitStatus, test.status);
        EXPECT_EQ(commandLine.history, test.history);
        EXPECT_EQ(commandLine.json, test.json);
        EXPECT_EQ(commandLine.adapters, test.adapters);
        EXPECT_EQ(commandLine.language, test.language);
        EXPECT_EQ(commandLine.serve, test.serve);
        EXPECT_TRUE(out.contains(QString::fromUtf8(test.out))) << out.toStdString();
        EXPECT_TRUE(err.contains(QString::fromUtf8(test.err))) << err.toStdString();
        // nullopt != 0 is true, so rows that go on must write nothing. For example, --bogus has
        // status 2, and since 2 != 0 its output must be empty.
        EXPECT_EQ(out.isEmpty(), test.status != 0) << "only help and version write to the output";
        // Only status 2 may and must write an error; for --history, nullopt != 2, so err must stay
        // empty.
        EXPECT_EQ(err.isEmpty(), test.status != 2) << "only mistakes write to the error output";
        if (test.arguments == QStringList{QStringLiteral("--version")}) {
            EXPECT_EQ(out, version);
        }
    }
    // Keeps the exact --version check from passing with a bare "Brisvale " and a newline.
    EXPECT_FALSE(cli::programVersion().isEmpty());
}

#ifdef BRISVALE_PROGRAM
// The program itself, as a shell runs it: no window for help, version or a mistake.
TEST(CommandLineTest, ProgramExitsWithTheStatusOfItsCommandLine)
{
    struct Run {
        const char* argument;
        int status;
    };
    for (const Run run :
         {Run{"--version", 0}, Run{"--help", 0}, Run{"--no-such-option", 2}, Run{"extra", 2}}) {
        SCOPED_TRACE(run.argument);
        QProcess program;
        // No display at all: what ends at once must not need one.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // With xcb chosen and both display variables removed there is no display to connect to, so
        // the expected status shows the program ended before needing one.
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(BRISVALE_PROGRAM), {QString::fromLatin1(run.argument)});
        // Ten seconds at most, so a program that opened a window or hung fails the test instead of
        // blocking it.
        ASSERT_TRUE(program.waitForFinished(10000));
        // Rules out a crash or a signal, which the exit code alone would not show.
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), run.status);
        const QByteArray out = program.readAllStandardOutput();
        const QByteArray err = program.readAllStandardError();
        // Help and version write only to standard output and mistakes only to standard error, as
        // in the parser test.
        EXPECT_EQ(out.isEmpty(), run.status != 0);
        EXPECT_EQ(err.isEmpty(), run.status != 2) << err.toStdString();
    }
}
#endif

}  // namespace
