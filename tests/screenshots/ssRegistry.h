#pragma once

#include <QSize>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

// The headless screenshot run: every window or control gallery registers here, in each of
// its interesting states, and `make screenshots` renders them offscreen to
// build/screenshots/NAME.png for a person to look at. It compares no pixels.
//
// A registration is a static object in a file of this folder:
//
//   static TScreenshot s_card("card-edit", {640, 480}, [] { return MakeCardForEditing(); });
//
// The factory builds the widget; the run sizes it (an empty size keeps the widget's own),
// shows it, lets the events settle, calls the optional step (to hover, press or scroll into
// the state to show), lets the events settle again and grabs it.
struct TScreenshotEntry {
    QString name;
    QSize size;
    std::function<std::unique_ptr<QWidget>()> make;
    std::function<void(QWidget&)> afterShow;
};

class TScreenshot {
public:
    TScreenshot(const QString& name, QSize size, std::function<std::unique_ptr<QWidget>()> make,
        std::function<void(QWidget&)> afterShow = {});
};

// Every registration, in the order the run met them.
std::vector<TScreenshotEntry>& ScreenshotEntries();
