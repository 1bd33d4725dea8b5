/*
 * A strip of slanted tabs hanging from its top edge, each with a caption, an optional owned object
 * and a cached pixel advance. Layout is lazy: each change calls invalidateLayout, which shows the
 * scroll arrows when the tabs overflow, and ensureLayout rebuilds the rectangles of the whole tabs
 * that fit from firstVisible_ on, which TabRect, tabAt and paintEvent read. Selection goes through
 * SetTabIndex, which asks OnChange, scrolls the tab into view and notifies accessibility; clicks
 * and the accessible press action report what it throws. A factory exposes the strip to assistive
 * tools as a page tab list with one child per tab.
 */
#include "TabSet.h"

#include <algorithm>

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetrics>
#include <QHash>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPolygon>
#include <QToolButton>

#include "ErrorReport.h"

namespace {

constexpr int CaptionPadding = 6;  // caption to the slanted edges
constexpr int Slant = 5;  // horizontal run of a tab's slanted edge
constexpr int ArrowWidth = 16;
const QColor selectedColor(0, 128, 0);
const QColor selectedText(255, 255, 255);

// A tab hangs from the strip's top edge: wide at the top, narrowing downwards.
QPolygon tabShape(const QRect& r)
{
    // QRect::right() is left + width − 1, hence the +1. For r = (0, 0, 50 × 20) the corners are
    // (0, 0), (50, 0), (45, 19) and (5, 19).
    return QPolygon({r.topLeft(), QPoint(r.right() + 1, r.top()),
                     QPoint(r.right() + 1 - Slant, r.bottom()),
                     QPoint(r.left() + Slant, r.bottom())});
}

// A 2×2 tile alternating the button face and white; the brush repeats it to dither the background
// behind the tabs.
QBrush checkerboard(const QPalette& palette)
{
    QImage pattern(2, 2, QImage::Format_RGB32);
    const QRgb face = palette.color(QPalette::Button).rgb();
    const QRgb white = qRgb(255, 255, 255);
    pattern.setPixel(0, 0, face);
    pattern.setPixel(1, 1, face);
    pattern.setPixel(1, 0, white);
    pattern.setPixel(0, 1, white);
    return QBrush(pattern);
}

// One tab as assistive tools see it: its caption, whether it is selected, and a press action
// that selects it the way a click does.
class AccessibleTab : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    AccessibleTab(TTabSet* strip, int index) : strip_(strip), index_(index) {}

    // Becomes false once the strip is destroyed (the QPointer turns null) or once deletions leave
    // the index past the end; every query checks it first.
    bool isValid() const override { return strip_ && index_ < strip_->Count(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return strip_ ? strip_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override
    {
        return QAccessible::queryAccessibleInterface(strip_.data());
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override
    {
        return isValid() && t == QAccessible::Name ? strip_->Caption(index_) : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect r = strip_->TabRect(index_);
        // A tab scrolled out of view has an empty rectangle; a visible one is given in global
        // coordinates.
        return r.isEmpty() ? QRect() : QRect(strip_->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::Role role() const override { return QAccessible::PageTab; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        s.selectable = true;
        s.selected = strip_->TabIndex() == index_;
        // A tab is offscreen when it lies outside the rectangles of the current layout.
        s.offscreen = strip_->TabRect(index_).isEmpty();
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override
    {
        if (name != pressAction() || !isValid())
            return;
        try {
            // OnChange may throw from within SetTabIndex; the exception is reported rather than
            // unwound into the accessibility framework.
            strip_->SetTabIndex(index_);
        } catch (...) {
            ReportException(std::current_exception());
        }
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    int index() const { return index_; }

private:
    QPointer<TTabSet> strip_;
    int index_;
};

// The strip as a page tab list whose children are its tabs, made only when asked for.
class AccessibleTabSet : public QAccessibleWidget {
public:
    explicit AccessibleTabSet(TTabSet* strip) : QAccessibleWidget(strip, QAccessible::PageTabList)
    {
    }
    ~AccessibleTabSet() override
    {
        // Each cached child was registered with QAccessible, which owns it, so each one is deleted
        // through its id.
        for (const QAccessible::Id id : std::as_const(children_))
            QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override { return strip()->Count(); }
    QAccessibleInterface* child(int index) const override
    {
        if (index < 0 || index >= strip()->Count())
            return nullptr;
        // One interface per index is created on first request and reused, so tools see a stable
        // id. After deletions, cached tabs past the new count report themselves invalid.
        if (const auto it = children_.constFind(index); it != children_.cend())
            return QAccessible::accessibleInterface(*it);
        auto* tab = new AccessibleTab(strip(), index);
        children_.insert(index, QAccessible::registerAccessibleInterface(tab));
        return tab;
    }
    int indexOfChild(const QAccessibleInterface* candidate) const override
    {
        const auto* tab = dynamic_cast<const AccessibleTab*>(candidate);
        // Only the interface cached for that index counts, so a tab of another strip with the same
        // index gives −1.
        return tab != nullptr && child(tab->index()) == candidate ? tab->index() : -1;
    }

private:
    TTabSet* strip() const { return static_cast<TTabSet*>(widget()); }

    mutable QHash<int, QAccessible::Id> children_;
};

QAccessibleInterface* accessibleTabSet(const QString& className, QObject* object)
{
    // Other objects get null, which leaves them to Qt's other factories.
    if (className == QLatin1String(TTabSet::staticMetaObject.className()) && object != nullptr &&
        object->isWidgetType())
        return new AccessibleTabSet(static_cast<TTabSet*>(object));
    return nullptr;
}

}  // namespace

TTabSet::TTabSet(QWidget* parent)
    : QWidget(parent), scrollLeft_(new QToolButton(this)), scrollRight_(new QToolButton(this))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFocusPolicy(Qt::NoFocus);
    for (auto* button : {scrollLeft_, scrollRight_}) {
        button->setAutoRepeat(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->hide();
    }
    scrollLeft_->setArrowType(Qt::LeftArrow);
    scrollRight_->setArrowType(Qt::RightArrow);
    scrollLeft_->setObjectName(QStringLiteral("ScrollLeft"));
    scrollRight_->setObjectName(QStringLiteral("ScrollRight"));
    // The static is initialised once, on the first construction, so the factory is installed only
    // once; the comma expression yields true to give it a value.
    static const bool accessible = (QAccessible::installFactory(accessibleTabSet), true);
    Q_UNUSED(accessible);
    scrollLeft_->setAccessibleName(QStringLiteral("Scroll left"));
    scrollRight_->setAccessibleName(QStringLiteral("Scroll right"));
    // The buttons auto-repeat, so holding one scrolls one tab per repeat.
    connect(scrollLeft_, &QToolButton::clicked, this, [this] { scrollBy(-1); });
    connect(scrollRight_, &QToolButton::clicked, this, [this] { scrollBy(1); });
}

TTabSet::~TTabSet()
{
    // Clear destroys the tabs' objects while the strip is still whole.
    Clear();
}

int TTabSet::Count() const
{
    return static_cast<int>(tabs_.size());
}

QString TTabSet::Caption(int index) const
{
    if (index < 0 || index >= Count())
        return {};
    return tabs_[static_cast<size_t>(index)].caption;
}

void* TTabSet::objectAt(int index, const std::type_info& type) const
{
    if (index < 0 || index >= Count())
        return nullptr;
    const Tab& tab = tabs_[static_cast<size_t>(index)];
    // An object is returned only when the stored type_info is exactly the one asked for; a base or
    // derived type gives nullptr.
    if (!tab.object || tab.type == nullptr || *tab.type != type)
        return nullptr;
    return tab.object.get();
}

void TTabSet::Append(const QString& caption)
{
    // A tab without an object holds a null pointer with a deleter that does nothing, and a null
    // type, so objectAt always gives nullptr for it.
    appendTab(caption, ObjectPtr(nullptr, [](void*) {}), nullptr);
}

void TTabSet::appendTab(const QString& caption, ObjectPtr object, const std::type_info* type)
{
    // The advance is measured once and added to a running total, so overflows() does not have to
    // measure the captions again.
    const int advance = advanceOf(caption);
    tabs_.push_back(Tab{caption, std::move(object), type, advance});
    totalAdvance_ += advance;
    invalidateLayout();
}

int TTabSet::TabIndex() const
{
    return tabIndex_;
}

void TTabSet::SetTabIndex(int index)
{
    // −1 means no selection; reselecting the current tab returns at once, without calling
    // OnChange.
    if (index == tabIndex_ || index < -1 || index >= Count())
        return;
    bool allow = true;
    if (OnChange) {
        // A copy: the handler may replace OnChange while it runs.
        const TTabChangeEvent handler = OnChange;
        // The handler can clear allow to refuse the change.
        handler(this, index, allow);
    }
    // The handler may have changed the tabs; select only what still exists.
    if (!allow || index >= Count())
        return;
    tabIndex_ = index;
    makeVisible(index);
    update();
    // Assistive tools hear of a selection only when one is made, not of a change to −1.
    if (QAccessible::isActive() && index >= 0) {
        QAccessibleEvent selected(this, QAccessible::Selection);
        selected.setChild(index);
        QAccessible::updateAccessibility(&selected);
    }
}

void TTabSet::Delete(int index)
{
    if (index < 0 || index >= Count())
        return;
    // The object is moved out before the erase and destroyed at the end.
    ObjectPtr released = std::move(tabs_[static_cast<size_t>(index)].object);
    totalAdvance_ -= tabs_[static_cast<size_t>(index)].advance;
    tabs_.erase(tabs_.begin() + index);
    // With three tabs and the third selected, Delete(2) leaves two tabs and selects index 1,
    // without calling OnChange; an emptied strip selects −1.
    if (tabIndex_ >= Count())
        tabIndex_ = Count() - 1;
    if (firstVisible_ >= Count())
        firstVisible_ = std::max(0, Count() - 1);
    invalidateLayout();
    // Released last, so that a destructor that looks at the strip sees it consistent.
    released.reset();
}

void TTabSet::SelectPrevious()
{
    if (Count() < 2)
        return;
    // Wraps round: from 0, or from no selection (−1), to the last tab.
    int target = tabIndex_ - 1;
    if (target < 0)
        target = Count() - 1;
    SetTabIndex(target);
}

void TTabSet::Clear()
{
    // The tabs are moved out so that their objects are destroyed only after the strip's state is
    // reset; clear() is still needed, because a moved-from vector is left in a valid but
    // unspecified state.
    std::vector<Tab> released = std::move(tabs_);
    tabs_.clear();
    tabIndex_ = -1;
    firstVisible_ = 0;
    totalAdvance_ = 0;
    invalidateLayout();
    for (Tab& tab : released)
        tab.object.reset();
}

int TTabSet::FirstVisibleTab() const
{
    return firstVisible_;
}

QRect TTabSet::TabRect(int index) const
{
    ensureLayout();
    const int offset = index - firstVisible_;
    // Tabs before firstVisible_, or past the whole tabs that fit, give an empty rectangle, as does
    // −1.
    if (index < 0 || offset < 0 || offset >= static_cast<int>(visibleRects_.size()))
        return {};
    return visibleRects_[static_cast<size_t>(offset)];
}

QSize TTabSet::sizeHint() const
{
    return QSize(200, minimumSizeHint().height());
}

QSize TTabSet::minimumSizeHint() const
{
    // Room for both arrows plus 20 px; the height is the font's line height plus 6.
    return QSize(2 * ArrowWidth + 20, fontMetrics().height() + 6);
}

int TTabSet::advanceOf(const QString& caption) const
{
    // A 40 px caption gives 40 + 12 + 5 = 57. A tab's rectangle is its advance plus Slant wide,
    // but the next tab starts after the advance alone, so neighbours overlap by Slant.
    return fontMetrics().horizontalAdvance(caption) + 2 * CaptionPadding + Slant;
}

int TTabSet::tabHeight() const
{
    return std::max(1, height() - 2);
}

bool TTabSet::overflows() const
{
    // The last tab sticks out Slant past its advance. Two 57 px tabs need 114 + 5 = 119 px, so
    // they overflow a 118 px strip.
    return totalAdvance_ + Slant > width();
}

int TTabSet::tabAreaWidth() const
{
    // When overflowing, the two arrows take 2 × 16 px at the right.
    return overflows() ? std::max(0, width() - 2 * ArrowWidth) : width();
}

void TTabSet::invalidateLayout()
{
    layoutValid_ = false;
    // Cheap to decide from the cached total; the arrows' place only changes on resize.
    const bool arrows = overflows();
    // The arrows are shown or hidden only when their state changes, not on every call.
    if (scrollLeft_->isVisibleTo(this) != arrows) {
        scrollLeft_->setVisible(arrows);
        scrollRight_->setVisible(arrows);
    }
    if (!arrows)
        firstVisible_ = 0;
    else
        ensureLayout();  // the arrows' enabled states; bounded by the tabs that fit, not by Count()
    update();
}

void TTabSet::ensureLayout() const
{
    if (layoutValid_)
        return;
    // Marked valid before the rectangles are rebuilt; this const method can do that only because
    // the layout members are mutable.
    layoutValid_ = true;
    visibleRects_.clear();
    const int area = tabAreaWidth();
    const int h = tabHeight();
    int x = 0;
    for (int i = firstVisible_; i < Count(); ++i) {
        // With an area of 100 and advances of 57 and 57, the first rectangle is 62 wide at x = 0;
        // the second would end at 57 + 62 = 119 > 100, so only one tab shows.
        const int w = tabs_[static_cast<size_t>(i)].advance + Slant;
        // Only whole tabs show, except a first tab wider than the whole area.
        if (x + w > area && i > firstVisible_)
            break;
        visibleRects_.emplace_back(x, 0, w, h);
        x += tabs_[static_cast<size_t>(i)].advance;
    }
    const int lastVisible = firstVisible_ + static_cast<int>(visibleRects_.size()) - 1;
    scrollLeft_->setEnabled(firstVisible_ > 0);
    // The right arrow stays enabled while there are tabs past the last one shown.
    scrollRight_->setEnabled(lastVisible < Count() - 1);
}

void TTabSet::scrollBy(int delta)
{
    // The new first tab is clamped between 0 and the last index.
    const int first = std::clamp(firstVisible_ + delta, 0, std::max(0, Count() - 1));
    if (delta > 0) {
        ensureLayout();
        const int lastVisible = firstVisible_ + static_cast<int>(visibleRects_.size()) - 1;
        // Scrolling right stops once the last tab is fully shown.
        if (lastVisible >= Count() - 1)
            return;
    }
    if (first == firstVisible_)
        return;
    firstVisible_ = first;
    invalidateLayout();
}

void TTabSet::makeVisible(int index)
{
    // Nothing scrolls when all the tabs fit, or when the index is −1.
    if (index < 0 || !overflows())
        return;
    if (index < firstVisible_) {
        firstVisible_ = index;
        invalidateLayout();
        return;
    }
    ensureLayout();
    if (index < firstVisible_ + static_cast<int>(visibleRects_.size()))
        return;
    // Scroll just far enough that the tab is the last whole one shown.
    const int area = tabAreaWidth();
    // Area 100, advances 30, 30, 30, index 2: the extent starts at 35, becomes 65 with tab 1 and
    // 95 with tab 0, so first = 0. long long keeps the sum from overflowing.
    int first = index;
    long long extent = tabs_[static_cast<size_t>(index)].advance + Slant;
    while (first > 0 && extent + tabs_[static_cast<size_t>(first - 1)].advance <= area) {
        --first;
        extent += tabs_[static_cast<size_t>(first)].advance;
    }
    firstVisible_ = first;
    invalidateLayout();
}

int TTabSet::tabAt(const QPoint& pos) const
{
    ensureLayout();
    // The selected tab lies on top of its neighbours.
    const QRect selected = TabRect(tabIndex_);
    // The selected tab is drawn on top, so a point where it overlaps a neighbour belongs to it.
    if (!selected.isEmpty() && tabShape(selected).containsPoint(pos, Qt::OddEvenFill))
        return tabIndex_;
    for (size_t i = 0; i < visibleRects_.size(); ++i) {
        // In increasing order, so in an overlap the earlier tab wins, as the painting shows it.
        if (tabShape(visibleRects_[i]).containsPoint(pos, Qt::OddEvenFill))
            return firstVisible_ + static_cast<int>(i);
    }
    return -1;
}

void TTabSet::mousePressEvent(QMouseEvent* event)
{
    // A right click selects the tab as a left click does, before any context menu opens on it.
    if (event->button() != Qt::LeftButton && event->button() != Qt::RightButton) {
        // Other buttons go to the base class; a press that misses every tab does nothing.
        QWidget::mousePressEvent(event);
        return;
    }
    const int index = tabAt(event->position().toPoint());
    if (index < 0)
        return;
    // What the change handler throws is reported here rather than unwound through Qt.
    try {
        // Exceptions from OnChange are reported here, and the press still counts as handled.
        SetTabIndex(index);
    } catch (...) {
        ReportException(std::current_exception());
    }
}

void TTabSet::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The arrows sit at the right edge, one pixel shorter than the strip.
    const int h = std::max(1, height() - 1);
    scrollLeft_->setGeometry(width() - 2 * ArrowWidth, 0, ArrowWidth, h);
    scrollRight_->setGeometry(width() - ArrowWidth, 0, ArrowWidth, h);
    invalidateLayout();
}

void TTabSet::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange) {
        // Advances depend on the font metrics, so they and the total are measured again.
        // updateGeometry runs because the size hints follow the font too.
        totalAdvance_ = 0;
        for (Tab& tab : tabs_) {
            tab.advance = advanceOf(tab.caption);
            totalAdvance_ += tab.advance;
        }
        updateGeometry();
        invalidateLayout();
    }
    QWidget::changeEvent(event);
}

void TTabSet::paintEvent(QPaintEvent*)
{
    ensureLayout();
    QPainter painter(this);
    const QPalette& pal = palette();
    // The checkerboard fills the whole strip first; then the clip keeps the tabs from drawing
    // under the arrows.
    painter.fillRect(rect(), checkerboard(pal));
    painter.setClipRect(0, 0, tabAreaWidth(), height());

    const auto drawTab = [&](int index, const QRect& r) {
        const bool selected = index == tabIndex_;
        const QPolygon shape = tabShape(r);
        painter.setPen(Qt::NoPen);
        painter.setBrush(selected ? selectedColor : pal.color(QPalette::Button));
        painter.drawPolygon(shape);
        // Edges on the sides and bottom only: the top stays soft against the page above.
        painter.setPen(pal.color(QPalette::Shadow));
        // The corners run top-left, top-right, bottom-right, bottom-left, so these lines are the
        // left side, the bottom and the right side.
        painter.drawLine(shape[0], shape[3]);
        painter.drawLine(shape[3], shape[2]);
        painter.drawLine(shape[2], shape[1]);
        painter.setPen(pal.color(QPalette::Light));
        // A light line one pixel inside the left edge.
        painter.drawLine(shape[0] + QPoint(1, 0), shape[3] + QPoint(1, -1));
        painter.setPen(selected ? selectedText : pal.color(QPalette::ButtonText));
        painter.drawText(r.adjusted(Slant, 0, -Slant, 0), Qt::AlignCenter | Qt::TextSingleLine,
                         tabs_[static_cast<size_t>(index)].caption);
    };
    // Earlier tabs lie over later ones, the selected one over all.
    for (int i = static_cast<int>(visibleRects_.size()) - 1; i >= 0; --i) {
        // From the last tab shown back to the first, so that each earlier tab covers the one after
        // it.
        const int index = firstVisible_ + i;
        if (index != tabIndex_)
            drawTab(index, visibleRects_[static_cast<size_t>(i)]);
    }
    // Empty when nothing is selected or the selected tab is scrolled out of view, in which case it
    // is not drawn.
    const QRect selected = TabRect(tabIndex_);
    if (!selected.isEmpty())
        drawTab(tabIndex_, selected);
}
