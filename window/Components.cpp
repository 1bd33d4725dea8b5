/*
 * Builds the pages' fonts and components. Each factory creates the widget under its parent, names
 * it through named, and sets its place and caption in one call. pixelFont leaves the font choice
 * to systemFont, and sansSerif11 takes its family from figuresFamily.
 */
#include "Components.h"

#include <QPalette>

#include "Fonts.h"

QFont pixelFont(const QString& family, int pixels, bool bold)
{
    return systemFont(family, pixels, bold);
}

QFont arial11()
{
    return pixelFont(QStringLiteral("Arial"), 11);
}

QFont sansSerif11()
{
    return pixelFont(figuresFamily(), 11);
}

void setTextColor(QWidget* widget, const QColor& color)
{
    // The palette is copied, changed and set back, so only the Text role changes and the widget's
    // other colours stay.
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Text, color);
    widget->setPalette(palette);
}

TLabeledEdit* valueEdit(QWidget* parent, const char* name, const QRect& place, const char* label)
{
    auto* edit = named(new TLabeledEdit(parent), name);
    edit->setGeometry(place);
    edit->SetLabelCaption(QString::fromLatin1(label));
    return edit;
}

QGroupBox* groupBox(QWidget* parent, const char* name, const QRect& place, const char* caption)
{
    auto* box = named(new QGroupBox(QString::fromLatin1(caption), parent), name);
    box->setGeometry(place);
    return box;
}

QLabel* plainLabel(QWidget* parent, const char* name, const QRect& place, const QString& caption)
{
    auto* label = named(new QLabel(parent), name);
    label->setTextFormat(Qt::PlainText);
    label->setText(caption);
    label->setGeometry(place);
    return label;
}

void writeValue(QLineEdit* edit, const QString& text)
{
    if (edit->text() != text)
        edit->setText(text);
}
