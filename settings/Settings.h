#pragma once
// The program's one settings store: an INI file opened by its path, read once when the store is
// made and written again on every change. A setting that cannot be read or written never stops
// the program: the store keeps its defaults (or the value just set, for this run) and says so once
// on standard error.

#include <vector>

#include <QSettings>
#include <QString>

#include "DataPlan.h"

namespace brisvale::settings {

// $XDG_CONFIG_HOME/brisvale/brisvale.conf on Linux (~/.config/brisvale/brisvale.conf without
// it), %APPDATA%\Brisvale\brisvale.ini on Windows.
QString defaultPath();

class Settings {
public:
    // The store in the file at the path; a file that does not exist yet is made at the first
    // change.
    explicit Settings(const QString& path);

    QString path() const { return path_; }

    // [view] hardwareOnly: only interfaces with hardware behind them get a record. Off by default.
    bool hardwareOnly() const { return hardwareOnly_; }
    void setHardwareOnly(bool on);

    // [ui] language: "zh" or "en", the language of the window and of --history; empty when none
    // was chosen (the program's default, Chinese).
    QString language() const { return language_; }
    void setLanguage(const QString& name);

    // [plans]: the data plans, one per adapter, with the warnings given. Entries that cannot be
    // read are left out (and said once).
    const std::vector<history::DataPlan>& plans() const { return plans_; }
    // Writes every plan, in place of those on file.
    void setPlans(const std::vector<history::DataPlan>& plans);

    // Reads the file again, for a change made by another program (another instance's
    // `--plan`, an editor); true when it could be read.
    bool reload();

    // Whether the store said on standard error that a setting could not be read or written.
    bool complained() const { return complained_; }

private:
    void read();
    bool readBool(const QString& key, bool fallback);
    void readPlans();
    void write(const QString& key, const QVariant& value);
    void sync();
    void complain(const QString& what);

    QString path_;
    QSettings file_;
    // A file that could not be read is not written over: what it holds may be more than ours.
    bool unreadable_ = false;
    bool hardwareOnly_ = false;
    QString language_;
    std::vector<history::DataPlan> plans_;
    bool complained_ = false;
};

}  // namespace brisvale::settings
