#pragma once
// What the window's pages build their components from: the window's fonts and colours, and
// components made with their name, place and caption in one call.

#include <QColor>
#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRect>
#include <QString>
#include <QWidget>

#include "LabeledEdit.h"

// The value edits' background and the colours of their figures.
inline const QColor Cream(255, 251, 240);
inline const QColor Green(0, 128, 0);
inline const QColor Red(255, 0, 0);
inline const QColor Blue(0, 0, 255);

// A font of the family, followed on Windows by the CJK families of the captions' Chinese
// (systemFont).
QFont pixelFont(const QString& family, int pixels, bool bold = false);
// The window's own font, and the one of the tab strip and of most value edits (figuresFamily).
QFont arial11();
QFont sansSerif11();

void setTextColor(QWidget* widget, const QColor& color);

// Each component's objectName is its component name.
template <typename W>
W* named(W* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

TLabeledEdit* valueEdit(QWidget* parent, const char* name, const QRect& place, const char* label);
QGroupBox* groupBox(QWidget* parent, const char* name, const QRect& place, const char* caption);
// A label that shows its caption as plain text, never as markup.
QLabel* plainLabel(QWidget* parent, const char* name, const QRect& place, const QString& caption);

// A value equal to the one on show is no change and is not written again: a line edit given its
// own text anew would move its cursor to the end, scrolling a long value's start out of view and
// dropping what the user has selected to copy.
void writeValue(QLineEdit* edit, const QString& text);
