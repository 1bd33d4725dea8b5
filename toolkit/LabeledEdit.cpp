#include "LabeledEdit.h"

#include <functional>

#include <QCoreApplication>
#include <QEvent>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleOption>

namespace {

constexpr int LabelGap = 3;

// The look of a value edit: a cream field inside a flat grey border of 1 px, its text area 1 px
// in from the border on the left and right. The edits are drawn by this style of their own
// rather than through a style sheet, because one of them gets a new figure every second and
// the style sheet's rules, looked up and drawn again for every paint, cost far more than the
// border and the fill themselves.
class ValueEditStyle : public QProxyStyle {
public:
    static constexpr int Border = 1;
    static constexpr int Padding = 1;  // left and right, between the border and the text area

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override
    {
        switch (element) {
        case PE_PanelLineEdit:
            painter->fillRect(option->rect, TLabeledEdit::CreamColor());
            drawBorder(option->rect, painter);
            return;
        case PE_FrameLineEdit:
            drawBorder(option->rect, painter);
            return;
        default:
            QProxyStyle::drawPrimitive(element, option, painter, widget);
        }
    }

    QRect subElementRect(SubElement element, const QStyleOption* option,
                         const QWidget* widget) const override
    {
        if (element != SE_LineEditContents)
            return QProxyStyle::subElementRect(element, option, widget);
        return option->rect.adjusted(Border + Padding, Border, -(Border + Padding), -Border);
    }

    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override
    {
        if (type != CT_LineEdit)
            return QProxyStyle::sizeFromContents(type, option, size, widget);
        return size + QSize(2 * (Border + Padding), 2 * Border);
    }

    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override
    {
        if (metric == PM_DefaultFrameWidth)
            return Border;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }

    // One style for all the edits of the application, going with it.
    static QStyle* instance()
    {
        static QPointer<ValueEditStyle> style;
        if (!style) {
            style = new ValueEditStyle;
            style->setParent(QCoreApplication::instance());
        }
        return style;
    }

private:
    static void drawBorder(const QRect& rect, QPainter* painter)
    {
        const QColor grey(160, 160, 160);
        const int w = rect.width();
        const int h = rect.height();
        painter->fillRect(QRect(rect.left(), rect.top(), w, Border), grey);
        painter->fillRect(QRect(rect.left(), rect.bottom() - Border + 1, w, Border), grey);
        painter->fillRect(QRect(rect.left(), rect.top(), Border, h), grey);
        painter->fillRect(QRect(rect.right() - Border + 1, rect.top(), Border, h), grey);
    }
};

// A label that tells its edit when its size hint has changed with its font.
class CaptionLabel : public QLabel {
public:
    CaptionLabel(QWidget* parent, std::function<void()> onFontChange)
        : QLabel(parent), onFontChange_(std::move(onFontChange))
    {
    }

protected:
    void changeEvent(QEvent* event) override
    {
        QLabel::changeEvent(event);
        if (event->type() == QEvent::FontChange && onFontChange_)
            onFontChange_();
    }

private:
    std::function<void()> onFontChange_;
};

}  // namespace

TLabeledEdit::TLabeledEdit(QWidget* parent)
    : QLineEdit(parent), label_(new CaptionLabel(parent, [this] { placeLabel(); }))
{
    setReadOnly(true);
    QPalette p = palette();
    p.setColor(QPalette::Base, CreamColor());
    setPalette(p);
    setStyle(ValueEditStyle::instance());

    // A value reads from its start, as a form's edit shows it; a line edit would otherwise keep
    // its cursor at the end of a new text and scroll a long one's beginning out of view.
    connect(this, &QLineEdit::textChanged, this, [this] { setCursorPosition(0); });

    label_->setTextFormat(Qt::PlainText);
    connect(this, &QObject::objectNameChanged, label_,
            [label = label_.data()](const QString& name) {
                label->setObjectName(name + QStringLiteral("Label"));
            });
    placeLabel();
}

TLabeledEdit::~TLabeledEdit()
{
    delete label_.data();
}

QLabel* TLabeledEdit::EditLabel() const
{
    // A hidden edit gets no move events until it is shown; place the label now for whoever asks.
    placeLabel();
    return label_.data();
}

void TLabeledEdit::SetLabelCaption(const QString& text)
{
    if (!label_)
        return;
    label_->setText(text);
    placeLabel();
}

QColor TLabeledEdit::CreamColor()
{
    return QColor(255, 251, 240);
}

bool TLabeledEdit::event(QEvent* event)
{
    const bool result = QLineEdit::event(event);
    // The edit's style paints every pixel of it, so nothing behind it needs painting when its
    // text changes; without this every new figure repaints the group boxes and the page beneath
    // it. Set again after each polish, which clears it when a style sheet takes part.
    if (event->type() == QEvent::Polish || event->type() == QEvent::StyleChange)
        setAttribute(Qt::WA_OpaquePaintEvent);
    if (label_) {
        switch (event->type()) {
        case QEvent::ShowToParent:
        case QEvent::HideToParent:
            label_->setVisible(!isHidden());
            break;
        case QEvent::ParentChange:
            label_->setParent(parentWidget());
            label_->setVisible(!isHidden());
            placeLabel();
            break;
        default:
            break;
        }
    }
    return result;
}

void TLabeledEdit::moveEvent(QMoveEvent* event)
{
    QLineEdit::moveEvent(event);
    placeLabel();
}

void TLabeledEdit::resizeEvent(QResizeEvent* event)
{
    QLineEdit::resizeEvent(event);
    placeLabel();
}

void TLabeledEdit::placeLabel() const
{
    if (!label_)
        return;
    label_->adjustSize();
    label_->move(x(), y() - LabelGap - label_->height());
}
