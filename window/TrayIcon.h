#pragma once
// The program in the notification area: an icon that draws the adapter on show's figures (a red
// bar for what it receives, a blue one for what it sends), a tooltip with its description, its
// figures per second and what it carried today, a menu, and the click that shows or hides the
// window.
//
// The desktop pays for every change of the icon (a new picture over D-Bus or the X server), so
// the picture is set only when it differs from the last, and is one of few: each bar has a
// handful of heights, a step for every fourfold rate. The tooltip follows the figures at most
// every TipInterval.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>

#include <QElapsedTimer>
#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QSystemTrayIcon>
#include <QTimer>

#include "MainFormUnit.h"

class QAction;
class QMenu;

namespace brisvale::window {

// Bar heights from 0 (nothing) to TrayLevels; every fourfold rate is one step.
inline constexpr int TrayLevels = 15;
int trayLevel(std::uint64_t bytesPerSecond);

// What the icon draws: one picture per key.
struct TrayPicture {
    bool record = false;  // an adapter is on show
    int in = 0;
    int out = 0;
    bool operator==(const TrayPicture&) const = default;
};
TrayPicture trayPictureOf(const TTraffic* record);
// The picture at 16, 22 and 32 px, on a clear ground.
QIcon trayIconOf(const TrayPicture& picture);

// What a click on the icon does with the window.
enum class TrayClick { Show, Hide };
// Hides a window on show only when it is (or was until the click took it away) the active one;
// shows and raises it otherwise.
TrayClick trayClick(bool visible, bool active);

// The tooltip's text: description, figures per second, today's totals when the history has them.
struct TrayTip {
    QString description;
    std::uint64_t inPerSecond = 0;
    std::uint64_t outPerSecond = 0;
    std::optional<std::uint64_t> todayIn;
    std::optional<std::uint64_t> todayOut;
    // The adapter's data plan, when it has one: the cycle's use and the limit.
    std::optional<std::uint64_t> planUsed;
    std::uint64_t planLimit = 0;
    bool operator==(const TrayTip&) const = default;
};
QString trayTipText(const std::optional<TrayTip>& tip);

class TrayIcon : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds TipInterval{2000};

    // Belongs to the window; shows itself whenever the desktop has a tray. Whether it has one is
    // asked of trayAvailable when given, else of Qt.
    explicit TrayIcon(TMainForm* form, std::function<bool()> trayAvailable = {});
    ~TrayIcon() override;

    // Whether the icon is in a tray now.
    bool shown() const;
    // The close box hides the window (rather than ending the program): chosen, and in a tray.
    bool hidesOnClose() const;

    // A click on the icon.
    void click();
    // The 显示窗口 command: the window shown, raised and made active.
    void showWindow();
    void setKeepInTray(bool on);
    // The least time between two tooltips (TipInterval unless changed; benchmarks set 0 to
    // have every cycle's figures read into one).
    void setTipInterval(std::chrono::milliseconds interval) { tipInterval_ = interval; }

    QSystemTrayIcon* icon() const { return icon_; }
    QMenu* menu() const { return menu_; }
    QAction* showAction() const { return showAction_; }
    QAction* onTopAction() const { return onTopAction_; }
    QAction* keepInTrayAction() const { return keepInTrayAction_; }
    QAction* rememberAction() const { return rememberAction_; }
    QAction* exitAction() const { return exitAction_; }

    // How many times the picture and the tooltip were handed to the tray.
    int pictureChanges() const { return pictureChanges_; }
    int tipChanges() const { return tipChanges_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The menu's texts in the program's language.
    void retranslate();
    void refresh();
    void refreshTip();
    std::optional<TrayTip> currentTip() const;
    void showWhenThereIsATray();

    QPointer<TMainForm> form_;
    QObject* formObject_;
    std::function<bool()> trayAvailable_;
    QSystemTrayIcon* icon_;
    QMenu* menu_;
    QAction* showAction_;
    QAction* onTopAction_;
    QAction* keepInTrayAction_;
    QAction* rememberAction_;
    QAction* exitAction_;
    std::optional<TrayPicture> picture_;
    // The pictures drawn so far, by their key: traffic goes back and forth between a few steps.
    std::unordered_map<int, QIcon> pictures_;
    std::optional<std::optional<TrayTip>> tip_;
    // What the last tooltip was made from.
    struct TipSource {
        const TTraffic* record = nullptr;
        std::uint64_t inPerSecond = 0;
        std::uint64_t outPerSecond = 0;
        std::uint64_t totalIn = 0;
        std::uint64_t totalOut = 0;
        std::string today;
        bool operator==(const TipSource&) const = default;
    };
    std::optional<TipSource> tipSource_;
    QElapsedTimer sinceTip_;
    std::chrono::milliseconds tipInterval_ = TipInterval;
    QTimer tipTimer_;
    QTimer trayWatch_;
    // When the window last stopped being the active one: a click on the icon takes the
    // activation away before it arrives.
    QElapsedTimer sinceActive_;
    bool keepInTray_ = false;
    int pictureChanges_ = 0;
    int tipChanges_ = 0;
};

}  // namespace brisvale::window
