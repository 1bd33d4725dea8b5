#pragma once
// The program's one settings store: an INI file opened by its path, read once when the store is
// made and written again on every change. A setting that cannot be read or written never stops
// the program: the store keeps its defaults (or the value just set, for this run) and says so once
// on standard error.

#include <vector>

#include <optional>

#include <QPoint>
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
    // [tray] keepOnClose: the close box hides the window to the tray instead of ending the
    // program (where there is a tray). Off by default.
    bool keepInTray() const { return keepInTray_; }
    void setKeepInTray(bool on);

    // [window] remember: the window's place, "stay on top" and the adapter on show are kept
    // across runs. Off by default; while off, the three below are neither read nor written.
    bool rememberWindow() const { return rememberWindow_; }
    void setRememberWindow(bool on);

    // [window] x and y: the window's top left corner on the desktop, when both are whole numbers.
    std::optional<QPoint> windowPosition() const { return remembered(windowPosition_); }
    void setWindowPosition(const QPoint& position);
    // [window] onTop.
    bool onTop() const { return rememberWindow_ && onTop_; }
    void setOnTop(bool on);
    // [window] adapterName and adapterAddress: the adapter on show, by its description and its
    // hardware address (either may be empty, as an adapter's may).
    struct Adapter {
        QString name;
        QString address;
        bool operator==(const Adapter&) const = default;
    };
    std::optional<Adapter> adapter() const { return remembered(adapter_); }
    void setAdapter(const Adapter& adapter);
    // [metrics] listen: the address ("ADDRESS:PORT", or a port alone for the loopback address)
    // on which the window serves its figures for Prometheus while it runs; empty, the default,
    // when it serves none. Read only: the program never writes it.
    QString metricsListen() const { return metricsListen_; }

    // Whether the store said on standard error that a setting could not be read or written.
    bool complained() const { return complained_; }

private:
    void read();
    bool readBool(const QString& key, bool fallback);
    void readPlans();
    std::optional<int> readInt(const QString& key);
    void readWindow();
    template <typename T>
    std::optional<T> remembered(const std::optional<T>& value) const
    {
        return rememberWindow_ ? value : std::nullopt;
    }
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
    bool keepInTray_ = false;
    bool rememberWindow_ = false;
    std::optional<QPoint> windowPosition_;
    bool onTop_ = false;
    std::optional<Adapter> adapter_;
    QString metricsListen_;
    bool complained_ = false;
};

}  // namespace brisvale::settings
