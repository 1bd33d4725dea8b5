/*
 * Exercises TTabSet, a tab strip whose tabs each hold a caption and may own an object. The
 * fixture's OnChange handler logs every change request with the index asked for, the allow flag it
 * came in with and the index still selected, and it can refuse the change. Counted objects write
 * their id to `released` when destroyed, so tests can check how many objects were released and in
 * what order. The plain fixture covers appending, lookup, selecting, deleting, clearing,
 * accessibility and destruction. ShownTabSetTest shows the strip and drives it with the mouse to
 * check clicks, scroll arrows, font changes and painting.
 */
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QAccessible>
#include <QSysInfo>
#include <QTest>
#include <QToolButton>

#include "TabSet.h"
#include "TestSupport.h"

namespace {

// Logs its release, so that every release can be counted.
struct Counted {
    // The `released` vector must outlive the object, because the destructor writes through this
    // pointer.
    Counted(int id, std::vector<int>* released) : id(id), released(released) {}
    ~Counted() { released->push_back(id); }
    int id;
    std::vector<int>* released;
};

// One OnChange call. indexOnEntry is TabIndex() at the moment the handler runs, so a value of -1
// on the first change shows that the handler runs before the selection moves. The defaulted ==
// lets EXPECT_EQ compare whole logs.
struct Change {
    int newTab;
    bool allowOnEntry;
    int indexOnEntry;
    friend bool operator==(const Change&, const Change&) = default;
};

class TabSetTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The handler logs before it refuses, so a refused change still shows in the log with
        // allowOnEntry true.
        tabs.OnChange = [this](QObject* sender, int newTab, bool& allow) {
            EXPECT_EQ(sender, &tabs);
            changes.push_back({newTab, allow, tabs.TabIndex()});
            if (refuse)
                allow = false;
        };
    }

    // Each call numbers ids from 0 again, so fill(3) followed by fill(60) gives ids 0..2 and then
    // 0..59. Captions follow the ids.
    void fill(int count)
    {
        for (int i = 0; i < count; ++i)
            tabs.Append(QStringLiteral("10.0.0.%1").arg(i),
                        std::make_unique<Counted>(i, &released));
    }

    // Selects without leaving a trace of the change in the log.
    void select(int index)
    {
        // This goes through OnChange like any other selection, then empties the log so a test sees
        // only the changes that follow.
        tabs.SetTabIndex(index);
        ASSERT_EQ(tabs.TabIndex(), index);
        changes.clear();
    }

    // A tab without a Counted object shows as -1. For example, fill(3) followed by a caption-only
    // Append gives {0, 1, 2, -1}.
    std::vector<int> ids() const
    {
        std::vector<int> result;
        for (int i = 0; i < tabs.Count(); ++i) {
            const Counted* object = tabs.Object<Counted>(i);
            result.push_back(object != nullptr ? object->id : -1);
        }
        return result;
    }

    // Declared before `tabs`, so it is destroyed after it and is still there when the strip
    // releases its objects at teardown.
    std::vector<int> released;
    std::vector<Change> changes;
    bool refuse = false;
    TTabSet tabs;
};

TEST_F(TabSetTest, AppendAddsTabsAtTheEndWithoutSelectingOrNotifying)
{
    fill(3);
    tabs.Append(QStringLiteral("placeholder"));

    ASSERT_EQ(tabs.Count(), 4);
    EXPECT_EQ(tabs.Caption(0), QStringLiteral("10.0.0.0"));
    EXPECT_EQ(tabs.Caption(2), QStringLiteral("10.0.0.2"));
    EXPECT_EQ(tabs.Caption(3), QStringLiteral("placeholder"));
    EXPECT_EQ(ids(), (std::vector<int>{0, 1, 2, -1}));
    // Appending never selects a tab, so the strip stays at -1.
    EXPECT_EQ(tabs.TabIndex(), -1);
    EXPECT_TRUE(changes.empty());
    EXPECT_TRUE(released.empty());

    select(1);
    // Appending after a selection leaves index 1 as it was and raises no change.
    tabs.Append(QStringLiteral("10.0.0.9"), std::make_unique<Counted>(9, &released));
    EXPECT_EQ(tabs.TabIndex(), 1);
    EXPECT_TRUE(changes.empty());
}

TEST_F(TabSetTest, ObjectIsNullWithoutAnObjectOfThatTypeAtThatIndex)
{
    fill(1);
    tabs.Append(QStringLiteral("none"));
    // Object<T> returns null in four cases: the object at that index is of another type, the tab
    // has no object, or the index is negative or past the end. Caption returns an empty string for
    // an index past the end.
    EXPECT_NE(tabs.Object<Counted>(0), nullptr);
    EXPECT_EQ(tabs.Object<std::string>(0), nullptr);
    EXPECT_EQ(tabs.Object<Counted>(1), nullptr);
    EXPECT_EQ(tabs.Object<Counted>(-1), nullptr);
    EXPECT_EQ(tabs.Object<Counted>(2), nullptr);
    EXPECT_EQ(tabs.Caption(2), QString());
}

TEST_F(TabSetTest, SettingTheCurrentIndexDoesNothingAtAll)
{
    // Asking for the index already selected raises no change, both for -1 on an empty strip and
    // for tab 2 when tab 2 is selected.
    tabs.SetTabIndex(-1);
    EXPECT_TRUE(changes.empty());

    fill(3);
    select(2);
    tabs.SetTabIndex(2);
    EXPECT_TRUE(changes.empty());
    EXPECT_EQ(tabs.TabIndex(), 2);
}

TEST_F(TabSetTest, ChangeIsNotifiedBeforeTheTabIsSelected)
{
    fill(3);
    tabs.SetTabIndex(0);
    tabs.SetTabIndex(2);

    // The first entry's -1 and the second entry's 0 show that each handler call sees the old
    // selection.
    EXPECT_EQ(changes, (std::vector<Change>{{0, true, -1}, {2, true, 0}}));
    EXPECT_EQ(tabs.TabIndex(), 2);
}

TEST_F(TabSetTest, AHandlerThatClearsAllowChangeKeepsTheSelection)
{
    fill(3);
    select(1);
    refuse = true;

    tabs.SetTabIndex(0);

    // The refused request is still logged with allow true on entry, and tab 1 stays selected.
    EXPECT_EQ(changes, (std::vector<Change>{{0, true, 1}}));
    EXPECT_EQ(tabs.TabIndex(), 1);
}

TEST_F(TabSetTest, IndexesOutOfRangeAreIgnored)
{
    fill(2);
    // On two tabs, index 2 is one past the end and -2 is below -1. Neither reaches the handler.
    tabs.SetTabIndex(2);
    tabs.SetTabIndex(-2);
    EXPECT_TRUE(changes.empty());
    EXPECT_EQ(tabs.TabIndex(), -1);

    // Deleting out of range removes nothing and releases nothing.
    tabs.Delete(2);
    tabs.Delete(-1);
    EXPECT_EQ(tabs.Count(), 2);
    EXPECT_TRUE(released.empty());
}

TEST_F(TabSetTest, AHandlerThatEmptiesTheStripLeavesNothingSelected)
{
    fill(3);
    // This handler empties the strip in the middle of a change. The strip then has no tab 2 to
    // select and ends with -1, and the objects are released in tab order.
    tabs.OnChange = [this](QObject*, int, bool&) { tabs.Clear(); };

    tabs.SetTabIndex(2);

    EXPECT_EQ(tabs.Count(), 0);
    EXPECT_EQ(tabs.TabIndex(), -1);
    EXPECT_EQ(released, (std::vector<int>{0, 1, 2}));
}

TEST_F(TabSetTest, AHandlerMayReplaceItselfWhileItRuns)
{
    fill(2);
    int calls = 0;
    tabs.OnChange = [this, &calls](QObject*, int, bool&) {
        ++calls;
        // The handler clears OnChange while it is running. The next SetTabIndex then selects tab 0
        // without calling any handler, so the count stays at 1.
        tabs.OnChange = nullptr;
    };
    tabs.SetTabIndex(1);
    tabs.SetTabIndex(0);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(tabs.TabIndex(), 0);
}

struct DeleteCase {
    const char* name;
    int count;
    int selected;
    int deleted;
    int expectedIndex;
};

TEST_F(TabSetTest, DeleteReleasesTheTabsObjectAndKeepsOrFallsBackTheIndex)
{
    // The index keeps its number unless it falls past the end, in which case it moves to the last
    // tab, or to -1 when no tabs remain. Example: three tabs with tab 2 selected; deleting tab 0
    // leaves two tabs, so index 2 drops to 1. When tab 1 is selected and tab 0 is deleted, the
    // index stays 1, which now points at the tab with id 2.
    const DeleteCase cases[] = {
        {"first of three, selected", 3, 0, 0, 0},
        {"middle of three, selected", 3, 1, 1, 1},
        {"last of three, selected", 3, 2, 2, 1},
        {"first of three, last selected", 3, 2, 0, 1},
        {"last of three, first selected", 3, 0, 2, 0},
        {"before the selected one", 3, 1, 0, 1},
        {"the only tab", 1, 0, 0, -1},
        {"none selected", 3, -1, 1, -1},
    };
    for (const DeleteCase& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one fixture, so the strip, the release log and the change log are reset
        // before each case.
        tabs.Clear();
        released.clear();
        changes.clear();
        fill(c.count);
        if (c.selected >= 0)
            select(c.selected);
        std::vector<int> expectedIds = ids();
        // The expected ids are the ids before the delete with the deleted position removed.
        expectedIds.erase(expectedIds.begin() + c.deleted);

        tabs.Delete(c.deleted);

        // Only the deleted tab's object is released, and no change is notified even when the
        // selection moves.
        EXPECT_EQ(released, std::vector<int>{c.deleted});
        EXPECT_EQ(ids(), expectedIds);
        EXPECT_EQ(tabs.TabIndex(), c.expectedIndex);
        EXPECT_TRUE(changes.empty());
    }
}

struct PreviousCase {
    const char* name;
    int count;
    int selected;
    int expectedIndex;
};

TEST_F(TabSetTest, SelectPreviousStepsBackAndWrapsToTheLastTab)
{
    // SelectPrevious steps to index - 1 and wraps from 0 to Count - 1. With nothing selected it
    // goes to the last tab. With one tab it lands on itself. With no tabs it stays at -1.
    const PreviousCase cases[] = {
        {"no tabs", 0, -1, -1},
        {"one tab", 1, 0, 0},
        {"two tabs, second selected", 2, 1, 0},
        {"two tabs, first selected", 2, 0, 1},
        {"three tabs, first selected", 3, 0, 2},
        {"three tabs, last selected", 3, 2, 1},
        {"three tabs, none selected", 3, -1, 2},
    };
    for (const PreviousCase& c : cases) {
        SCOPED_TRACE(c.name);
        tabs.Clear();
        changes.clear();
        fill(c.count);
        if (c.selected >= 0)
            select(c.selected);

        tabs.SelectPrevious();

        EXPECT_EQ(tabs.TabIndex(), c.expectedIndex);
        // A step that lands on the current tab logs nothing. Any other step logs one change whose
        // indexOnEntry is the old selection.
        if (c.expectedIndex == c.selected)
            EXPECT_TRUE(changes.empty());
        else
            EXPECT_EQ(changes, (std::vector<Change>{{c.expectedIndex, true, c.selected}}));
    }
}

TEST_F(TabSetTest, SelectPreviousGoesThroughTheChangeNotification)
{
    fill(3);
    select(2);
    refuse = true;
    // SelectPrevious goes through OnChange, so a refusal keeps tab 2 selected even though tab 1
    // was asked for.
    tabs.SelectPrevious();
    EXPECT_EQ(changes, (std::vector<Change>{{1, true, 2}}));
    EXPECT_EQ(tabs.TabIndex(), 2);
}

TEST_F(TabSetTest, ClearReleasesEveryObjectOnceInTabOrder)
{
    fill(4);
    select(3);

    // Clear releases the objects in tab order and drops the selection from 3 to -1 without
    // notifying a change.
    tabs.Clear();

    EXPECT_EQ(released, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(tabs.Count(), 0);
    EXPECT_EQ(tabs.TabIndex(), -1);
    EXPECT_TRUE(changes.empty());

    // Clearing an empty strip releases nothing more.
    tabs.Clear();
    EXPECT_EQ(released.size(), 4u);
}

TEST_F(TabSetTest, AssistiveToolsSeeEachTabAndCanSelectIt)
{
    fill(3);
    select(1);
    // The strip appears as a page tab list with one page-tab child per tab. Each child is named
    // after its caption and marked selected only when it is the current tab, and its index and
    // parent agree with the strip.
    QAccessibleInterface* strip = QAccessible::queryAccessibleInterface(&tabs);
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->role(), QAccessible::PageTabList);
    ASSERT_EQ(strip->childCount(), 3);
    for (int i = 0; i < 3; ++i) {
        QAccessibleInterface* tab = strip->child(i);
        ASSERT_NE(tab, nullptr);
        EXPECT_EQ(tab->role(), QAccessible::PageTab);
        EXPECT_EQ(tab->text(QAccessible::Name), tabs.Caption(i));
        EXPECT_EQ(tab->state().selected, i == 1);
        EXPECT_EQ(strip->indexOfChild(tab), i);
        EXPECT_EQ(tab->parent(), strip);
    }

    QAccessibleInterface* last = strip->child(2);
    // The press action selects through OnChange, the same way a click does.
    last->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(changes, (std::vector<Change>{{2, true, 1}})) << "the same path as a click";
    EXPECT_EQ(tabs.TabIndex(), 2);

    // After tab 2 is deleted, the interface held in `last` reports itself invalid and returns an
    // empty name instead of a stale caption.
    tabs.Delete(2);
    EXPECT_EQ(strip->childCount(), 2);
    EXPECT_FALSE(last->isValid());
    EXPECT_EQ(last->text(QAccessible::Name), QString());
}

TEST(TabSetLifetime, DestructorReleasesWhatIsLeftOnce)
{
    std::vector<int> released;
    {
        TTabSet tabs;
        for (int i = 0; i < 4; ++i)
            tabs.Append(QString::number(i), std::make_unique<Counted>(i, &released));
        // Delete releases its object at once. The destructor then releases the remaining tabs in
        // order, giving {1, 0, 2, 3}.
        tabs.Delete(1);
        EXPECT_EQ(released, std::vector<int>{1});
    }
    EXPECT_EQ(released, (std::vector<int>{1, 0, 2, 3}));
}

TEST(TabSetLifetime, AnObjectMayLookAtTheStripWhileItIsReleased)
{
    struct Inspector {
        Inspector(TTabSet* tabs, std::vector<int>* countsSeen) : tabs(tabs), countsSeen(countsSeen)
        {
        }
        // Records Count() at the moment this object is destroyed.
        ~Inspector() { countsSeen->push_back(tabs->Count()); }
        TTabSet* tabs;
        std::vector<int>* countsSeen;
    };
    std::vector<int> countsSeen;
    TTabSet tabs;
    for (int i = 0; i < 3; ++i)
        tabs.Append(QString::number(i), std::make_unique<Inspector>(&tabs, &countsSeen));
    tabs.Delete(0);
    tabs.Clear();
    // Delete(0) sees 2, so the tab is gone before its object is released. Both Clear releases see
    // 0, so every tab is removed before any object is released.
    EXPECT_EQ(countsSeen, (std::vector<int>{2, 0, 0}));
}

// The strip as the user sees it: shown, 21 px high at the foot of a page.
class ShownTabSetTest : public TabSetTest {
protected:
    // The base SetUp runs first so the handler is in place. Waiting for exposure makes TabRect
    // geometry and mouse events valid.
    void SetUp() override
    {
        TabSetTest::SetUp();
        tabs.resize(400, 21);
        tabs.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&tabs));
    }

    QToolButton* arrow(const char* name)
    {
        // Looks up an arrow button by its object name. It returns null when no such child exists.
        return tabs.findChild<QToolButton*>(QLatin1String(name));
    }
};

TEST_F(ShownTabSetTest, AClickOnATabGoesThroughTheChangeNotification)
{
    fill(3);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(tabs.TabRect(i).isEmpty()) << i;

    QTest::mouseClick(&tabs, Qt::LeftButton, {}, tabs.TabRect(2).center());
    EXPECT_EQ(changes, (std::vector<Change>{{2, true, -1}}));
    EXPECT_EQ(tabs.TabIndex(), 2);

    changes.clear();
    // Clicking the tab that is already selected raises no change.
    QTest::mouseClick(&tabs, Qt::LeftButton, {}, tabs.TabRect(2).center());
    EXPECT_TRUE(changes.empty());

    refuse = true;
    QTest::mouseClick(&tabs, Qt::LeftButton, {}, tabs.TabRect(0).center());
    EXPECT_EQ(changes, (std::vector<Change>{{0, true, 2}}));
    EXPECT_EQ(tabs.TabIndex(), 2);

    refuse = false;
    changes.clear();
    // Before the context menu that follows it, a right click selects as a left click does.
    QTest::mouseClick(&tabs, Qt::RightButton, {}, tabs.TabRect(1).center());
    EXPECT_EQ(changes, (std::vector<Change>{{1, true, 2}}));
    EXPECT_EQ(tabs.TabIndex(), 1);

    changes.clear();
    // A middle click does not select. At x = 395 of the 400-wide strip the click lands beside the
    // three tabs, where there is no tab to select.
    QTest::mouseClick(&tabs, Qt::MiddleButton, {}, tabs.TabRect(0).center());
    QTest::mouseClick(&tabs, Qt::LeftButton, {}, QPoint(395, 10));
    EXPECT_TRUE(changes.empty()) << "a middle click, and a click beside the tabs, select nothing";
}

TEST_F(ShownTabSetTest, AnErrorFromTheHandlerOfAClickIsReported)
{
    fill(2);
    ReportCapture reports;
    // The exception thrown by the handler is caught and its message reported. The selection stays
    // at -1.
    tabs.OnChange = [](QObject*, int, bool&) { throw std::runtime_error("no record"); };
    QTest::mouseClick(&tabs, Qt::LeftButton, {}, tabs.TabRect(1).center());
    EXPECT_EQ(reports.messages, QStringList{QStringLiteral("no record")});
    EXPECT_EQ(tabs.TabIndex(), -1);
}

TEST_F(ShownTabSetTest, TabsFollowAFontChange)
{
    if (QSysInfo::kernelType() == QLatin1String("winnt"))
        GTEST_SKIP()
            << "Windows' fonts measure otherwise than Linux's, whose pixels these figures hold";
    fill(3);
    const int before = tabs.TabRect(1).width();
    QFont larger = tabs.font();
    // Doubles the font's pixel size. Tab 1 must widen, and it must start right of 0, after tab 0.
    larger.setPixelSize(2 * QFontInfo(larger).pixelSize());
    tabs.setFont(larger);
    EXPECT_GT(tabs.TabRect(1).width(), before);
    EXPECT_GT(tabs.TabRect(1).left(), 0);
}

TEST_F(ShownTabSetTest, TabsThatDoNotFitGetScrollArrows)
{
    fill(3);
    EXPECT_FALSE(arrow("ScrollRight")->isVisible());

    // Adds 60 more tabs for 63 in all, which is too many for 400 pixels, so both arrows appear. An
    // empty TabRect marks a tab that is scrolled out of view.
    fill(60);
    ASSERT_TRUE(arrow("ScrollRight")->isVisible());
    ASSERT_TRUE(arrow("ScrollLeft")->isVisible());
    EXPECT_TRUE(tabs.TabRect(62).isEmpty());
    const QRect arrowArea = arrow("ScrollLeft")->geometry();
    int lastShown = 0;
    // Finds the last tab that is in view, counting up from tab 0.
    while (!tabs.TabRect(lastShown + 1).isEmpty())
        ++lastShown;
    EXPECT_LE(tabs.TabRect(lastShown).right(), arrowArea.left()) << "tabs stay clear of the arrows";
    // Scroll left is disabled while the first tab is still in view.
    EXPECT_FALSE(arrow("ScrollLeft")->isEnabled());

    QTest::mouseClick(arrow("ScrollRight"), Qt::LeftButton);
    QTest::mouseClick(arrow("ScrollRight"), Qt::LeftButton);
    // Each right click scrolls by one tab. Tab 2 then sits at x = 0 and one more tab comes into
    // view at the right.
    EXPECT_EQ(tabs.FirstVisibleTab(), 2);
    EXPECT_TRUE(tabs.TabRect(1).isEmpty());
    EXPECT_EQ(tabs.TabRect(2).left(), 0);
    EXPECT_FALSE(tabs.TabRect(lastShown + 1).isEmpty());
    EXPECT_TRUE(arrow("ScrollLeft")->isEnabled());

    QTest::mouseClick(arrow("ScrollLeft"), Qt::LeftButton);
    EXPECT_EQ(tabs.FirstVisibleTab(), 1);
    EXPECT_TRUE(changes.empty()) << "scrolling selects nothing";

    // The strip has scrolled, so TabRect(3) gives the tab's current place and the click selects
    // tab 3.
    QTest::mouseClick(&tabs, Qt::LeftButton, {}, tabs.TabRect(3).center());
    EXPECT_EQ(tabs.TabIndex(), 3) << "a click on a scrolled tab selects that tab";
}

TEST_F(ShownTabSetTest, ScrollingStopsAtTheLastTab)
{
    fill(60);
    for (int i = 0; i < 100; ++i)
        QTest::mouseClick(arrow("ScrollRight"), Qt::LeftButton);
    // After 100 clicks on 60 tabs, scrolling has stopped with tab 59 in view and scroll right
    // disabled. The first visible tab lies strictly between 0 and 59, so the view stays full.
    EXPECT_FALSE(tabs.TabRect(59).isEmpty());
    EXPECT_FALSE(arrow("ScrollRight")->isEnabled());
    EXPECT_GT(tabs.FirstVisibleTab(), 0);
    EXPECT_LT(tabs.FirstVisibleTab(), 59) << "the last view still fills the strip";
}

TEST_F(ShownTabSetTest, ASelectedTabIsScrolledIntoView)
{
    fill(60);
    // Selecting a tab out of view scrolls it into view. Selecting tab 0 scrolls back to the start.
    tabs.SetTabIndex(50);
    EXPECT_FALSE(tabs.TabRect(50).isEmpty());
    tabs.SetTabIndex(0);
    EXPECT_EQ(tabs.FirstVisibleTab(), 0);
}

TEST_F(ShownTabSetTest, ArrowsGoWhenTheTabsFitAgain)
{
    fill(60);
    QTest::mouseClick(arrow("ScrollRight"), Qt::LeftButton);
    // Clear hides the arrows and resets the first visible tab to 0, so new tabs start in view.
    tabs.Clear();
    EXPECT_FALSE(arrow("ScrollRight")->isVisible());
    EXPECT_EQ(tabs.FirstVisibleTab(), 0);
    fill(2);
    EXPECT_FALSE(tabs.TabRect(0).isEmpty());
}

TEST_F(ShownTabSetTest, SelectedTabIsGreenOthersButtonFaceOnACheckerboard)
{
    if (QSysInfo::kernelType() == QLatin1String("winnt"))
        GTEST_SKIP() << "the Windows style's button face differs from Fusion's";
    fill(3);
    select(1);
    const QImage image = tabs.grab().toImage();
    const QColor face = tabs.palette().color(QPalette::Button);
    // Near the top left of a tab, inside its slanted edge and clear of the caption.
    const auto fillOf = [&](int index) {
        const QRect r = tabs.TabRect(index);
        // Samples a pixel 8 to the right of the tab's left edge and 3 below its top.
        return image.pixelColor(r.left() + 8, r.top() + 3);
    };
    EXPECT_EQ(fillOf(1), QColor(0, 128, 0));
    EXPECT_EQ(fillOf(0), face);
    EXPECT_EQ(fillOf(2), face);

    // Soft top edge: the top row of a tab is its fill, not a dark line.
    EXPECT_EQ(image.pixelColor(tabs.TabRect(0).center().x(), 0), face);
    EXPECT_EQ(image.pixelColor(tabs.TabRect(1).center().x(), 0), QColor(0, 128, 0));

    // The caption of the selected tab is drawn in white.
    bool white = false;
    const QRect selected = tabs.TabRect(1);
    // Scans the selected tab inside a 6-pixel margin for any white pixel.
    for (int y = selected.top(); y < selected.bottom(); ++y)
        for (int x = selected.left() + 6; x < selected.right() - 6; ++x)
            white = white || image.pixelColor(x, y) == QColor(Qt::white);
    EXPECT_TRUE(white);

    // Beside the tabs: button face and white pixels alternate.
    const int x = 300, y = 10;
    const QColor a = image.pixelColor(x, y), b = image.pixelColor(x + 1, y),
                 c = image.pixelColor(x, y + 1);
    EXPECT_TRUE((a == face && b == QColor(Qt::white)) || (a == QColor(Qt::white) && b == face));
    // Adjacent pixels alternate, and the pixel to the right equals the one below, as in a
    // checkerboard.
    EXPECT_EQ(b, c);
}

}  // namespace
