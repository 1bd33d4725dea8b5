#pragma once
// The main window: its frame of pages and bottom bar, its start-up, the one-second poll cycle
// over the interface table, the adapter list held by the traffic page's tab strip, the record on
// show and the commands on it, and the captions in the program's language. Each page's contents are
// a class of their own (Page.h).

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include <QCheckBox>
#include <QFileSystemWatcher>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QString>
#include <QTabWidget>
#include <QWidget>

#include "AboutPage.h"
#include "GlyphButton.h"
#include "GraphPage.h"
#include "HistoryPage.h"
#include "IPHLPAPI.h"
#include "LabeledEdit.h"
#include "Language.h"
#include "Page.h"
#include "PlanWarnings.h"
#include "ReadingCycle.h"
#include "Settings.h"
#include "TabSet.h"
#include "TableReading.h"
#include "Timer.h"
#include "TrafficHistory.h"
#include "TrafficPage.h"
#include "TrafficUnit.h"
#include "URLLabel.h"

class TPageControlStyle;

class TMainForm : public QWidget {
    Q_OBJECT
public:
    // Builds every component from the layout and runs the start-up sequence (FormCreate). The
    // traffic history, when given, counts every poll cycle's snapshot and lives as long as the
    // window; without one the history page says that there is none. The settings store, when
    // given, holds the view's choices across runs; without one they start at their defaults and
    // last for the window's life.
    explicit TMainForm(QWidget* parent = nullptr,
                       std::unique_ptr<brisvale::history::TrafficHistory> history = nullptr,
                       std::unique_ptr<brisvale::settings::Settings> settings = nullptr);
    // Runs FormDestroy first, so no tick and no handler of the window runs once destruction
    // has begun.
    ~TMainForm() override;

    // Frame and pages.
    QFrame* pnlMain;
    QTabWidget* pc;
    TTrafficPage* tsTraffic;
    TGraphPage* tsGraph;
    THistoryPage* tsHistory;
    TAboutPage* tsAbout;
    QFrame* pnlBottom;

    // The pages' components, under the names they have always had on the window.
    // Traffic page.
    TTabSet* TrafficTabs;
    QGroupBox* GroupBox;
    TLabeledEdit* ledAdapterDescription;
    TLabeledEdit* ledMACAddress;
    TLabeledEdit* ledSpeed;
    QGroupBox* gbTime;
    TLabeledEdit* ledStartedAt;
    TLabeledEdit* ledActiveFor;
    QGroupBox* gbIN;
    TLabeledEdit* ledOctInSec;
    TLabeledEdit* ledPeakINSec;
    TLabeledEdit* ledAvgINSec;
    TLabeledEdit* ledTotalIN;
    QGroupBox* gbOUT;
    TLabeledEdit* ledOctOUTSec;
    TLabeledEdit* ledPeakOUTSec;
    TLabeledEdit* ledAvgOUTSec;
    TLabeledEdit* ledTotalOUT;
    QLabel* StatusText;

    // About page.
    QLabel* Image1;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label5;
    TRzURLLabel* RzURLLabel4;
    QLabel* Label6;
    TRzURLLabel* RzURLLabel1;

    // Bottom bar.
    TRzBitBtn* BTNFreeze;
    TRzBitBtn* BTNUnFreeze;
    QCheckBox* cbOnTop;
    TRzBitBtn* BTNExit;
    QPushButton* ClearCountersButton;
    QPushButton* RemoveInactiveButton;

    // The bottom bar's four commands on the record on show, as the context menu of the tab strip
    // and of the detail view; each item shows and acts as its button does.
    QMenu* pmCommands;
    QAction* miFreeze;
    QAction* miUnFreeze;
    QAction* miClearCounters;
    QAction* miRemoveInactive;
    // Beside them: every vanished record removed at once, offered while there is one; and the
    // view's choice of hardware adapters only.
    QAction* miRemoveVanished;
    QAction* miHardwareOnly;
    // The language of the texts, kept in the settings.
    QMenu* pmLanguage;
    QAction* miChinese;
    QAction* miEnglish;
    // The choice to keep the window's place, "stay on top" and adapter on show across runs.
    QAction* miRememberWindow;

    // Without a place on screen.
    TTimer* Timer;
    // Stands for the visual-style manifest: Qt draws in the platform's style by itself.
    QObject* XPManifest1;

    // What every adapter received and sent per day, kept across runs; none in a window made
    // without one.
    std::unique_ptr<brisvale::history::TrafficHistory> History;
    // The program's settings; none in a window made without a store.
    std::unique_ptr<brisvale::settings::Settings> SettingsStore;

    // The record on show, or none; it refers into the adapter list and owns nothing.
    TTraffic* CurrentTraffic = nullptr;

    // Start-up and pages.
    void FormCreate(QObject* Sender);
    void FormDestroy(QObject* Sender);
    void pcChange(QObject* Sender);
    void cbOnTopClick(QObject* Sender);

    // Poll cycle and adapter list.
    void TimerTimer(QObject* Sender);
    // Gives the data plans' warnings due, every half minute of cycles, in the process that writes
    // the history (a second window does not warn again).
    void checkPlans();
    void PollAdapters();
    TTraffic* FindTraffic(DWORD index);
    // Hands a record that has just been made to the adapter list: appends its tab and selects
    // the first tab. Returns the record, which the list now owns.
    TTraffic* TrafficCreated(std::unique_ptr<TTraffic> record);

    // Detail view.
    void RefreshDisplay();
    void ClearDisplay();
    void ledAdapterDescriptionChange(QObject* Sender);

    // Selection and commands.
    void TrafficTabsChange(QObject* Sender, int NewTab, bool& AllowChange);
    void BTNFreezeClick(QObject* Sender);
    void BTNUnFreezeClick(QObject* Sender);
    void ClearCountersButtonClick(QObject* Sender);
    void RemoveInactiveButtonClick(QObject* Sender);
    void BTNExitClick(QObject* Sender);
    void TrafficFrozen(TTraffic* Sender);
    void TrafficUnFrozen(TTraffic* Sender);
    // Removes every record whose adapter has gone. The selected record stays selected when it
    // stays; otherwise the nearest tab before it is selected, or after it when none is before;
    // with no tab left the view is cleared and the list emptied.
    void removeVanished();
    // Only interfaces with hardware behind them get a record, a tab and history. Switched on,
    // the records of the others go at once, the selection following as after removeVanished;
    // switched off, they come back at the next cycle as new records. Kept in the settings.
    void setHardwareOnly(bool on);
    bool hardwareOnly() const { return miHardwareOnly->isChecked(); }

    // The captions of every component in the program's language, Chinese unless English was
    // chosen. Runs at start-up and again whenever the language changes.
    void LocalizeCaptions();
    // Makes the language the program's at once and keeps it in the settings.
    void setLanguage(brisvale::cli::Language language);

    // Kept across runs only while chosen (WindowMemory.h); the choice itself always is. Turned
    // on, what the window is now is kept at once.
    void setRememberWindow(bool on);
    bool rememberWindow() const { return miRememberWindow->isChecked(); }

    // Asked when the close box is clicked: true hides the window instead of closing it (the
    // tray's choice). The Exit button always closes.
    std::function<bool()> hidesOnClose;

    // The cycle that feeds the history, for a metrics board to follow.
    brisvale::cycle::ReadingCycle& readingCycle() { return cycle; }

signals:
    // The view has shown the record on show (or its absence) again: after every poll cycle
    // and every change of selection.
    void displayRefreshed();

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // Whether the bottom bar shows with a page: its commands act on the record on show, so it
    // shows with the pages that show that record.
    enum class TBar { Shown, Hidden };
    struct TPageEntry {
        TPage* page;
        const char* caption;  // set at start-up over the layout's caption, translated
        TBar bar;
    };
    // Adds a page after the others, with its tab's layout caption and its caption's source text.
    template <typename Page>
    Page* addPage(Page* page, const char* layoutCaption, const char* caption, TBar bar)
    {
        addPageEntry(page, layoutCaption, caption, bar);
        return page;
    }
    void addPageEntry(TPage* page, const char* layoutCaption, const char* caption, TBar bar);

    void buildFrame();
    void buildPages();
    void buildBottomBar();
    void buildCommandMenu();
    void syncCommandMenu();
    void showCommandMenu(const QPoint& globalPos);
    void showCommandMenuFromKeyboard();
    void setFocusOrder();
    void connectHandlers();
    void watchSettings();
    void alignPanels();
    void rebuildIndex();
    TTraffic* recordOfRow(std::size_t row, DWORD index);
    void removeRecords(const std::function<bool(const TTraffic&)>& goes);
    bool anyVanished() const;

    // Interface index -> tab position, an index over the adapter list kept only as a shortcut:
    // every hit is checked against the list itself, and a mismatch rebuilds it.
    std::unordered_map<DWORD, int> tabOfIndex;
    bool indexValid = false;
    // The tab of the record found for each row of the last reading, by the row's position; -1
    // where none was. Emptied with the index.
    std::vector<int> tabOfRow;
    // Whether hardware stands behind the interface of a record, as the reading that made the
    // record said; kept for the records in the list only, so that switching the hardware-only
    // view on can tell the records to remove, vanished ones included. By record, not by index: a
    // vanished record's index may name a new interface by now. A record made from a reading that
    // could not tell has no entry, and stays.
    std::unordered_map<const TTraffic*, bool> hardwareOfRecord;
    // The records in the list when the poll cycle began; kept for its storage.
    std::vector<TTraffic*> cycleRecords;
    // The poll cycle's one reading of the interface table, counted in the history (and published
    // for the metrics endpoint) as --serve counts it, then handed to the records.
    brisvale::cycle::ReadingCycle cycle;
    // When that reading was taken, on the clock that counts suspend; none before the first.
    std::optional<std::chrono::milliseconds> lastReadingAt;
    std::vector<TPageEntry> pages;
    std::unique_ptr<TPageControlStyle> pageStyle;
    // The settings file and its folder, watched for changes from outside (`--plan`, an editor).
    QFileSystemWatcher* settingsWatch = nullptr;
    std::unique_ptr<brisvale::window::PlanWarnings> planWarnings;
    int cyclesToPlanCheck = 0;
    bool centred = false;
    // Set by Exit: the close that follows ends the program whatever the close box would do.
    bool exiting = false;
    // The remembered adapter, until it has been selected in this run.
    std::optional<brisvale::settings::Settings::Adapter> pendingAdapter;
    void keepWindow();
    void selectPendingAdapter();
};
