/*
 * Builds the About page's widgets at fixed places: the icon, the title, the version, and a caption
 * and a link each for the home page and the mail address. Texts can need more room than the
 * laid-out boxes, so some widgets are then sized to their text. The home-page caption grows
 * leftwards, keeping its right edge at 176 beside the link at x = 181. The links only ever widen.
 * FitToCaptions repeats these sizings once the texts have been set anew.
 */
#include "AboutPage.h"

#include <algorithm>

#include <QPalette>
#include <QPixmap>

#include "CommandLine.h"
#include "Components.h"
#include "MakerLinks.h"

namespace {

// Where the home-page caption ends, next to its link.
constexpr int Label5RightEdge = 176;
// These are the laid-out widths of the two links, and the least each keeps, because fitLinkToText
// never narrows.
constexpr int HomeLinkWidth = 161;
constexpr int MailLinkWidth = 119;

// Sizes the label to its text, its right edge staying at x = right.
void sizeToTextFromRight(QLabel* label, int right)
{
    label->adjustSize();
    // adjustSize keeps the left edge, so the move restores the right one. Example: Label5 at x =
    // 122, 54 wide, whose text needs 60 px, ends at x = 116 with its right edge still at 176.
    label->move(right - label->width(), label->y());
}

// A link shows its whole address: it keeps its laid-out width unless the address needs more.
void fitLinkToText(TRzURLLabel* link, int laidOutWidth)
{
    // A short address keeps width 161; a longer one gets its size hint's width, so no part of the
    // address is cut off.
    link->resize(std::max(laidOutWidth, link->sizeHint().width()), link->height());
}

TRzURLLabel* link(QWidget* parent, const char* name, const QRect& place, const QString& caption,
                  const QString& target)
{
    auto* label = named(new TRzURLLabel(parent), name);
    label->setGeometry(place);
    label->setText(caption);
    label->SetTarget(target);
    // The fit comes after setText because the size hint depends on the caption.
    fitLinkToText(label, place.width());
    return label;
}

}  // namespace

TAboutPage::TAboutPage(QWidget* parent) : TPage(parent, "tsAbout")
{
    Image1 = plainLabel(this, "Image1", QRect(216, 32, 32, 32), QString());
    Image1->setPixmap(QPixmap(QStringLiteral(":/brisvale/icon32.xpm")));
    // The label takes the pixmap's own size and keeps its left edge at 216.
    Image1->resize(Image1->pixmap().size());

    Label1 = plainLabel(this, "Label1", QRect(152, 74, 199, 16), QStringLiteral("Brisvale"));
    Label1->setFont(pixelFont(QStringLiteral("Arial"), 13, true));
    QPalette title = Label1->palette();
    // The title is drawn in the palette's ButtonText colour, used here as its WindowText.
    title.setColor(QPalette::WindowText, title.color(QPalette::ButtonText));
    Label1->setPalette(title);
    // At 13 px bold the name may not fit the laid-out 199 px, so the label is sized to it.
    Label1->adjustSize();

    Label2 = plainLabel(this, "Label2", QRect(207, 94, 44, 14),
                        QStringLiteral("(Ver %1)").arg(brisvale::cli::programVersion()));

    Label5 = plainLabel(this, "Label5", QRect(122, 114, 54, 14), QStringLiteral("HomePage:"));
    Label5->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    sizeToTextFromRight(Label5, Label5RightEdge);

    const QString home = QString::fromLatin1(HomePageAddress);
    RzURLLabel4 = link(this, "RzURLLabel4", QRect(181, 113, HomeLinkWidth, 13), home, home);

    // Label6 stays unsized: its box runs from 88 to 176, so right alignment puts its text against
    // the same edge as Label5.
    Label6 = plainLabel(this, "Label6", QRect(88, 138, 88, 13), QStringLiteral("EMail:"));
    Label6->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    const QString mail = QString::fromLatin1(MailAddress);
    // The caption shows the bare address, while the target puts MailScheme in front of it.
    RzURLLabel1 = link(this, "RzURLLabel1", QRect(180, 137, MailLinkWidth, 13), mail,
                       QString::fromLatin1(MailScheme) + mail);
}

// Only the title, the home-page caption and the home-page link are refitted. The version, the mail
// caption and the mail link keep their sizes.
void TAboutPage::FitToCaptions()
{
    Label1->adjustSize();
    sizeToTextFromRight(Label5, Label5RightEdge);
    fitLinkToText(RzURLLabel4, HomeLinkWidth);
}
