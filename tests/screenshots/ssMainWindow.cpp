// The about box, the options dialog's pages and the main window with a table.

#include "ssGlobal.h"
#include "ssRegistry.h"

#include "cuAboutForm.h"
#include "cuLocalization.h"
#include "unGlobal.h"
#include "unMainActions.h"
#include "unOptions.h"
#include "unOptionsFrm.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTreeWidgetItemIterator>
#include <QWidget>

#include <memory>

namespace {

std::unique_ptr<QWidget> MakeAboutBox()
{
    SetTitleMessageId(3000);
    auto form = std::make_unique<TAboutForm>();
    form->mm1()->setPlainText(QStringLiteral("Copyright notice of the maker\nContact: mail@maker.example\n"
                                             "Pictures and translations by their authors"));
    form->pbLogo()->setToolTip(QStringLiteral("https://maker.example/"));
    return form;
}

TScreenshot s_about(QStringLiteral("dialog-about"), {}, MakeAboutBox);

// The program's language for the life of a window, the one before coming back after it.
class TLanguageScope {
protected:
    explicit TLanguageScope(const QString& code) : m_before(Options().Language().Value())
    {
        ScreenshotGlobal();
        Options().Language().SetValue(code);
    }
    ~TLanguageScope() { Options().Language().SetValue(m_before); }

private:
    QString m_before;
};

// Qt's open dialog in German: Qt's texts follow the program's language.
class TGermanFileDialog : private TLanguageScope, public QFileDialog {
public:
    TGermanFileDialog() : TLanguageScope(QStringLiteral("DEU")), QFileDialog(nullptr)
    {
        setOption(QFileDialog::DontUseNativeDialog); // Qt's own, which the language changes
        setAcceptMode(QFileDialog::AcceptOpen);
        setFileMode(QFileDialog::ExistingFile);
        setNameFilters({QStringLiteral("CSV (*.csv)"), QStringLiteral("(*.*)")});
        for (const char* name : {"birds.csv", "trees.csv"}) {
            QFile file(m_folder.filePath(QString::fromLatin1(name)));
            if (file.open(QIODevice::WriteOnly)) file.write("Owl;Night\r\n");
        }
        setDirectory(m_folder.path());
    }

private:
    QTemporaryDir m_folder;
};

TScreenshot s_germanFileDialog(QStringLiteral("dialog-qtfile-german"), {640, 400},
                               [] { return std::make_unique<TGermanFileDialog>(); });

// The main window's commands, as the options dialog lists them; made on first use and freed
// with the application.
const QList<QAction*>& SampleActions()
{
    static QWidget* owner = nullptr;
    static TMainActions* actions = nullptr;
    if (!owner) {
        owner = new QWidget;
        actions = new TMainActions(owner, Global().iml1());
        qAddPostRoutine([] {
            delete owner;
            owner = nullptr;
        });
    }
    return actions->List();
}

// The options dialog on the page of that absolute index in its page tree.
std::unique_ptr<QWidget> MakeOptionsForm(int page)
{
    ScreenshotGlobal();
    SetTitleMessageId(3000);
    Options().Tools().Items().SetValue({"f_New", "f_Open", "f_Save", "", "r_Add", "r_Edit", "r_FindFast", "", "t_Print"});
    auto form = std::make_unique<TOptionsForm>(SampleActions());
    QTreeWidgetItemIterator it(form->tv1());
    for (int i = 0; i < page && *it; ++i) ++it;
    form->tv1()->setCurrentItem(*it);
    return form;
}

const char* const kOptionsPages[] = {"general", "lists", "colors", "headings", "search", "card",
                                     "export", "print", "toolbar", "backup", "other"};

struct TOptionsScreenshots {
    TOptionsScreenshots()
    {
        for (int page = 0; page < int(std::size(kOptionsPages)); ++page)
            m_entries.emplace_back(QStringLiteral("dialog-options-") + QLatin1String(kOptionsPages[page]), QSize(),
                                   [page] { return MakeOptionsForm(page); });
    }
    std::vector<TScreenshot> m_entries;
};

TOptionsScreenshots s_options;

// The page names of a longer language, whole.
TScreenshot s_optionsFrench(QStringLiteral("dialog-options-colors-french"), QSize(),
                            [] { return MakeInLanguage(QStringLiteral("FRA"), [] { return MakeOptionsForm(2); }); });
// Right to left: the number boxes show their numbers beside their buttons.
TScreenshot s_optionsColorsArabic(QStringLiteral("dialog-options-colors-arabic"), QSize(), [] {
    return MakeShownInLanguage(QStringLiteral("ARA"), [] { return MakeOptionsForm(2); });
});
TScreenshot s_optionsCardArabic(QStringLiteral("dialog-options-card-arabic"), QSize(), [] {
    return MakeShownInLanguage(QStringLiteral("ARA"), [] { return MakeOptionsForm(5); });
});

} // namespace
