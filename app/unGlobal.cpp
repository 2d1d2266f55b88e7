#include "unGlobal.h"

#include "baAppCmpns.h"
#include "baComEdit.h"
#include "baExceptionGuard.h"
#include "baGuiUtils.h"
#include "baQtTranslations.h"
#include "baSafeFile.h"
#include "cuLocalization.h"
#include "cuUtils.h"
#include "unCompanionFile.h"
#include "unForms.h"
#include "unMacros.h"
#include "unOptions.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QIcon>
#include <QLayout>
#include <QMenu>
#include <QPixmap>
#include <QToolBar>

#include <utility>

namespace {

constexpr LANGID kDefaultLanguage = 1033; // US English
constexpr int kTitleMessage = 3000;
constexpr int kOnlineHelpMessage = 2061;
constexpr int kHelpPicture = 1;
constexpr int kFileKeptMessage = 3362;
constexpr int kFileLeftMessage = 3363;
const QSize kImageSize(16, 16);
const QSize kHelpButtonSize(23, 22);
const QString kImagesResource = QStringLiteral(":/images/QuilleryImages.png");
const QString kPlusMinusResource = QStringLiteral(":/images/QuilleryPlusMinus.png");

TGlobal* g_global = nullptr;

TItfNotifyEvent LanguageListener(TGlobal* global)
{
    return TItfNotifyEvent::Make<&TGlobal::LanguageChanged>(global);
}

// Puts the toolbar where the placeholder was: into its place in a layout, else on its
// position, sized to its one button.
void TakePlaceOf(QToolBar* toolBar, QWidget* placeholder)
{
    QWidget* parent = placeholder->parentWidget();
    QLayout* layout = parent ? parent->layout() : nullptr;
    if (layout) {
        if (QLayoutItem* replaced = layout->replaceWidget(placeholder, toolBar)) {
            delete replaced;
            return;
        }
    }
    toolBar->move(placeholder->pos());
    toolBar->adjustSize();
}

} // namespace

TGlobal::TGlobal(const QStringList& arguments, const QString& startFolder)
    : m_pmMacros(std::make_unique<QMenu>()), m_recentFilesFile(new TSessionFile(this)),
      m_qtTranslations(std::make_unique<TQtTranslations>())
{
    Q_ASSERT(!g_global);
    Localization().SetDefaultLanguage(kDefaultLanguage);
    Localization().SetLanguage(kDefaultLanguage);
    LoadImageLists();
    m_commandLine = std::make_unique<TCommandLine>(arguments, startFolder);
    QCoreApplication::setApplicationName(ApplicationTitle());
    LoadSettings();
    m_pictures = std::make_unique<TPicturesStorage>(m_iml2);
    Options().Language().AddNotifyEvent(LanguageListener(this));
    LanguageChanged(nullptr, 1, 0, 0);
    g_global = this; // only once everything is made
}

TGlobal::~TGlobal()
{
    Options().Language().RemoveNotifyEvent(LanguageListener(this));
    if (m_writeRecentFiles) m_recentFilesFile->Save();
    if (m_writeSettings) SaveSettings();
    m_settings.reset();
    m_pictures.reset();
    m_commandLine.reset();
    g_global = nullptr;
}

void TGlobal::LoadImageLists()
{
    AddImageStrip(LoadResourceImage(kImagesResource), kImageSize, m_iml1);
    AddImageStrip(LoadResourceImage(kPlusMinusResource), kImageSize, m_iml2);
}

// A missing file leaves the defaults. What a killed run left while writing the two files goes
// first.
void TGlobal::LoadSettings()
{
    RemoveStaleTemporaries(m_commandLine->SettingsFileName());
    RemoveStaleTemporaries(m_commandLine->RecentFilesFileName());
    m_settings = MakeNode<TKnot>();
    m_writeSettings = LoadKeptTree(m_commandLine->SettingsFileName(), *m_settings);
    m_recentFilesFile->SetFileName(m_commandLine->RecentFilesFileName());
    m_writeRecentFiles = LoadKeptTree(m_commandLine->RecentFilesFileName(), *m_recentFilesFile->Knot());
    m_settings->SetName(QStringLiteral("Quillery"));
    m_settings->SetInheritedOptions(m_settings->InheritedOptions() | koUniqueParams);
}

// A file that is there but cannot be read whole would be replaced at exit by what this run
// holds, and everything it held lost: it is kept beside itself first (as a table's damaged
// ".gg" is), what could be read of it is used, and the user is told. False when the file can
// be neither read nor kept: it is left as it is and not written at exit. A name that is no
// file (a device, a pipe) gives the defaults; the save at exit leaves it alone.
bool TGlobal::LoadKeptTree(const QString& fileName, TKnot& root)
{
    const QString shown = QDir::toNativeSeparators(fileName);
    try {
        if (LoadTreeFile(fileName, root) != TCompanionState::Damaged) return true;
        const QString kept = KeepDamagedFile(fileName);
        m_startNotices.push_back({kFileKeptMessage, {shown, QDir::toNativeSeparators(kept)}});
        return true;
    } catch (const Exception& e) {
        root.Clear();
        m_startNotices.push_back({kFileLeftMessage, {shown, e.Message()}});
        return false;
    }
}

QStringList TGlobal::TakeStartNotices()
{
    QStringList texts;
    for (const TStartNotice& notice : std::exchange(m_startNotices, {}))
        texts.append(LoadMessageFmt(notice.Message, notice.Arguments));
    return texts;
}

// The safe save keeps the old file whole when writing fails (a read-only folder, a full
// disk); the settings of this run are then lost without a message.
void TGlobal::SaveSettings()
{
    try {
        m_settings->SaveToFile(m_commandLine->SettingsFileName());
    } catch (const std::exception&) {
    }
}

QString TGlobal::ApplicationTitle() const
{
    const QString& title = m_commandLine->Title();
    return title.isEmpty() ? LoadMessage(kTitleMessage) : title;
}

void TGlobal::SetFormIcon(QWidget* form, int imageIndex) const
{
    const TFormBorderStyle style = FormBorderStyle(form);
    if (style != TFormPlacement::bsSingle && style != TFormPlacement::bsSizeable) return;
    if (imageIndex < 0 || imageIndex >= m_iml1.size()) return;
    form->setWindowIcon(ImageListIcon(m_iml1, imageIndex));
}

QToolBar* TGlobal::CreateHelpButton(QWidget* placeholder, const QString& topic)
{
    QWidget* owner = placeholder->window();
    const bool showHelp = m_commandLine->ShowHelp();
    auto* action = new QAction(ImageListIcon(m_iml1, kHelpPicture), LoadMessage(kOnlineHelpMessage), owner);
    action->setShortcut(QKeySequence(Qt::Key_F1));
    action->setData(topic); // the help keyword
    action->setVisible(showHelp);
    action->setEnabled(showHelp);
    connect(action, &QAction::triggered, action, Guarded([topic] { OpenHelpPage(topic); }));

    auto* toolBar = new QToolBar(placeholder->parentWidget());
    toolBar->setMovable(false);
    toolBar->setFloatable(false);
    toolBar->setIconSize(kImageSize);
    toolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    toolBar->setContentsMargins(1, 1, 1, 1);
    toolBar->addAction(action);
    // One flat button of 23 x 22 inside the border: the style's own toolbar margins would make
    // the toolbar taller than the 25-pixel place it takes, and the row of buttons beside it too.
    toolBar->layout()->setContentsMargins(0, 0, 0, 0);
    toolBar->widgetForAction(action)->setFixedSize(kHelpButtonSize);
    TakePlaceOf(toolBar, placeholder);
    toolBar->setVisible(!placeholder->isHidden());
    delete placeholder;
    return toolBar;
}

void TGlobal::AttachMacrosMenu(TComEdit* edit)
{
    edit->SetOnButtonClick(TNotifyEvent::Make<&TGlobal::PopupMacros>(this));
    if (m_pmMacros->isEmpty()) CreateMacroItems();
}

void TGlobal::CreateMacroItems()
{
    for (const QString& name : DateTimeMacroNames()) {
        const QString caption = QLatin1Char('$') + name + QLatin1Char('$');
        QAction* item = m_pmMacros->addAction(caption);
        connect(item, &QAction::triggered, this, Guarded([this, caption] { InsertMacro(caption); }));
    }
}

// Opens at the edit's right end, just above it.
void TGlobal::PopupMacros(QObject* sender)
{
    auto* edit = dynamic_cast<TComEdit*>(sender);
    if (!edit) return;
    m_macrosEdit = edit;
    m_pmMacros->popup(edit->mapToGlobal(QPoint(edit->width() - 4, -2)));
}

void TGlobal::InsertMacro(const QString& macro)
{
    if (m_macrosEdit) m_macrosEdit->insert(macro);
}

void TGlobal::LanguageChanged(TItfObject* sender, NativeInt code, NativeInt param1, NativeInt param2)
{
    if (code != 1) return;
    LANGID language = 0;
    if (!LanguageExtToLocale(Options().Language().Value(), language)) language = Localization().DefaultLanguage();
    Localization().SetLanguage(language);
    m_qtTranslations->SetLocale(LangIdToLocale(language));
}

TGlobal& Global()
{
    Q_ASSERT(g_global);
    return *g_global;
}

bool GlobalExists()
{
    return g_global != nullptr;
}

QIcon ImageListIcon(const QList<QImage>& images, int index)
{
    if (index < 0 || index >= images.size()) return QIcon();
    return QIcon(QPixmap::fromImage(images.at(index)));
}

QString HelpPageAddress(const QString& topic)
{
    const QString folder = IncludeTrailingPathDelimiter(QStringLiteral(QUILLERY_HELP_URL));
    return topic.isEmpty() ? folder : folder + topic + QStringLiteral(".html");
}

void OpenHelpPage(const QString& topic)
{
    OpenURL(HelpPageAddress(topic));
}

TKnot* GetFormSessionKnot(const QWidget* form)
{
    return GetFormSessionKnot(form->objectName());
}

TKnot* GetFormSessionKnot(const QString& formName)
{
    Q_ASSERT(!formName.isEmpty());
    return Global().Settings()->GetKnot(QStringLiteral("Session"))->GetKnot(formName);
}

QAction* FindActionByName(const QList<QAction*>& actions, const QString& name)
{
    if (name.isEmpty()) return nullptr;
    for (QAction* action : actions)
        if (action->objectName() == name) return action;
    return nullptr;
}
