#pragma once

#include "cuDelegate.h"

#include <QFlags>

class QObject;

// The event of components and controls that only tells who sent it.
using TNotifyEvent = TDelegate<QObject* /*sender*/>;

// The keys and mouse buttons held while an input event happened; ssDouble marks the second
// press of a double click.
enum TShiftFlag : unsigned {
    ssShift = 0x01,
    ssAlt = 0x02,
    ssCtrl = 0x04,
    ssLeft = 0x08,
    ssRight = 0x10,
    ssMiddle = 0x20,
    ssDouble = 0x40,
};
Q_DECLARE_FLAGS(TShiftState, TShiftFlag)
Q_DECLARE_OPERATORS_FOR_FLAGS(TShiftState)

// The keyboard part of a shift state.
constexpr TShiftState kKeyShiftMask = TShiftState(ssShift | ssAlt | ssCtrl);

enum TMouseButton { mbLeft, mbRight, mbMiddle };

// The result a modal dialog ends with (the code QDialog::exec returns); a button whose result
// is mrNone leaves its dialog open. QDialog::reject, as by Escape or the close box, ends it
// with 0, like mrNone.
enum TModalResult { mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort, mrRetry, mrIgnore, mrYes, mrNo };
