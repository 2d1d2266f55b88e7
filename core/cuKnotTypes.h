#pragma once

#include "cuColors.h"

#include <QFlags>
#include <QRect>
#include <QString>

// A font as the settings store it. The visual code turns it into a QFont and back.
struct TFontSpec {
    enum StyleFlag : quint8 { fsBold = 0x01, fsItalic = 0x02, fsUnderline = 0x04, fsStrikeOut = 0x08 };
    Q_DECLARE_FLAGS(Styles, StyleFlag)

    // The character set a stored font names when it names none (or an unknown one).
    static constexpr quint8 kDefaultCharset = 1;

    QString Name;
    int Size = 0; // points
    TColor Color = 0;
    Styles Style;
    quint8 Charset = kDefaultCharset;

    bool operator==(const TFontSpec&) const = default;
};
Q_DECLARE_OPERATORS_FOR_FLAGS(TFontSpec::Styles)

// What the settings remember of a window's placement. The visual code fills it from the
// window, lets the element tree read or write it, and applies what was read.
struct TFormPlacement {
    enum BorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };

    BorderStyle Border = bsSizeable;
    bool MaximizeButton = true;
    bool Maximized = false;
    // Set by reading a stored position: the window goes where its bounds say instead of
    // being placed by the system.
    bool DesignedPosition = false;
    QRect Bounds; // left, top, width and height of the window in its normal state

    // Whether the window can be maximized, so that its state is remembered.
    bool CanMaximize() const { return Border == bsSizeable && MaximizeButton; }
    // Whether the window's size is remembered besides its position.
    bool StoresSize() const { return Border == bsNone || Border == bsSizeable || Border == bsSizeToolWin; }
};
