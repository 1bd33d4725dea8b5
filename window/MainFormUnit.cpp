#include "MainFormUnit.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include <QActionGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QProxyStyle>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTabWidget>

#include "BootClock.h"
#include "Components.h"
#include "DisplayText.h"
#include "ErrorReport.h"
#include "GlyphButton.h"
#include "IPHelper.h"
#include "LabeledEdit.h"
#include "LocalDay.h"
#include "MakerLinks.h"
#include "TabSet.h"
#include "Timer.h"
#include "TrafficUnit.h"
#include "TrayIcon.h"
#include "URLLabel.h"
#include "WindowMemory.h"

// Outside any namespace, as Qt requires; the resources live in this static library.
static void initResources()
{
    Q_INIT_RESOURCE(brisvale);
}

namespace {

constexpr int ClientWidth = 491;
constexpr int ClientHeight = 381;
constexpr int BarHeight = 46;
constexpr int MainBorder = 5;
// Where the context menu opens on a page from the keyboard.
constexpr int Margin = 8;

QPushButton* plainButton(QPushButton* button, const char* name, const QRect& place,
                         const char* caption)
{
    named(button, name);
    button->setText(QString::fromLatin1(caption));
    button->setGeometry(place);
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

TRzBitBtn* glyphButton(QWidget* parent, const char* name, const QRect& place, const char* caption,
                       const char* glyph)
{
    auto* button = new TRzBitBtn(parent);
    plainButton(button, name, place, caption);
    button->SetGlyph(QImage(QString::fromLatin1(glyph)));
    return button;
}

// The width inside the edit's border, as the style draws it.
int clientWidth(const QLineEdit* edit)
{
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.features = QStyleOptionFrame::None;
    const int border = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit);
    return edit->width() - 2 * border;
}

}  // namespace

// The pages' area of the page control: 4 px in from the frame's sides and bottom edge and 3 px
// below the top of its frame, where the form library puts it.
class TPageControlStyle : public QProxyStyle {
public:
    QRect subElementRect(SubElement element, const QStyleOption* option,
                         const QWidget* widget) const override
    {
        if (element != SE_TabWidgetTabContents)
            return QProxyStyle::subElementRect(element, option, widget);
        const QRect pane = QProxyStyle::subElementRect(SE_TabWidgetTabPane, option, widget);
        return QRect(QPoint(pane.left() + 4, pane.top() + 3),
                     QPoint(pane.right() - 4, pane.bottom() - 4));
    }
};

TMainForm::TMainForm(QWidget* parent, std::unique_ptr<brisvale::history::TrafficHistory> history,
                     std::unique_ptr<brisvale::settings::Settings> settings)
    : QWidget(parent,
              Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      History(std::move(history)), SettingsStore(std::move(settings)), cycle(History.get())
{
    initResources();
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("Brisvale"));
    setFixedSize(ClientWidth, ClientHeight);
    setFont(arial11());
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, palette.color(QPalette::Button));
    setPalette(palette);
    setAutoFillBackground(true);
    QIcon icon;
    icon.addFile(QStringLiteral(":/brisvale/icon16.xpm"), QSize(16, 16));
    icon.addFile(QStringLiteral(":/brisvale/icon32.xpm"), QSize(32, 32));
    setWindowIcon(icon);

    buildFrame();
    buildPages();
    buildBottomBar();
    buildCommandMenu();
    Timer = named(new TTimer(this), "Timer");
    XPManifest1 = named(new QObject(this), "XPManifest1");
    setFocusOrder();
    alignPanels();
    connectHandlers();
    watchSettings();

    FormCreate(this);
}

TMainForm::~TMainForm()
{
    // A tray icon undoes what it set on the window while the window is still whole.
    qDeleteAll(findChildren<brisvale::window::TrayIcon*>(Qt::FindDirectChildrenOnly));
    FormDestroy(this);
    pc->setStyle(nullptr);
    // Children are destroyed after this; none of their signals may reach a handler of a window
    // that is half gone.
    for (QObject* sender : std::initializer_list<QObject*>{
             pc, cbOnTop, ledAdapterDescription, BTNFreeze, BTNUnFreeze, BTNExit,
             ClearCountersButton, RemoveInactiveButton, miFreeze, miUnFreeze, miClearCounters,
             miRemoveInactive, miRemoveVanished, miHardwareOnly, miRememberWindow, miChinese,
             miEnglish, TrafficTabs, GroupBox})
        sender->disconnect(this);
    TrafficTabs->OnChange = nullptr;
}

// Placed by alignPanels once the window is built.
void TMainForm::buildFrame()
{
    pnlMain = named(new QFrame(this), "pnlMain");
    pnlMain->setFrameShape(QFrame::NoFrame);

    pc = named(new QTabWidget(pnlMain), "pc");
    pc->setFont(arial11());
    pageStyle = std::make_unique<TPageControlStyle>();
    pc->setStyle(pageStyle.get());

    pnlBottom = named(new QFrame(this), "pnlBottom");
    pnlBottom->setFrameShape(QFrame::Panel);
    pnlBottom->setFrameShadow(QFrame::Sunken);
    pnlBottom->setLineWidth(1);
}

// The pages in the order of their tabs; the first is active at start.
void TMainForm::buildPages()
{
    tsTraffic =
        addPage(new TTrafficPage(pc), "Traffic monitor", QT_TR_NOOP("流量监控"), TBar::Shown);
    tsGraph = addPage(new TGraphPage(pc), "Traffic graph", QT_TR_NOOP("流量图"), TBar::Shown);
    tsHistory =
        addPage(new THistoryPage(pc, History.get()), "History", QT_TR_NOOP("历史"), TBar::Shown);
    tsAbout = addPage(new TAboutPage(pc), "About...", QT_TR_NOOP("关于"), TBar::Hidden);
    pc->setCurrentIndex(0);

    TrafficTabs = tsTraffic->TrafficTabs;
    GroupBox = tsTraffic->GroupBox;
    ledAdapterDescription = tsTraffic->ledAdapterDescription;
    ledMACAddress = tsTraffic->ledMACAddress;
    ledSpeed = tsTraffic->ledSpeed;
    gbTime = tsTraffic->gbTime;
    ledStartedAt = tsTraffic->ledStartedAt;
    ledActiveFor = tsTraffic->ledActiveFor;
    gbIN = tsTraffic->gbIN;
    ledOctInSec = tsTraffic->ledOctInSec;
    ledPeakINSec = tsTraffic->ledPeakINSec;
    ledAvgINSec = tsTraffic->ledAvgINSec;
    ledTotalIN = tsTraffic->ledTotalIN;
    gbOUT = tsTraffic->gbOUT;
    ledOctOUTSec = tsTraffic->ledOctOUTSec;
    ledPeakOUTSec = tsTraffic->ledPeakOUTSec;
    ledAvgOUTSec = tsTraffic->ledAvgOUTSec;
    ledTotalOUT = tsTraffic->ledTotalOUT;
    StatusText = tsTraffic->StatusText;

    Image1 = tsAbout->Image1;
    Label1 = tsAbout->Label1;
    Label2 = tsAbout->Label2;
    Label5 = tsAbout->Label5;
    RzURLLabel4 = tsAbout->RzURLLabel4;
    Label6 = tsAbout->Label6;
    RzURLLabel1 = tsAbout->RzURLLabel1;
}

void TMainForm::addPageEntry(TPage* page, const char* layoutCaption, const char* caption, TBar bar)
{
    pc->addTab(page, QString::fromLatin1(layoutCaption));
    pages.push_back({page, caption, bar});
}

void TMainForm::buildBottomBar()
{
    BTNFreeze =
        glyphButton(pnlBottom, "BTNFreeze", QRect(9, 6, 80, 32), "Freeze", ":/brisvale/freeze.xpm");
    BTNUnFreeze = glyphButton(pnlBottom, "BTNUnFreeze", QRect(97, 6, 88, 32), "UnFreeze",
                              ":/brisvale/unfreeze.xpm");
    cbOnTop = named(new QCheckBox(QStringLiteral("Stay On Top"), pnlBottom), "cbOnTop");
    cbOnTop->setGeometry(259, 8, 134, 30);
    BTNExit =
        glyphButton(pnlBottom, "BTNExit", QRect(404, 6, 81, 32), "Exit", ":/brisvale/exit.xpm");
    // Below the bar's visible area: never on screen, reached only through the keyboard.
    ClearCountersButton = plainButton(new QPushButton(pnlBottom), "ClearCountersButton",
                                      QRect(152, 46, 89, 35), "Clear counters");
    RemoveInactiveButton = plainButton(new QPushButton(pnlBottom), "RemoveInactiveButton",
                                       QRect(244, 46, 65, 35), "Remove");
}

void TMainForm::buildCommandMenu()
{
    pmCommands = named(new QMenu(this), "pmCommands");
    pmCommands->setFont(arial11());
    miFreeze = named(pmCommands->addAction(QStringLiteral("Freeze")), "miFreeze");
    miUnFreeze = named(pmCommands->addAction(QStringLiteral("UnFreeze")), "miUnFreeze");
    miClearCounters =
        named(pmCommands->addAction(QStringLiteral("Clear counters")), "miClearCounters");
    miRemoveInactive = named(pmCommands->addAction(QStringLiteral("Remove")), "miRemoveInactive");
    miRemoveVanished = named(pmCommands->addAction(QStringLiteral("Remove all vanished adapters")),
                             "miRemoveVanished");
    pmCommands->addSeparator();
    miHardwareOnly =
        named(pmCommands->addAction(QStringLiteral("Hardware adapters only")), "miHardwareOnly");
    miHardwareOnly->setCheckable(true);
    // The languages, each named in its own; the entry reads the same in both.
    pmLanguage = named(pmCommands->addMenu(QString::fromUtf8("语言 / Language")), "pmLanguage");
    auto* languages = new QActionGroup(pmLanguage);
    miChinese = named(pmLanguage->addAction(QString::fromUtf8("中文")), "miChinese");
    miEnglish = named(pmLanguage->addAction(QStringLiteral("English")), "miEnglish");
    for (QAction* item : {miChinese, miEnglish}) {
        item->setCheckable(true);
        languages->addAction(item);
    }
    // Read before the first cycle, which already shows the chosen view.
    miHardwareOnly->setChecked(SettingsStore != nullptr && SettingsStore->hardwareOnly());
    miRememberWindow =
        named(pmCommands->addAction(QStringLiteral("Remember the window")), "miRememberWindow");
    miRememberWindow->setCheckable(true);
    miRememberWindow->setChecked(SettingsStore != nullptr && SettingsStore->rememberWindow());
    TrafficTabs->setContextMenuPolicy(Qt::CustomContextMenu);
    GroupBox->setContextMenuPolicy(Qt::CustomContextMenu);
    for (const QKeySequence& keys :
         {QKeySequence(Qt::SHIFT | Qt::Key_F10), QKeySequence(Qt::Key_Menu)})
        connect(new QShortcut(keys, this), &QShortcut::activated, this,
                Guarded([this] { showCommandMenuFromKeyboard(); }));
}

void TMainForm::setFocusOrder()
{
    std::vector<QWidget*> order = {pc};
    for (const TPageEntry& entry : pages) {
        const std::vector<QWidget*> own = entry.page->FocusOrder();
        order.insert(order.end(), own.begin(), own.end());
    }
    order.insert(order.end(), {ClearCountersButton, RemoveInactiveButton, cbOnTop, BTNFreeze,
                               BTNExit, BTNUnFreeze});
    for (std::size_t i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
}

void TMainForm::connectHandlers()
{
    connect(pc, &QTabWidget::currentChanged, this, Guarded([this] { pcChange(pc); }));
    connect(cbOnTop, &QCheckBox::toggled, this, Guarded([this] { cbOnTopClick(cbOnTop); }));
    connect(ledAdapterDescription, &QLineEdit::textChanged, this,
            Guarded([this] { ledAdapterDescriptionChange(ledAdapterDescription); }));
    connect(BTNFreeze, &QPushButton::clicked, this, Guarded([this] { BTNFreezeClick(BTNFreeze); }));
    connect(BTNUnFreeze, &QPushButton::clicked, this,
            Guarded([this] { BTNUnFreezeClick(BTNUnFreeze); }));
    connect(BTNExit, &QPushButton::clicked, this, Guarded([this] { BTNExitClick(BTNExit); }));
    connect(ClearCountersButton, &QPushButton::clicked, this,
            Guarded([this] { ClearCountersButtonClick(ClearCountersButton); }));
    connect(RemoveInactiveButton, &QPushButton::clicked, this,
            Guarded([this] { RemoveInactiveButtonClick(RemoveInactiveButton); }));
    connect(miFreeze, &QAction::triggered, this, Guarded([this] { BTNFreezeClick(miFreeze); }));
    connect(miUnFreeze, &QAction::triggered, this,
            Guarded([this] { BTNUnFreezeClick(miUnFreeze); }));
    connect(miClearCounters, &QAction::triggered, this,
            Guarded([this] { ClearCountersButtonClick(miClearCounters); }));
    connect(miRemoveInactive, &QAction::triggered, this,
            Guarded([this] { RemoveInactiveButtonClick(miRemoveInactive); }));
    connect(miRemoveVanished, &QAction::triggered, this, Guarded([this] { removeVanished(); }));
    connect(miHardwareOnly, &QAction::triggered, this,
            Guarded([this](bool checked) { setHardwareOnly(checked); }));
    connect(miChinese, &QAction::triggered, this,
            Guarded([this] { setLanguage(brisvale::cli::Language::Chinese); }));
    connect(miEnglish, &QAction::triggered, this,
            Guarded([this] { setLanguage(brisvale::cli::Language::English); }));
    connect(miRememberWindow, &QAction::triggered, this,
            Guarded([this](bool checked) { setRememberWindow(checked); }));
    for (QWidget* view : {static_cast<QWidget*>(TrafficTabs), static_cast<QWidget*>(GroupBox)})
        connect(
            view, &QWidget::customContextMenuRequested, this,
            Guarded([this, view](const QPoint& pos) { showCommandMenu(view->mapToGlobal(pos)); }));
    TrafficTabs->OnChange = Guarded([this](QObject* Sender, int NewTab, bool& AllowChange) {
        TrafficTabsChange(Sender, NewTab, AllowChange);
    });
    Timer->OnTimer = Guarded([this](QObject* Sender) { TimerTimer(Sender); });
}

// ---- Start-up, pages, stay on top ----

void TMainForm::FormCreate(QObject* Sender)
{
    LocalizeCaptions();
    Timer->SetInterval(1000);
    ClearDisplay();
    CurrentTraffic = nullptr;
    pcChange(Sender);
    if (SettingsStore && SettingsStore->rememberWindow()) {
        cbOnTop->setChecked(SettingsStore->onTop());
        pendingAdapter = SettingsStore->adapter();
    }
    Timer->SetEnabled(true);
}

void TMainForm::FormDestroy(QObject*)
{
    keepWindow();
    Timer->OnTimer = nullptr;
    Timer->SetEnabled(false);
    CurrentTraffic = nullptr;
    TrafficTabs->Clear();
    tabOfIndex.clear();
    tabOfRow.clear();
    hardwareOfRecord.clear();
    indexValid = false;
    // The batch of a normal exit: what was counted since the last minute's batch.
    if (History)
        History->flush();
}

void TMainForm::pcChange(QObject*)
{
    const auto current = std::find_if(pages.begin(), pages.end(), [this](const TPageEntry& entry) {
        return entry.page == pc->currentWidget();
    });
    pnlBottom->setVisible(current != pages.end() && current->bar == TBar::Shown);
    alignPanels();
}

void TMainForm::cbOnTopClick(QObject*)
{
    const bool onTop = cbOnTop->isChecked();
    if (windowFlags().testFlag(Qt::WindowStaysOnTopHint) == onTop)
        return;
    // Changing a window's flags hides it; it comes back where it was.
    const bool shown = isVisible();
    const QPoint place = pos();
    setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    if (shown) {
        move(place);
        show();
    }
    if (SettingsStore)
        SettingsStore->setOnTop(onTop);
}

void TMainForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!centred && screen() != nullptr) {
        centred = true;
        const QRect frame = frameGeometry();
        if (const std::optional<QPoint> place =
                SettingsStore ? SettingsStore->windowPosition() : std::nullopt;
            place && brisvale::window::onSomeScreen(QRect(*place, frame.size()))) {
            move(*place);
            return;
        }
        const QRect area = screen()->availableGeometry();
        move(area.center() - QPoint(frame.width() / 2, frame.height() / 2));
    }
}

void TMainForm::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Hidden to the tray, the program may yet end without the window shown again.
    if (centred && !event->spontaneous())
        keepWindow();
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    if (!exiting && hidesOnClose && hidesOnClose()) {
        event->ignore();
        hide();
        return;
    }
    QWidget::closeEvent(event);
}

void TMainForm::setRememberWindow(bool on)
{
    miRememberWindow->setChecked(on);
    if (!SettingsStore)
        return;
    SettingsStore->setRememberWindow(on);
    if (!on)
        return;
    pendingAdapter.reset();
    SettingsStore->setOnTop(cbOnTop->isChecked());
    keepWindow();
}

// What is remembered of the window, when it is to be: its place once it has one, and the
// adapter on show unless the one remembered has not been there yet in this run.
void TMainForm::keepWindow()
{
    if (!SettingsStore || !SettingsStore->rememberWindow())
        return;
    if (centred)
        SettingsStore->setWindowPosition(pos());
    if (CurrentTraffic != nullptr && !pendingAdapter)
        SettingsStore->setAdapter(brisvale::window::adapterOf(*CurrentTraffic));
}

void TMainForm::selectPendingAdapter()
{
    for (int i = 0; i < TrafficTabs->Count(); ++i) {
        const TTraffic* record = TrafficTabs->Object<TTraffic>(i);
        if (record == nullptr || brisvale::window::adapterOf(*record) != *pendingAdapter)
            continue;
        pendingAdapter.reset();
        TrafficTabs->SetTabIndex(i);
        CurrentTraffic = TrafficTabs->Object<TTraffic>(i);
        return;
    }
}

// pnlMain fills what the bar leaves; the page control fills pnlMain inside its border.
void TMainForm::alignPanels()
{
    const int bar = pnlBottom->isHidden() ? 0 : BarHeight;
    pnlBottom->setGeometry(0, height() - BarHeight, width(), BarHeight);
    pnlMain->setGeometry(0, 0, width(), height() - bar);
    pc->setGeometry(pnlMain->rect().adjusted(MainBorder, MainBorder, -MainBorder, -MainBorder));
}

// ---- Poll cycle and adapter list ----

void TMainForm::watchSettings()
{
    if (SettingsStore == nullptr)
        return;
    tsHistory->SetPlans(&SettingsStore->plans());
    cycle.setPlans(&SettingsStore->plans());
    planWarnings = std::make_unique<brisvale::window::PlanWarnings>(*SettingsStore);
    settingsWatch = new QFileSystemWatcher(this);
    const QFileInfo file(SettingsStore->path());
    const auto watch = [this, file] {
        // An editor or QSettings itself puts a new file in the old one's place: watched anew.
        if (file.exists() && !settingsWatch->files().contains(file.absoluteFilePath()))
            settingsWatch->addPath(file.absoluteFilePath());
        if (file.absoluteDir().exists() && settingsWatch->directories().isEmpty())
            settingsWatch->addPath(file.absolutePath());
    };
    watch();
    const auto changed = Guarded([this, watch] {
        watch();
        SettingsStore->reload();
        tsHistory->SetPlans(&SettingsStore->plans());
        cycle.setPlans(&SettingsStore->plans());
    });
    connect(settingsWatch, &QFileSystemWatcher::fileChanged, this, changed);
    connect(settingsWatch, &QFileSystemWatcher::directoryChanged, this, changed);
}

void TMainForm::checkPlans()
{
    constexpr int CyclesBetweenChecks = 30;
    if (--cyclesToPlanCheck > 0)
        return;
    cyclesToPlanCheck = CyclesBetweenChecks;
    if (planWarnings == nullptr || History == nullptr || !History->writing() ||
        SettingsStore->plans().empty())
        return;
    if (const std::optional<int> today = brisvale::history::dayNumberOf(History->today()))
        planWarnings->check(History->allTables(), *today);
}

void TMainForm::TimerTimer(QObject*)
{
    Timer->SetEnabled(false);
    PollAdapters();
    checkPlans();
    // Not reached when the cycle fails: the timer then stays stopped for good.
    Timer->SetEnabled(true);
}

void TMainForm::PollAdapters()
{
    // A failed or torn read, or a table without rows, tells nothing about any interface, and
    // retiring them all would end their counting for good. No record changes; the next
    // snapshot's sample carries the traffic since the last reading. Records and history see the
    // same rows: without hardware behind it an interface gets neither in the hardware-only view.
    // A reading that cannot tell which interfaces are hardware changes no record, as a failed
    // one: showing the others for a cycle would make records that go again, and hiding all would
    // retire the hardware's. The history counts the reading whatever the records do: freezing,
    // clearing or removing one stops no accounting.
    if (!cycle.step(hardwareOnly())) {
        RefreshDisplay();
        return;
    }
    const brisvale::adapters::TableReading& reading = cycle.reading();

    // The seconds since the last reading, suspend included: after a sleep one cycle stands for
    // the whole of it.
    const std::chrono::milliseconds now = brisvale::traffic::sinceBoot();
    const std::uint64_t seconds =
        lastReadingAt ? brisvale::traffic::wholeSeconds(now - *lastReadingAt) : 1;
    lastReadingAt = now;

    // The records there were before this cycle, once: the list only grows while it runs (a
    // record made in it is found at once), and a record's place in memory does not change.
    cycleRecords.clear();
    for (int i = 0; i < TrafficTabs->Count(); ++i) {
        TTraffic* record = TrafficTabs->Object<TTraffic>(i);
        if (record == nullptr)
            continue;
        cycleRecords.push_back(record);
        if (record->Connected)
            record->Found = false;
        // Every record gets this cycle's slot, a gap's as many; only a sample taken while running
        // fills one.
        record->Samples.advance(brisvale::traffic::cyclesOf(seconds));
    }

    const std::span<const MIB_IFROW> rows = reading.rows();
    const std::span<const TIfCounters> wide = reading.wide();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const MIB_IFROW& row = rows[i];
        const TIfCounters* counters = wide.empty() ? nullptr : &wide[i];
        if (TTraffic* record = recordOfRow(i, row.dwIndex)) {
            record->NewCycle(row.dwInOctets, row.dwOutOctets, row.dwSpeed, seconds, counters);
            // The whole speed follows the record's 32-bit one: frozen, it stands still too.
            if (record->Running)
                record->LinkSpeed = reading.linkSpeed(i);
            continue;
        }
        // The creation callback runs once the record is whole; only then is it marked found and
        // its freeze events bound, as for any record its owner receives from the constructor.
        TTraffic* record = TrafficCreated(std::make_unique<TTraffic>(row, TTrafficEvent{}));
        record->Found = true;
        record->LinkSpeed = reading.linkSpeed(i);
        record->LastWideOctets = brisvale::traffic::wideOctetsOf(counters);
        if (counters != nullptr)
            hardwareOfRecord[record] = counters->HardwareInterface;
        record->OnFreeze = [this](TTraffic* Sender) { TrafficFrozen(Sender); };
        record->OnUnFreeze = [this](TTraffic* Sender) { TrafficUnFrozen(Sender); };
    }

    for (TTraffic* record : cycleRecords)
        if (!record->Found)
            record->SetDisconnected();
    if (pendingAdapter)
        selectPendingAdapter();

    RefreshDisplay();
}

// A reading mostly lists its interfaces in the order of the last one: the record found for a row
// is looked for first on the tab that held the last reading's row at the same position, and
// through the index only when that tab holds another interface's.
TTraffic* TMainForm::recordOfRow(std::size_t row, DWORD index)
{
    if (!indexValid)
        tabOfRow.clear();
    if (row < tabOfRow.size()) {
        TTraffic* record = TrafficTabs->Object<TTraffic>(tabOfRow[row]);
        if (record != nullptr && record->InterfaceIndex == index) {
            record->Found = true;
            return record;
        }
    }
    TTraffic* record = FindTraffic(index);
    if (record == nullptr)
        return nullptr;
    if (const auto tab = tabOfIndex.find(index); tab != tabOfIndex.end()) {
        if (tabOfRow.size() <= row)
            tabOfRow.resize(row + 1, -1);
        tabOfRow[row] = tab->second;
    }
    return record;
}

TTraffic* TMainForm::FindTraffic(DWORD index)
{
    if (!indexValid || tabOfIndex.size() > static_cast<std::size_t>(TrafficTabs->Count()))
        rebuildIndex();
    for (int attempt = 0; attempt < 2; ++attempt) {
        const auto hit = tabOfIndex.find(index);
        if (hit == tabOfIndex.end())
            return nullptr;
        TTraffic* record = TrafficTabs->Object<TTraffic>(hit->second);
        if (record != nullptr && record->InterfaceIndex == index) {
            record->Found = true;
            return record;
        }
        // The list changed behind the index's back.
        rebuildIndex();
    }
    return nullptr;
}

// The first tab of each interface index wins, as a scan from the first tab would find it.
void TMainForm::rebuildIndex()
{
    tabOfIndex.clear();
    tabOfRow.clear();
    for (int i = 0; i < TrafficTabs->Count(); ++i)
        if (const TTraffic* record = TrafficTabs->Object<TTraffic>(i))
            tabOfIndex.emplace(record->InterfaceIndex, i);
    indexValid = true;
}

// The record is built before it joins the list: ownership passes only to a whole record, so a
// failure on the way can never leave the list holding one that was freed.
TTraffic* TMainForm::TrafficCreated(std::unique_ptr<TTraffic> record)
{
    TTraffic* created = record.get();
    const QString caption = SystemText(created->IPAddress);
    const DWORD index = created->InterfaceIndex;
    TrafficTabs->Append(caption, std::move(record));
    if (indexValid)
        tabOfIndex.emplace(index, TrafficTabs->Count() - 1);
    TrafficTabs->SetTabIndex(0);
    return created;
}

// ---- Detail view ----

void TMainForm::RefreshDisplay()
{
    if (CurrentTraffic == nullptr) {
        ClearDisplay();
        return;
    }
    const TTraffic& record = *CurrentTraffic;
    BTNFreeze->setVisible(record.Connected);
    BTNUnFreeze->setVisible(record.Connected);
    ClearCountersButton->setVisible(record.Connected);
    RemoveInactiveButton->setVisible(!record.Connected);
    BTNFreeze->setEnabled(record.Running);
    BTNUnFreeze->setEnabled(!record.Running);

    for (const TPageEntry& entry : pages)
        entry.page->ShowRecord(&record);
    // A menu left open over a poll cycle follows the buttons.
    if (pmCommands->isVisible())
        syncCommandMenu();
    emit displayRefreshed();
}

void TMainForm::ClearDisplay()
{
    // Emptying the list releases every record, so nothing may still refer to one.
    CurrentTraffic = nullptr;
    TrafficTabs->Clear();
    tabOfIndex.clear();
    tabOfRow.clear();
    hardwareOfRecord.clear();
    indexValid = true;

    for (const TPageEntry& entry : pages)
        entry.page->ShowRecord(nullptr);
    emit displayRefreshed();
}

void TMainForm::ledAdapterDescriptionChange(QObject*)
{
    const QString text = ledAdapterDescription->text();
    ledAdapterDescription->setProperty("Hint", text);
    // The edit draws in the window's font; what does not fit inside its border gets the tooltip.
    const bool showHint = QFontMetrics(ledAdapterDescription->font()).horizontalAdvance(text) >
                          clientWidth(ledAdapterDescription);
    ledAdapterDescription->setProperty("ShowHint", showHint);
    // Tooltips take markup; the description is data and must show as written.
    ledAdapterDescription->setToolTip(showHint ? Qt::convertFromPlainText(text, Qt::WhiteSpacePre)
                                               : QString());
}

// ---- Selection and commands ----

void TMainForm::TrafficTabsChange(QObject*, int NewTab, bool&)
{
    CurrentTraffic = NewTab == -1 ? nullptr : TrafficTabs->Object<TTraffic>(NewTab);
    RefreshDisplay();
}

void TMainForm::BTNFreezeClick(QObject*)
{
    if (CurrentTraffic != nullptr)
        CurrentTraffic->Freeze();
}

void TMainForm::BTNUnFreezeClick(QObject*)
{
    if (CurrentTraffic != nullptr)
        CurrentTraffic->UnFreeze();
}

void TMainForm::ClearCountersButtonClick(QObject*)
{
    if (CurrentTraffic == nullptr)
        return;
    CurrentTraffic->ClearCounters();
    RefreshDisplay();
}

void TMainForm::RemoveInactiveButtonClick(QObject*)
{
    if (CurrentTraffic == nullptr)
        return;
    if (CurrentTraffic->Connected) {
        RefreshDisplay();
        return;
    }
    // The selected tab carries CurrentTraffic; deleting it releases the record.
    hardwareOfRecord.erase(CurrentTraffic);
    CurrentTraffic = nullptr;
    TrafficTabs->Delete(TrafficTabs->TabIndex());
    indexValid = false;
    TrafficTabs->SelectPrevious();
    RefreshDisplay();
}

void TMainForm::removeVanished()
{
    removeRecords([](const TTraffic& record) { return !record.Connected; });
}

void TMainForm::setHardwareOnly(bool on)
{
    miHardwareOnly->setChecked(on);
    if (SettingsStore)
        SettingsStore->setHardwareOnly(on);
    if (!on)
        return;
    removeRecords([this](const TTraffic& record) {
        const auto known = hardwareOfRecord.find(&record);
        return known != hardwareOfRecord.end() && !known->second;
    });
}

void TMainForm::removeRecords(const std::function<bool(const TTraffic&)>& goes)
{
    const int count = TrafficTabs->Count();
    std::vector<bool> going(static_cast<std::size_t>(count));
    bool any = false;
    for (int i = 0; i < count; ++i) {
        const TTraffic* record = TrafficTabs->Object<TTraffic>(i);
        going[static_cast<std::size_t>(i)] = record != nullptr && goes(*record);
        any = any || going[static_cast<std::size_t>(i)];
    }
    if (!any) {
        RefreshDisplay();
        return;
    }
    // The tab to select afterwards, as it stands now: the selected one if it stays, else the
    // nearest one before it that stays, else the nearest one after it.
    const auto stays = [&](int i) { return !going[static_cast<std::size_t>(i)]; };
    const int selected = std::clamp(TrafficTabs->TabIndex(), 0, count - 1);
    int target = -1;
    for (int i = selected; i >= 0 && target < 0; --i)
        if (stays(i))
            target = i;
    for (int i = selected + 1; i < count && target < 0; ++i)
        if (stays(i))
            target = i;
    int goneBefore = 0;
    for (int i = 0; i < target; ++i)
        goneBefore += stays(i) ? 0 : 1;

    // The records go with their tabs, from the last, so that the positions left stay right.
    CurrentTraffic = nullptr;
    for (int i = count - 1; i >= 0; --i) {
        if (stays(i))
            continue;
        hardwareOfRecord.erase(TrafficTabs->Object<TTraffic>(i));
        TrafficTabs->Delete(i);
    }
    indexValid = false;
    if (target >= 0) {
        // Deleting tabs sends no change notification, and selecting the tab that the strip
        // already marks sends none either: the record on show is set here in any case.
        TrafficTabs->SetTabIndex(target - goneBefore);
        CurrentTraffic = TrafficTabs->Object<TTraffic>(target - goneBefore);
    }
    // With no record left this clears the view, and with it the list.
    RefreshDisplay();
}

bool TMainForm::anyVanished() const
{
    for (int i = 0; i < TrafficTabs->Count(); ++i)
        if (const TTraffic* record = TrafficTabs->Object<TTraffic>(i);
            record != nullptr && !record->Connected)
            return true;
    return false;
}

void TMainForm::BTNExitClick(QObject*)
{
    exiting = true;
    close();
    exiting = false;
}

// Each item shows and is enabled exactly as its button is; the two buttons below the bar's
// visible area count as shown while their rules show them. A hidden item is disabled too.
void TMainForm::syncCommandMenu()
{
    const std::pair<QAction*, const QPushButton*> items[] = {
        {miFreeze, BTNFreeze},
        {miUnFreeze, BTNUnFreeze},
        {miClearCounters, ClearCountersButton},
        {miRemoveInactive, RemoveInactiveButton}};
    for (const auto& [item, button] : items) {
        item->setVisible(!button->isHidden());
        item->setEnabled(button->isEnabled());
    }
    const bool vanished = anyVanished();
    miRemoveVanished->setVisible(vanished);
    miRemoveVanished->setEnabled(vanished);
}

void TMainForm::showCommandMenu(const QPoint& globalPos)
{
    syncCommandMenu();
    pmCommands->popup(globalPos);
}

// The menu's keys act on the pages whose record the bar's commands act on, the menu showing at
// the selected tab on the traffic page and at the page's top left corner elsewhere.
void TMainForm::showCommandMenuFromKeyboard()
{
    if (pnlBottom->isHidden())
        return;
    QWidget* page = pc->currentWidget();
    if (page == tsTraffic && !TrafficTabs->TabRect(TrafficTabs->TabIndex()).isEmpty()) {
        const QRect tab = TrafficTabs->TabRect(TrafficTabs->TabIndex());
        showCommandMenu(TrafficTabs->mapToGlobal(tab.center()));
        return;
    }
    showCommandMenu(page->mapToGlobal(QPoint(Margin, Margin)));
}

void TMainForm::TrafficFrozen(TTraffic* Sender)
{
    BTNFreeze->setEnabled(Sender->Running);
    BTNUnFreeze->setEnabled(!Sender->Running);
}

void TMainForm::TrafficUnFrozen(TTraffic* Sender)
{
    BTNFreeze->setEnabled(Sender->Running);
    BTNUnFreeze->setEnabled(!Sender->Running);
}

// ---- Captions in the program's language ----

void TMainForm::LocalizeCaptions()
{
    // The caption bar.
    setWindowTitle(QStringLiteral("Brisvale"));
    // The bottom bar; its two buttons below the visible area keep their captions.
    BTNFreeze->setText(tr("暂停"));
    BTNUnFreeze->setText(tr("继续"));
    BTNExit->setText(tr("退出"));
    cbOnTop->setText(tr("总在最前"));
    // The same four commands on the context menu, and the two beside them.
    miFreeze->setText(tr("暂停"));
    miUnFreeze->setText(tr("继续"));
    miClearCounters->setText(tr("清除计数"));
    miRemoveInactive->setText(tr("移除"));
    miRemoveVanished->setText(tr("移除所有断开的适配器"));
    miHardwareOnly->setText(tr("只显示硬件适配器"));
    miRememberWindow->setText(tr("记住窗口"));
    const bool english = brisvale::cli::currentLanguage() == brisvale::cli::Language::English;
    miEnglish->setChecked(english);
    miChinese->setChecked(!english);
    // The pages' tabs.
    for (const TPageEntry& entry : pages)
        pc->setTabText(pc->indexOf(entry.page), tr(entry.caption));
    // The traffic page: the adapter's line.
    ledAdapterDescription->SetLabelCaption(tr("适配器描述"));
    ledMACAddress->SetLabelCaption(tr("MAC地址"));
    ledSpeed->SetLabelCaption(tr("速度"));
    // Its times.
    gbTime->setTitle(tr("时间"));
    ledStartedAt->SetLabelCaption(tr("开始时间:"));
    ledActiveFor->SetLabelCaption(tr("持续时间:"));
    // Its download figures.
    gbIN->setTitle(tr("下载", "the traffic page's group"));
    ledOctInSec->SetLabelCaption(tr("当前流量/秒"));
    ledPeakINSec->SetLabelCaption(tr("峰值流量/秒"));
    ledAvgINSec->SetLabelCaption(tr("平均流量/秒"));
    ledTotalIN->SetLabelCaption(tr("累计"));
    // Its upload figures, with the same labels.
    gbOUT->setTitle(tr("上传", "the traffic page's group"));
    ledOctOUTSec->SetLabelCaption(tr("当前流量/秒"));
    ledPeakOUTSec->SetLabelCaption(tr("峰值流量/秒"));
    ledAvgOUTSec->SetLabelCaption(tr("平均流量/秒"));
    ledTotalOUT->SetLabelCaption(tr("累计"));
    // The history page.
    tsHistory->ledMonthIn->SetLabelCaption(tr("本月下载"));
    tsHistory->ledMonthOut->SetLabelCaption(tr("本月上传"));
    tsHistory->ledMonthTotal->SetLabelCaption(tr("本月合计"));
    tsHistory->SetColumnCaptions(tr("日期"), tr("月份"), tr("下载"), tr("上传"), tr("合计"));
    // The About page: the title, the captions of the two links, the home page's link in the
    // language of the texts.
    Label1->setText(QStringLiteral("Brisvale"));
    Label5->setText(tr("主页:"));
    Label6->setText(tr("邮箱:"));
    const QString homePage =
        QString::fromLatin1(english ? HomePageAddress : ChineseHomePageAddress);
    RzURLLabel4->setText(homePage);
    RzURLLabel4->SetTarget(homePage);
    tsAbout->FitToCaptions();
}

void TMainForm::setLanguage(brisvale::cli::Language language)
{
    if (brisvale::cli::useLanguage(language) && SettingsStore != nullptr)
        SettingsStore->setLanguage(brisvale::cli::nameOf(language));
    // A language that could not be loaded leaves the texts as they are, and the menu says so.
    LocalizeCaptions();
}

// Every text follows a change of the language at once: the captions, the status line and what the
// pages draw.
void TMainForm::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::LanguageChange)
        return;
    LocalizeCaptions();
    if (CurrentTraffic != nullptr) {
        RefreshDisplay();
    } else {
        for (const TPageEntry& entry : pages)
            entry.page->ShowRecord(nullptr);
    }
}
