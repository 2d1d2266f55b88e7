/*
 * Builds the one program-wide data module that the dialog scenes share, and windows made under
 * another language. The module sits in a holder that the first call fills and a routine run by the
 * application's destructor empties. Both language helpers make the module first, switch the shared
 * option, build the window and put the former language back, one at once and the other when the
 * window is destroyed.
 */
#include "ssGlobal.h"

#include "unGlobal.h"
#include "unOptions.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <memory>

namespace {

struct TGlobalHolder {
    // Declared before the module and so destroyed after it: the folder is removed only once the
    // module is gone.
    QTemporaryDir folder;
    std::unique_ptr<TGlobal> global;
};

std::unique_ptr<TGlobalHolder>& Holder()
{
    static std::unique_ptr<TGlobalHolder> holder;
    return holder;
}

// Windows and menus of the module must go while the application still exists.
void FreeGlobal()
{
    Holder().reset();
}

} // namespace

TGlobal& ScreenshotGlobal()
{
    std::unique_ptr<TGlobalHolder>& holder = Holder();
    if (!holder) {
        holder = std::make_unique<TGlobalHolder>();
        // The recent-files file goes to the temporary folder too, not to the user's own.
        qputenv("XDG_CONFIG_HOME", QDir(holder->folder.path()).filePath(QStringLiteral("config")).toLocal8Bit());
        const QString settings = QDir(holder->folder.path()).filePath(QStringLiteral("screenshots.settings"));
        holder->global = std::make_unique<TGlobal>(QStringList{QStringLiteral("Options=") + settings},
                                                   holder->folder.path());
        // Registered in the first-use branch, so once for the module made there.
        qAddPostRoutine(FreeGlobal);
    }
    return *holder->global;
}

std::unique_ptr<QWidget> MakeInLanguage(const QString& code, const std::function<std::unique_ptr<QWidget>()>& make)
{
    ScreenshotGlobal();
    const QString before = Options().Language().Value();
    Options().Language().SetValue(code);
    std::unique_ptr<QWidget> widget = make();
    Options().Language().SetValue(before);
    return widget;
}

std::unique_ptr<QWidget> MakeShownInLanguage(const QString& code,
                                             const std::function<std::unique_ptr<QWidget>()>& make)
{
    ScreenshotGlobal();
    const QString before = Options().Language().Value();
    Options().Language().SetValue(code);
    std::unique_ptr<QWidget> widget = make();
    // The former language is captured by value, since this function has returned long before the
    // window is destroyed.
    QObject::connect(widget.get(), &QObject::destroyed, [before] { Options().Language().SetValue(before); });
    return widget;
}
