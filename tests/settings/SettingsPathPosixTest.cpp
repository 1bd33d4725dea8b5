// Where the settings file lies on Linux: under an absolute XDG_CONFIG_HOME, else under the home's
// .config (a relative XDG_CONFIG_HOME is ignored). The environment is put back however it ends.

#include <gtest/gtest.h>

#include <QByteArray>

#include "Settings.h"

namespace {

class Variable {
public:
    explicit Variable(const char* name)
        : name_(name), had_(qEnvironmentVariableIsSet(name)), value_(qgetenv(name))
    {
    }
    ~Variable()
    {
        if (had_)
            qputenv(name_, value_);
        else
            qunsetenv(name_);
    }
    Variable(const Variable&) = delete;
    Variable& operator=(const Variable&) = delete;

    void set(const char* value) const
    {
        if (value == nullptr)
            qunsetenv(name_);
        else
            qputenv(name_, value);
    }

private:
    const char* name_;
    bool had_;
    QByteArray value_;
};

TEST(SettingsPath, FollowsTheBaseDirectoryRules)
{
    const Variable config("XDG_CONFIG_HOME");
    const Variable home("HOME");
    struct Case {
        const char* config;
        const char* home;
        const char* path;
    };
    const Case cases[] = {
        {"/cfg", "/home/u", "/cfg/brisvale/brisvale.conf"},
        {nullptr, "/home/u", "/home/u/.config/brisvale/brisvale.conf"},
        {"", "/home/u", "/home/u/.config/brisvale/brisvale.conf"},
        {"relative/cfg", "/home/u", "/home/u/.config/brisvale/brisvale.conf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.config == nullptr ? "unset" : c.config);
        config.set(c.config);
        home.set(c.home);
        EXPECT_EQ(brisvale::settings::defaultPath().toStdString(), c.path);
    }
}

}  // namespace
