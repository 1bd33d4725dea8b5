#pragma once
// The program's one settings store: an INI file opened by its path, read once when the store is
// made and written again on every change. A setting that cannot be read or written never stops
// the program: the store keeps its defaults (or the value just set, for this run) and says so once
// on standard error.

#include <QSettings>
#include <QString>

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

    // [metrics] listen: the address ("ADDRESS:PORT", or a port alone for the loopback address)
    // on which the window serves its figures for Prometheus while it runs; empty, the default,
    // when it serves none. Read only: the program never writes it.
    QString metricsListen() const { return metricsListen_; }

    // Whether the store said on standard error that a setting could not be read or written.
    bool complained() const { return complained_; }

private:
    bool readBool(const QString& key, bool fallback);
    void write(const QString& key, const QVariant& value);
    void complain(const QString& what);

    QString path_;
    QSettings file_;
    // A file that could not be read is not written over: what it holds may be more than ours.
    bool unreadable_ = false;
    bool hardwareOnly_ = false;
    QString metricsListen_;
    bool complained_ = false;
};

}  // namespace brisvale::settings
