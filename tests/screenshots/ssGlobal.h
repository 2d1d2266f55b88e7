#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class TGlobal;

// The program's global data module for windows that need it (icons, help buttons, remembered
// state): made on first use over a settings file of its own in a temporary folder, and freed
// with the application.
TGlobal& ScreenshotGlobal();

// A window built in the language of that code, the program's language coming back afterwards.
std::unique_ptr<QWidget> MakeInLanguage(const QString& code, const std::function<std::unique_ptr<QWidget>()>& make);
// A window built and shown in the language of that code (laid out right to left when the
// language is written so); the program's language comes back when the window goes.
std::unique_ptr<QWidget> MakeShownInLanguage(const QString& code,
                                             const std::function<std::unique_ptr<QWidget>()>& make);
