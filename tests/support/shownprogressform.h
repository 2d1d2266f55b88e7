#pragma once

#include "baProgressForm.h"

#include <QApplication>

// The progress window on the screen, if any.
inline TProgressForm* ShownProgressForm()
{
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* form = qobject_cast<TProgressForm*>(window); form && form->isVisible()) return form;
    return nullptr;
}
