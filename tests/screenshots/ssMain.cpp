// Renders every registered window and gallery offscreen to NAME.png in the folder given as
// the first argument; further arguments keep only the entries whose names contain one of them.

#include "ssRegistry.h"

#include "baFormatSettings.h"
#include "baQtUserInterface.h"
#include "cuLocalization.h"
#include "cuSystemColors.h"
#include "baGuiUtils.h"
#include "unExportHtml.h"
#include "unExportOffice.h"
#include "unMsgSender.h"
#include "unOptions.h"

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QImage>
#include <QTest>

#include <cstdio>

namespace {

constexpr int kTitleMessage = 3000;

bool Wanted(const QString& name, const QStringList& filters)
{
    if (filters.isEmpty())
        return true;
    for (const QString& filter : filters)
        if (name.contains(filter))
            return true;
    return false;
}

bool Render(const TScreenshotEntry& entry, const QString& folder)
{
    std::unique_ptr<QWidget> widget = entry.make();
    if (!widget)
        return false;
    if (!entry.size.isEmpty())
        widget->resize(entry.size);
    widget->show();
    QApplication::processEvents();
    if (entry.afterShow) {
        entry.afterShow(*widget);
        QApplication::processEvents();
    }
    // Deferred layouts and timers of a few milliseconds settle before the picture is taken.
    QTest::qWait(20);
    const QImage image = widget->grab().toImage();
    const QString fileName = QDir(folder).filePath(entry.name + QStringLiteral(".png"));
    return image.save(fileName);
}

} // namespace

int main(int argc, char** argv)
{
    // A scaled run brings the offscreen platform its screen of as many device pixels.
    if (!qEnvironmentVariable("QT_QPA_PLATFORM").startsWith(QLatin1String("offscreen")))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // A run on a scaled screen (QT_SCALE_FACTOR) turns the scaling on itself.
    if (!qEnvironmentVariableIsSet("QT_ENABLE_HIGHDPI_SCALING")) qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FOLDER [NAME...]\n", argv[0]);
        return 2;
    }
    // The same look on every machine: DejaVu Sans, fixed US formats, US English texts.
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
    SetFormatSettings(TFormatSettings::UnitedStates());
    TQtUserInterface userInterface;
    SetUserInterface(&userInterface);
    SetSystemColorResolver(PaletteSystemColor);
    Localization().SetLanguage(1033);
    MsgSender();
    Options();
    InstallHtmlExportWriter();
    InstallOfficeExportWriters();
    SetTitleMessageId(kTitleMessage);

    // Absolute, because a scene that opens a table moves the current folder to the table's.
    const QString folder = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    QDir().mkpath(folder);
    QStringList filters;
    for (int i = 2; i < argc; ++i)
        filters << QString::fromLocal8Bit(argv[i]);

    int failures = 0;
    for (const TScreenshotEntry& entry : ScreenshotEntries()) {
        if (!Wanted(entry.name, filters))
            continue;
        const bool saved = Render(entry, folder);
        std::printf("%s %s\n", saved ? "wrote" : "FAILED", qPrintable(entry.name));
        failures += saved ? 0 : 1;
    }
    SetSystemColorResolver(nullptr);
    return failures == 0 ? 0 : 1;
}
