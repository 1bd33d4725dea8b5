/*
 * Tests TLabeledEdit, a line edit whose label lives in its parent: where the label sits and
 * follows the edit, its visibility, name and lifetime, and how the edit behaves as a read-only
 * value field. A second fixture draws the edit beside a plain QLineEdit styled by a reference
 * style sheet and requires identical pixels and size hints in each case.
 */
#include <gtest/gtest.h>

#include <functional>

#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTest>

#include "LabeledEdit.h"
#include "TestSupport.h"

namespace {

class LabeledEditTest : public testing::Test {
protected:
    void SetUp() override
    {
        parent.resize(300, 200);
        edit = new TLabeledEdit(&parent);
        edit->setGeometry(8, 32, 272, 20);
        edit->SetLabelCaption(QStringLiteral("Adapter description"));
    }

    void expectLabelAboveEdit()
    {
        const QLabel* label = edit->EditLabel();
        // QRect::bottom is the last row, so bottom + 1 is the first row below the label; with the
        // edit at y 32 the label must end at row 28, leaving rows 29 to 31 free.
        EXPECT_EQ(label->geometry().bottom() + 1, edit->y() - 3) << "3 px above the edit";
        EXPECT_EQ(label->x(), edit->x());
        EXPECT_EQ(label->size(), label->sizeHint()) << "sized to its text";
    }

    QWidget parent;
    TLabeledEdit* edit = nullptr;
};

TEST_F(LabeledEditTest, LabelSitsThreePixelsAboveLeftAlignedAndSizedToItsText)
{
    QLabel* label = edit->EditLabel();
    ASSERT_NE(label, nullptr);
    // The label is the edit's sibling, a child of the parent, not of the edit.
    EXPECT_EQ(label->parentWidget(), &parent);
    EXPECT_EQ(label->text(), QStringLiteral("Adapter description"));
    expectLabelAboveEdit();

    const int shortWidth = label->width();
    edit->SetLabelCaption(QStringLiteral("Adapter description, a longer one"));
    EXPECT_GT(label->width(), shortWidth);
    expectLabelAboveEdit();
}

TEST_F(LabeledEditTest, LabelFollowsTheEditWhenItMovesOrResizes)
{
    // After the move the label must end at row 86 and start at x 40.
    edit->move(40, 90);
    expectLabelAboveEdit();
    edit->setGeometry(12, 60, 100, 30);
    expectLabelAboveEdit();
}

TEST_F(LabeledEditTest, LabelTakesTheParentsFontNotTheEdits)
{
    QFont editFont(QStringLiteral("MS Sans Serif"));
    editFont.setPixelSize(11);
    edit->setFont(editFont);
    QFont parentFont(QStringLiteral("Arial"));
    parentFont.setPixelSize(20);
    parent.setFont(parentFont);

    // 20 is the parent's pixel size: as the parent's child the label follows its font, unaffected
    // by the edit's 11.
    EXPECT_EQ(edit->EditLabel()->font().pixelSize(), 20);
    expectLabelAboveEdit();
}

TEST_F(LabeledEditTest, LabelShowsAndHidesWithTheEdit)
{
    parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
    EXPECT_TRUE(edit->EditLabel()->isVisible());
    edit->hide();
    EXPECT_FALSE(edit->EditLabel()->isVisible());
    edit->show();
    EXPECT_TRUE(edit->EditLabel()->isVisible());
}

TEST_F(LabeledEditTest, LabelIsNamedAfterTheEditAndShowsPlainText)
{
    edit->setObjectName(QStringLiteral("ledMACAddress"));
    // The label's name is the edit's name with Label appended, and it follows a rename made after
    // the label exists.
    EXPECT_EQ(edit->EditLabel()->objectName(), QStringLiteral("ledMACAddressLabel"));
    EXPECT_EQ(parent.findChild<QLabel*>(QStringLiteral("ledMACAddressLabel")), edit->EditLabel());
    EXPECT_EQ(edit->EditLabel()->textFormat(), Qt::PlainText);
}

TEST_F(LabeledEditTest, LabelGoesWithTheEdit)
{
    const QPointer<QLabel> label = edit->EditLabel();
    // QPointer clears itself when its object is destroyed, so null here means deleting the edit
    // also destroyed its label, although the label belongs to the parent.
    delete edit;
    EXPECT_TRUE(label.isNull());
}

TEST_F(LabeledEditTest, ValueIsReadOnlyButSelectableAndCopyable)
{
    edit->setText(QStringLiteral("00-1A-2B-3C-4D-5E"));
    parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
    edit->setFocus();
    // Typing and Backspace reach the focused edit but must leave its text unchanged, while
    // selection and copying still work below.
    QTest::keyClicks(edit, QStringLiteral("xyz"));
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_EQ(edit->text(), QStringLiteral("00-1A-2B-3C-4D-5E"));

    edit->selectAll();
    EXPECT_EQ(edit->selectedText(), QStringLiteral("00-1A-2B-3C-4D-5E"));
    edit->copy();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("00-1A-2B-3C-4D-5E"));
}

TEST_F(LabeledEditTest, TextWiderThanTheEditShowsItsBeginning)
{
    edit->resize(60, 20);
    parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
    for (const QString& text : {QStringLiteral("02-0A-BC-3D-EF-01-22-33"),
                                QStringLiteral("Red Hat, Inc. Virtio 1.0 network device (eth0)")}) {
        edit->setText(text);
        // The line edit scrolls to keep its cursor in view: at 0, the text's start shows.
        EXPECT_EQ(edit->cursorPosition(), 0) << text.toStdString();
    }
}

TEST_F(LabeledEditTest, BackgroundIsCream)
{
    parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
    const QImage image = edit->grab().toImage();
    // 255, 251, 240 is the cream base, checked both as drawn and in the palette.
    EXPECT_EQ(image.pixelColor(image.width() / 2, image.height() / 2), QColor(255, 251, 240));
    EXPECT_EQ(edit->palette().color(QPalette::Base), QColor(255, 251, 240));
}

TEST_F(LabeledEditTest, TextColourAndFontSetByTheWindowShow)
{
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(11);
    edit->setFont(font);
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Text, QColor(255, 0, 0));
    edit->setPalette(palette);
    edit->setText(QStringLiteral("MMMMMMMM"));
    parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));

    const QImage image = edit->grab().toImage();
    int red = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            red += image.pixelColor(x, y) == QColor(255, 0, 0) ? 1 : 0;
    EXPECT_GT(red, 0);
    EXPECT_EQ(edit->font().pixelSize(), 11);
    // Four pixels in from the right edge, beyond the end of the eight letters, the cream base
    // still shows: the red palette changed only the text.
    EXPECT_EQ(image.pixelColor(image.width() - 4, image.height() / 2), QColor(255, 251, 240));
}

// Counts the paint events of the widgets it watches.
class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        // The base filter does not consume the event, so the widget still paints.
        return QObject::eventFilter(watched, event);
    }
};

// A new figure every second must not repaint what lies beneath the edit: the edit covers its
// whole place itself, so nothing behind it shows through.
TEST_F(LabeledEditTest, NewTextRepaintsTheEditAloneWhichCoversItsWholePlace)
{
    QPalette magenta = parent.palette();
    magenta.setColor(QPalette::Window, Qt::magenta);
    parent.setPalette(magenta);
    parent.setAutoFillBackground(true);
    edit->setText(QStringLiteral("1.00 KB"));
    parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));

    QImage drawn(edit->size(), QImage::Format_RGB32);
    // render with no flags draws no parent background, so any magenta left afterwards is a pixel
    // the edit does not cover.
    drawn.fill(Qt::magenta);
    edit->render(&drawn, QPoint(), QRegion(), QWidget::RenderFlags());
    int uncovered = 0;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x)
            uncovered += drawn.pixelColor(x, y) == QColor(Qt::magenta) ? 1 : 0;
    EXPECT_EQ(uncovered, 0) << "pixels of the edit that it leaves to its parent";

    PaintCounter parentPaints;
    PaintCounter editPaints;
    parent.installEventFilter(&parentPaints);
    edit->installEventFilter(&editPaints);
    // Filters go on only after the first show, so the paints of showing are not counted.
    edit->setText(QStringLiteral("2.00 KB"));
    ASSERT_TRUE(waitUntil([&] { return editPaints.paints > 0; }));
    // Runs any paint of the parent queued with the edit's before the count is read.
    QApplication::processEvents();
    EXPECT_EQ(parentPaints.paints, 0);
}

// The look of a value edit, written as a style sheet: the reference that the edit's own drawing
// is held to, pixel for pixel, in each state a value is shown in.
class ValueEditLookTest : public testing::Test {
protected:
    static constexpr char Look[] =
        "QLineEdit { background-color: rgb(255, 251, 240); border: 1px solid rgb(160, 160, 160);"
        " border-radius: 0px; padding: 0px 1px; }";

    void SetUp() override
    {
        parent.resize(400, 200);
        edit = new TLabeledEdit(&parent);
        reference = new QLineEdit(&parent);
        // Read-only like the value edit, so both draw the same read-only state.
        reference->setReadOnly(true);
        reference->setStyleSheet(QString::fromLatin1(Look));
        parent.show();
        // Waits for the window to be active, not only exposed, so both widgets draw with the
        // active palette group and the focused case can take focus.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&parent));
    }

    static QImage drawn(QWidget* widget, qreal pixelRatio)
    {
        // The image is scaled by the pixel ratio, and setDevicePixelRatio keeps rendering in
        // logical coordinates: a 120 x 20 edit at ratio 2 fills 240 x 40 pixels.
        QImage image(widget->size() * pixelRatio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(pixelRatio);
        // Magenta under the widget shows any pixel it leaves undrawn, in either image alike.
        image.fill(Qt::magenta);
        widget->render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
        return image;
    }

    static int differingPixels(const QImage& a, const QImage& b)
    {
        // -1 for images of different sizes, which the expected 0 rejects.
        if (a.size() != b.size())
            return -1;
        int differing = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x)
                differing += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
        return differing;
    }

    QWidget parent;
    TLabeledEdit* edit = nullptr;
    QLineEdit* reference = nullptr;
};

TEST_F(ValueEditLookTest, EditDrawsAsItsLookDescribesIt)
{
    QFont serif(QStringLiteral("MS Sans Serif"));
    serif.setPixelSize(13);
    QPalette red = parent.palette();
    red.setColor(QPalette::Text, QColor(255, 0, 0));

    struct Case {
        const char* name;
        QString text;
        QSize size;
        // Runs on each widget after the shared reset, to put it in the case's state.
        std::function<void(QLineEdit&)> prepare;
        qreal pixelRatio = 1;
    };
    const auto none = [](QLineEdit&) {};
    const Case cases[] = {
        {"a figure", QStringLiteral("12.34 KB"), {120, 20}, none},
        {"empty", QString(), {120, 20}, none},
        {"text wider than the edit",
         QStringLiteral("Red Hat, Inc. Virtio 1.0 network device"),
         {90, 20},
         none},
        {"a taller edit", QStringLiteral("00:1A:2B:3C:4D:5E"), {150, 41}, none},
        {"text selected",
         QStringLiteral("00:1A:2B:3C:4D:5E"),
         {150, 20},
         [](QLineEdit& e) { e.selectAll(); }},
        {"disabled",
         QStringLiteral("1000 Mbps"),
         {120, 20},
         [](QLineEdit& e) { e.setEnabled(false); }},
        {"own font and text colour",
         QStringLiteral("Connected"),
         {120, 20},
         [&](QLineEdit& e) {
             e.setFont(serif);
             e.setPalette(red);
         }},
        {"right-to-left text", QStringLiteral("\u05e9\u05dc\u05d5\u05dd 42"), {120, 20}, none},
        {"right-aligned",
         QStringLiteral("12.34 KB"),
         {120, 20},
         [](QLineEdit& e) { e.setAlignment(Qt::AlignRight | Qt::AlignVCenter); }},
        {"focused, its text selected",
         QStringLiteral("00:1A:2B:3C:4D:5E"),
         {150, 20},
         [](QLineEdit& e) {
             e.setFocus();
             e.selectAll();
         }},
        {"at twice the pixel density", QStringLiteral("12.34 KB"), {120, 20}, none, 2},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        QImage images[2];
        int i = 0;
        // Both widgets go through the same steps in the same order, edit first, so images[0] is
        // the edit's and images[1] the reference's.
        for (QLineEdit* e : {static_cast<QLineEdit*>(edit), reference}) {
            // The widgets are shared by every case, so what an earlier case set (enabled state,
            // font, palette, alignment, size) is reset first.
            e->setEnabled(true);
            e->setFont(QFont());
            QPalette palette;
            // The edit's own setting of its cream base stays with it, as the window keeps it.
            if (e == edit)
                palette.setColor(QPalette::Base, TLabeledEdit::CreamColor());
            // The reference gets a default palette, its base coming from the style sheet.
            e->setPalette(palette);
            e->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            e->resize(test.size);
            e->setText(test.text);
            // Cursor at 0 so that both show the start of text wider than the edit.
            e->setCursorPosition(0);
            test.prepare(*e);
            images[i++] = drawn(e, test.pixelRatio);
        }
        EXPECT_EQ(differingPixels(images[0], images[1]), 0);
    }
}

TEST_F(ValueEditLookTest, EditSizesAndMeasuresItsBorderAsItsLookDescribesIt)
{
    EXPECT_EQ(edit->sizeHint(), reference->sizeHint());
    EXPECT_EQ(edit->minimumSizeHint(), reference->minimumSizeHint());
    QStyleOptionFrame option;
    // The option is filled from the edit and passed to both styles, so only the styles' answers
    // can differ.
    option.initFrom(edit);
    EXPECT_EQ(edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit),
              reference->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, reference));
}

}  // namespace
