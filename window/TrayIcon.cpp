/*
 * Runs the program's notification-area icon for the main window. Each display refresh turns the
 * record on show into a TrayPicture of two bar levels. The icon is handed to the tray only when
 * that picture changes, and is drawn once per key and cached. The tooltip is rebuilt from the
 * record and the traffic history, but no more often than the tip interval, through a single-shot
 * timer. The tray menu's check items are tied both ways to the window's own controls. A repeating
 * timer waits for a tray to appear before the icon is shown.
 */
#include "TrayIcon.h"

#include <bit>
#include <utility>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QMenu>
#include <QPainter>
#include <QPixmap>

#include "Components.h"
#include "DisplayText.h"
#include "ErrorReport.h"
#include "LocalDay.h"
#include "TrafficHistory.h"

namespace brisvale::window {

namespace {

// A click on the icon arrives after the window has lost the activation to the tray: a window
// active this shortly before counts as active still.
constexpr qint64 ActiveLately = 500;
// Of the 512 pictures there may be, the few that traffic moves between.
constexpr std::size_t PicturesKept = 32;
// How often the program looks again for a tray that was not there.
constexpr int TrayWatchInterval = 10000;

QString bytes(std::uint64_t amount)
{
    return SystemText(FormatBytes(amount));
}

// With no record only the two frames are drawn, which is the picture of no adapter on show.
QPixmap drawPicture(const TrayPicture& picture, int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    // Two bars side by side, each a little less than half the width, standing on the bottom edge.
    const int gap = size / 8;
    const int barWidth = (size - 3 * gap) / 2;
    const int floor = size - 1;
    const int room = size - 2;
    const QColor frame(90, 90, 90);
    for (int bar = 0; bar < 2; ++bar) {
        const int left = gap + bar * (barWidth + gap);
        painter.setPen(frame);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(left, 0, barWidth - 1, floor);
        if (!picture.record)
            continue;
        const int level = bar == 0 ? picture.in : picture.out;
        // Rounds up, so any level above zero fills at least one row: level 1 at 16 px gives (14 +
        // 14) / 15 = 1 row, and level 15 gives the full 14.
        const int height = (level * room + TrayLevels - 1) / TrayLevels;
        if (height > 0)
            painter.fillRect(left + 1, floor - height, barWidth - 2, height, bar == 0 ? Red : Blue);
    }
    return pixmap;
}

}  // namespace

int trayLevel(std::uint64_t bytesPerSecond)
{
    if (bytesPerSecond == 0)
        return 0;
    // floor(log2) of the rate; halving it gives one step per fourfold rate. For example, 1 B/s
    // gives level 1, 4 B/s gives level 2 and 1000 B/s (log2 9) gives level 5. The cap of
    // TrayLevels is reached from 2^28 B/s.
    const int log2 = static_cast<int>(std::bit_width(bytesPerSecond)) - 1;
    return std::min(TrayLevels, 1 + log2 / 2);
}

TrayPicture trayPictureOf(const TTraffic* record)
{
    if (record == nullptr)
        return {};
    return {true, trayLevel(record->InPerSec), trayLevel(record->OutPerSec)};
}

QIcon trayIconOf(const TrayPicture& picture)
{
    QIcon icon;
    for (const int size : {16, 22, 32})
        icon.addPixmap(drawPicture(picture, size));
    return icon;
}

void TrayIcon::retranslate()
{
    showAction_->setText(tr("显示窗口"));
    onTopAction_->setText(tr("总在最前"));
    keepInTrayAction_->setText(tr("关闭窗口时保留在托盘"));
    rememberAction_->setText(tr("记住窗口"));
    exitAction_->setText(tr("退出"));
}

TrayClick trayClick(bool visible, bool active)
{
    // Only a visible window that is active, or was active just before the click, is hidden.
    return visible && active ? TrayClick::Hide : TrayClick::Show;
}

QString trayTipText(const std::optional<TrayTip>& tip)
{
    if (!tip)
        return QStringLiteral("Brisvale");
    QString text = tip->description.isEmpty() ? QStringLiteral("Brisvale") : tip->description;
    text += QLatin1Char('\n') + QCoreApplication::translate("TrayIcon", "下载 %1/秒 · 上传 %2/秒")
                                    .arg(bytes(tip->inPerSecond), bytes(tip->outPerSecond));
    // Today's line needs both totals; one without the other adds nothing.
    if (tip->todayIn && tip->todayOut)
        text +=
            QLatin1Char('\n') + QCoreApplication::translate("TrayIcon", "今日 下载 %1 · 上传 %2")
                                    .arg(bytes(*tip->todayIn), bytes(*tip->todayOut));
    // The zero test keeps the percentage from dividing by zero. For example, 3 GiB used of a 10
    // GiB limit reads 30.0 %.
    if (tip->planUsed && tip->planLimit != 0)
        text += QLatin1Char('\n') +
                QCoreApplication::translate("TrayIcon", "套餐 已用 %1 / %2 (%3 %)")
                    .arg(bytes(*tip->planUsed), bytes(tip->planLimit),
                         QString::number(100.0 * static_cast<double>(*tip->planUsed) /
                                             static_cast<double>(tip->planLimit),
                                         'f', 1));
    // The description is the system's text: shown as written, never taken for markup.
    return Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text, Qt::WhiteSpacePre) : text;
}

TrayIcon::TrayIcon(TMainForm* form, std::function<bool()> trayAvailable)
    : QObject(form), form_(form), formObject_(form), trayAvailable_(std::move(trayAvailable)),
      icon_(new QSystemTrayIcon(this)), menu_(new QMenu())
{
    // With no function given, Qt is asked.
    if (!trayAvailable_)
        trayAvailable_ = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };
    setObjectName(QStringLiteral("TrayIcon"));
    menu_->setObjectName(QStringLiteral("pmTray"));
    menu_->setFont(arial11());
    showAction_ = menu_->addAction(QString());
    onTopAction_ = menu_->addAction(QString());
    onTopAction_->setCheckable(true);
    onTopAction_->setChecked(form->cbOnTop->isChecked());
    keepInTrayAction_ = menu_->addAction(QString());
    keepInTrayAction_->setCheckable(true);
    keepInTray_ = form->SettingsStore != nullptr && form->SettingsStore->keepInTray();
    keepInTrayAction_->setChecked(keepInTray_);
    rememberAction_ = menu_->addAction(QString());
    rememberAction_->setCheckable(true);
    rememberAction_->setChecked(form->rememberWindow());
    menu_->addSeparator();
    exitAction_ = menu_->addAction(QString());
    icon_->setContextMenu(menu_);
    retranslate();
    // The menu hears of a change of the language as every widget does.
    menu_->installEventFilter(this);

    connect(showAction_, &QAction::triggered, this, Guarded([this] { showWindow(); }));
    // The menu's item and the window's check box are one state.
    connect(onTopAction_, &QAction::triggered, this, Guarded([this](bool checked) {
                if (form_)
                    form_->cbOnTop->setChecked(checked);
            }));
    // setChecked emits toggled, not triggered, so the two connections do not feed each other.
    connect(form->cbOnTop, &QCheckBox::toggled, onTopAction_, &QAction::setChecked);
    connect(keepInTrayAction_, &QAction::triggered, this,
            Guarded([this](bool checked) { setKeepInTray(checked); }));
    connect(rememberAction_, &QAction::triggered, this, Guarded([this](bool checked) {
                if (form_)
                    form_->setRememberWindow(checked);
            }));
    connect(form->miRememberWindow, &QAction::toggled, rememberAction_, &QAction::setChecked);
    connect(exitAction_, &QAction::triggered, this, Guarded([this] {
                if (form_)
                    form_->BTNExitClick(exitAction_);
            }));
    connect(icon_, &QSystemTrayIcon::activated, this,
            Guarded([this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::Trigger)
                    click();
            }));
    connect(form, &TMainForm::displayRefreshed, this, Guarded([this] { refresh(); }));
    // The window asks this object whether its close box hides it; the destructor removes the hook
    // again.
    form->hidesOnClose = [this] { return hidesOnClose(); };
    form->installEventFilter(this);

    tipTimer_.setSingleShot(true);
    connect(&tipTimer_, &QTimer::timeout, this, Guarded([this] { refreshTip(); }));
    trayWatch_.setInterval(TrayWatchInterval);
    connect(&trayWatch_, &QTimer::timeout, this, Guarded([this] { showWhenThereIsATray(); }));

    // Sets the first picture and tooltip before the icon can be seen.
    refresh();
    showWhenThereIsATray();
}

TrayIcon::~TrayIcon()
{
    // form_ is a QPointer, so the hook and the filter are removed only while the window still
    // exists.
    if (form_) {
        form_->hidesOnClose = nullptr;
        form_->removeEventFilter(this);
    }
    delete menu_;
}

bool TrayIcon::shown() const
{
    return icon_->isVisible() && trayAvailable_();
}

bool TrayIcon::hidesOnClose() const
{
    return keepInTray_ && shown();
}

void TrayIcon::showWhenThereIsATray()
{
    // Polls every TrayWatchInterval until a tray appears, then shows the icon once and stops
    // polling. A tray that goes away later is not watched for.
    if (trayAvailable_()) {
        trayWatch_.stop();
        icon_->show();
    } else if (!trayWatch_.isActive()) {
        trayWatch_.start();
    }
}

void TrayIcon::click()
{
    if (!form_)
        return;
    // The window may already have lost activation to the tray when the click arrives. Deactivation
    // under ActiveLately ago still counts as active.
    const bool active = form_->isActiveWindow() ||
                        (sinceActive_.isValid() && sinceActive_.elapsed() < ActiveLately);
    if (trayClick(form_->isVisible(), active) == TrayClick::Hide)
        form_->hide();
    else
        showWindow();
}

void TrayIcon::showWindow()
{
    if (!form_)
        return;
    form_->show();
    form_->raise();
    form_->activateWindow();
}

void TrayIcon::setKeepInTray(bool on)
{
    keepInTray_ = on;
    keepInTrayAction_->setChecked(on);
    if (form_ && form_->SettingsStore)
        form_->SettingsStore->setKeepInTray(on);
}

bool TrayIcon::eventFilter(QObject* watched, QEvent* event)
{
    // Compared as objects: the filter still hears the window while it is being destroyed, when it
    // is no TMainForm any more.
    if (watched == formObject_ && event->type() == QEvent::WindowDeactivate)
        sinceActive_.start();
    if (watched == menu_ && event->type() == QEvent::LanguageChange)
        retranslate();
    return QObject::eventFilter(watched, event);
}

void TrayIcon::refresh()
{
    if (!form_)
        return;
    const TrayPicture picture = trayPictureOf(form_->CurrentTraffic);
    if (picture_ != picture) {
        picture_ = picture;
        // record takes bit 0 and the levels the rest: in + 16 * out ranges over 0..255, so keys
        // run 0..511 and each picture has its own key.
        const int key =
            (picture.record ? 1 : 0) + 2 * (picture.in + (TrayLevels + 1) * picture.out);
        auto drawn = pictures_.find(key);
        if (drawn == pictures_.end()) {
            // The cache is emptied all at once when full, and filled again from the pictures
            // traffic moves between next.
            if (pictures_.size() >= PicturesKept)
                pictures_.clear();
            drawn = pictures_.emplace(key, trayIconOf(picture)).first;
        }
        icon_->setIcon(drawn->second);
        ++pictureChanges_;
    }
    // A pending timer will refresh the tooltip itself. Otherwise the tooltip is refreshed now if
    // none was set or the interval has passed; if not, the timer waits out the rest. For example,
    // with 2000 ms and 700 ms gone, it is set to 1300 ms.
    if (tipTimer_.isActive())
        return;
    const auto since = std::chrono::milliseconds(sinceTip_.isValid() ? sinceTip_.elapsed() : 0);
    if (!sinceTip_.isValid() || since >= tipInterval_)
        refreshTip();
    else
        tipTimer_.start(tipInterval_ - since);
}

std::optional<TrayTip> TrayIcon::currentTip() const
{
    const TTraffic* record = form_ ? form_->CurrentTraffic : nullptr;
    if (record == nullptr)
        return std::nullopt;
    TrayTip tip{
        SystemText(record->Description), record->InPerSec, record->OutPerSec, {}, {}, {}, 0};
    if (form_->History) {
        if (const auto tables = form_->History->tablesFor(record->InterfaceIndex)) {
            const std::string today = form_->History->today();
            for (const history::PeriodRow& day : tables->days)
                if (day.period == today) {
                    tip.todayIn = day.bytes.rx;
                    tip.todayOut = day.bytes.tx;
                }
            const std::optional<int> day = history::dayNumberOf(today);
            // A plan is looked at only when a day number can be had from today's text. The plan
            // matched to the record's adapter supplies the use over the history's days and the
            // limit.
            if (form_->SettingsStore != nullptr && day)
                for (const history::DataPlan& plan : form_->SettingsStore->plans())
                    if (plan.adapter == tables->adapter) {
                        tip.planUsed = history::planUse(plan, tables->days, *day).used;
                        tip.planLimit = plan.limit;
                    }
        }
    }
    return tip;
}

void TrayIcon::refreshTip()
{
    // The history is read only for a tooltip that may have changed: the figures moved (and with
    // them today's totals), or the adapter on show, or the day.
    const TTraffic* record = form_ ? form_->CurrentTraffic : nullptr;
    TipSource source;
    if (record != nullptr)
        source = {record,
                  record->InPerSec,
                  record->OutPerSec,
                  record->TotalIn,
                  record->TotalOut,
                  form_->History ? form_->History->today() : std::string()};
    // With no record, the source stays default. tipSource_ is empty before the first call, so that
    // call always goes on.
    if (tipSource_ == source)
        return;
    tipSource_ = source;
    const std::optional<TrayTip> tip = currentTip();
    // Compared as what was set: no tooltip set yet is not the tooltip of no adapter.
    if (tip_.has_value() && *tip_ == tip)
        return;
    tip_ = tip;
    // The interval counts from the last tooltip actually set, not from the last check.
    sinceTip_.start();
    icon_->setToolTip(trayTipText(tip));
    ++tipChanges_;
}

}  // namespace brisvale::window
