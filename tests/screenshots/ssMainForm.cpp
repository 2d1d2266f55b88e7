// The main window without a table and with a small one, the question before a modified table
// closes, and the password, new-table and column dialogs.

#include "ssGlobal.h"
#include "ssRegistry.h"

#include "cuLocalization.h"
#include "unColumnFrm.h"
#include "unColumns.h"
#include "unMainFrm.h"
#include "unNewFrm.h"
#include "unOptions.h"
#include "unSaveQuestionFrm.h"
#include "unSetPasswordFrm.h"
#include "unSources.h"
#include "unTable.h"
#include "unTableHost.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolBar>

namespace {

// The folder of the shown table, made before the window and removed after it. The window
// moves the current folder (to the working folder, to the table's), where the run's relative
// output folder is not: the holder puts it back.
class TTableFolder {
protected:
    TTableFolder() : m_current(QDir::currentPath())
    {
        ScreenshotGlobal();
        SetTableHost(&m_host); // the program's grid
        QFile file(m_folder.filePath(QStringLiteral("birds.csv")));
        if (file.open(QIODevice::WriteOnly))
            file.write("Owl;Night;Woods\r\nLark;Day;Fields\r\nWren;Day;Hedges\r\nKite;Day;Hills\r\n");
    }
    ~TTableFolder() { SetTableHost(nullptr); }
    QString TableFile() const { return m_folder.filePath(QStringLiteral("birds.csv")); }
    void RestoreCurrentFolder() const { QDir::setCurrent(m_current); }

private:
    QTemporaryDir m_folder;
    QString m_current;
    TProgramTableHost m_host;
};

class TMainFormShot : private TTableFolder, public TMainForm {
public:
    explicit TMainFormShot(bool withTable)
    {
        Options().Main().StartMode().SetValue(2); // no select-table dialog over the picture
        if (withTable) OpenTable(TableFile());
        RestoreCurrentFolder();
    }
};

TScreenshot s_mainEmpty(QStringLiteral("mainform-empty"), {640, 400},
                        [] { return std::make_unique<TMainFormShot>(false); });
TScreenshot s_mainTable(QStringLiteral("mainform-table"), {640, 400},
                        [] { return std::make_unique<TMainFormShot>(true); });

// The toolbar without captions (0) or with captions on the right of the pictures (1), as
// the options dialog's Apply rebuilds it; the window's end puts the option back.
class TCaptionsShot : public TMainFormShot {
public:
    explicit TCaptionsShot(int captions) : TMainFormShot(true), m_stored(Option().Value())
    {
        Option().SetValue(captions);
        Options().Changed();
    }
    ~TCaptionsShot() override
    {
        Option().SetValue(m_stored);
        Options().Changed();
    }

private:
    static TEnumProperty& Option() { return Options().Tools().Captions(); }
    int m_stored;
};

TScreenshot s_mainNoCaptions(QStringLiteral("mainform-nocaptions"), {640, 200},
                             [] { return std::make_unique<TCaptionsShot>(0); });
TScreenshot s_mainCaptionsRight(QStringLiteral("mainform-captionsright"), {640, 200},
                                [] { return std::make_unique<TCaptionsShot>(1); });
// After a right click on the toolbar: no menu of Qt's came up to hide it, so the toolbar and
// View › Tool Bar still agree.
void RightClickToolBar(QWidget& widget)
{
    auto* toolBar = widget.findChild<QToolBar*>(QStringLiteral("tbr1"));
    const QPoint at(toolBar->width() - 20, toolBar->height() / 2);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, toolBar->mapToGlobal(at));
    QApplication::sendEvent(toolBar, &event);
}

TScreenshot s_mainToolBarRightClick(QStringLiteral("mainform-toolbar-rightclicked"), {640, 200},
                                    [] { return std::make_unique<TMainFormShot>(true); }, RightClickToolBar);
TScreenshot s_saveQuestion(QStringLiteral("savequestion"), {}, [] {
    ScreenshotGlobal();
    return std::make_unique<TSaveQuestionForm>(LoadMessageFmt(2073, {QStringLiteral("birds")}));
});
TScreenshot s_saveQuestionLong(QStringLiteral("savequestion-longname"), {}, [] {
    ScreenshotGlobal();
    return std::make_unique<TSaveQuestionForm>(
        LoadMessageFmt(2073, {QStringLiteral("Addresses of the members of the regional bird watching society 2026")}));
});

TScreenshot s_setPassword(QStringLiteral("setpassword-new"), {}, [] {
    ScreenshotGlobal();
    return std::make_unique<TSetPasswordForm>();
});
TScreenshot s_changePassword(QStringLiteral("setpassword-change"), {}, [] {
    ScreenshotGlobal();
    auto form = std::make_unique<TSetPasswordForm>();
    form->SetPassword(QStringLiteral("secret"));
    return form;
});
TScreenshot s_newTable(QStringLiteral("newtable"), {}, [] {
    ScreenshotGlobal();
    return std::make_unique<TNewForm>([] { return true; });
});

// The global data module comes before the dialog that uses it.
struct TGlobalFirst {
    TGlobalFirst() { ScreenshotGlobal(); }
};

// The dialog owns the table of its column.
class TColumnShot : private TGlobalFirst, private TTable, public TColumnForm {
public:
    explicit TColumnShot(bool isVirtual)
    {
        TTable& table = *this;
        table.InitNew();
        TColumn* sum = table.Sources().Columns().AddNew(true);
        sum->SetCaption(QStringLiteral("Sum"));
        sum->Properties().Formula()->SetValue(QStringLiteral("#1+#2"));
        Setup(table, *table.Sources().Columns()[isVirtual ? 3 : 0], false);
    }
};

TScreenshot s_columnReal(QStringLiteral("column-real"), {}, [] { return std::make_unique<TColumnShot>(false); });
TScreenshot s_columnVirtual(QStringLiteral("column-virtual"), {}, [] { return std::make_unique<TColumnShot>(true); });
void ShowOtherTab(QWidget& form)
{
    form.findChild<QTabWidget*>(QStringLiteral("pc1"))->setCurrentIndex(1);
}

TScreenshot s_columnOther(QStringLiteral("column-other"), {}, [] { return std::make_unique<TColumnShot>(false); },
                          ShowOtherTab);
TScreenshot s_columnVirtualOther(QStringLiteral("column-virtual-other"), {},
                                 [] { return std::make_unique<TColumnShot>(true); }, ShowOtherTab);

} // namespace
