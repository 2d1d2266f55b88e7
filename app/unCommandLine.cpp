/*
 * Works out where the settings and recent-files files lie and turns the program's arguments into
 * flags and names. The constructor takes the default file names first and then parses the
 * arguments in order, so an Options argument replaces the default and a later argument overrides
 * an earlier one. Each argument is tried as a table file name, then as a switch, then as
 * Name=value, and is reported when none fits. The defaults depend on the edition and on the
 * running application, so both must be set up before a TCommandLine is made.
 */
#include "unCommandLine.h"

#include "cuEdition.h"
#include "cuUtils.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

namespace {

const QString kSettingsExt = QStringLiteral(".settings");
const QString kRecentFilesExt = QStringLiteral(".recentfiles");

// The file name with its extension (if any) replaced by ext, which starts with its dot.
QString ChangeFileExt(const QString& fileName, const QString& ext)
{
    const QString oldExt = ExtractFileExtNoDot(fileName);
    // The extra 1 is the dot, which oldExt lacks. For "/opt/app.bin" the stem is 12 - 3 - 1 = 8
    // characters, "/opt/app"; a name without an extension is kept whole.
    const qsizetype stem = oldExt.isEmpty() ? fileName.size() : fileName.size() - oldExt.size() - 1;
    return fileName.left(stem) + ext;
}

// folder + product + ext when the folder exists or can be made, else beside the program.
QString FileInFolder(const QString& folder, const QString& product, const QString& ext,
                     const QString& programFile)
{
    // mkpath also succeeds when the folder is already there. The folder must end with '/', since
    // the product name is joined straight to it.
    return QDir().mkpath(folder) ? folder + product + ext : ChangeFileExt(programFile, ext);
}

bool IsTableFileName(const QString& argument)
{
    const QString ext = ExtractFileExtNoDot(argument);
    return ext.compare(QLatin1String("csv"), Qt::CaseInsensitive) == 0 ||
           ext.compare(QLatin1String("tsv"), Qt::CaseInsensitive) == 0;
}

// One level of surrounding double quotes removed, doubled quotes inside made single.
QString Dequoted(const QString& value)
{
    const QChar quote = QLatin1Char('"');
    // The size test keeps a lone quote from counting as both the opening and the closing one, and
    // keeps front() and back() off an empty string. "a ""b""" in quotes becomes a "b".
    if (value.size() < 2 || value.front() != quote || value.back() != quote) return value;
    return value.mid(1, value.size() - 2).replace(QStringLiteral("\"\""), QString(quote));
}

// A settings file given without a folder lies in the program's folder.
QString SettingsFileArgument(const QString& value, const QString& startFolder)
{
    // Only a value without any '/' goes to the program's folder; "./my.settings" is taken against
    // startFolder.
    if (!value.contains(QLatin1Char('/'))) return GetAppPath() + value;
    return AbsoluteFileName(value, startFolder);
}

void ReportUnknownParameter(const QString& argument)
{
    ShowMessageBox(QStringLiteral("Unknown command line parameter \"%1\"").arg(argument), QString(),
                   mbIconError);
}

} // namespace

TSettingsFileNames InstalledSettingsFileNames(const QString& programFile, const QString& company,
                                              const QString& product, const QString& configFolder)
{
    if (company.isEmpty() || product.isEmpty() || configFolder.isEmpty())
        return PortableSettingsFileNames(programFile);
    // With "/home/u/.config", "Co" and "App" the settings file is
    // "/home/u/.config/Co/App/App.settings".
    const QString folder = IncludeTrailingPathDelimiter(configFolder) + company + QLatin1Char('/') +
                           product + QLatin1Char('/');
    return {FileInFolder(folder, product, kSettingsExt, programFile),
            FileInFolder(folder, product, kRecentFilesExt, programFile)};
}

TSettingsFileNames PortableSettingsFileNames(const QString& programFile)
{
    return {ChangeFileExt(programFile, kSettingsExt), ChangeFileExt(programFile, kRecentFilesExt)};
}

TSettingsFileNames DefaultSettingsFileNames()
{
    // Qt knows this path only once the application object exists, so main creates it before
    // parsing.
    const QString programFile = QCoreApplication::applicationFilePath();
    if (Edition() == TEdition::Portable) return PortableSettingsFileNames(programFile);
    QString company, product, version;
    GetVersionStrings(programFile, company, product, version);
    return InstalledSettingsFileNames(programFile, company, product,
                                      QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
}

TCommandLine::TCommandLine(const QStringList& arguments, const QString& startFolder)
{
    const TSettingsFileNames files = DefaultSettingsFileNames();
    m_settingsFileName = files.settingsFileName;
    m_recentFilesFileName = files.recentFilesFileName;
    for (const QString& argument : arguments) ParseArgument(argument, startFolder);
}

void TCommandLine::ParseArgument(const QString& argument, const QString& startFolder)
{
    // Tested first and by extension alone, so an argument ending in .csv or .tsv never reaches the
    // switches, and the file need not exist.
    if (IsTableFileName(argument))
        m_tableFileName = AbsoluteFileName(argument, startFolder);
    else if (!ApplySwitch(argument) && !ApplyNameValue(argument, startFolder))
        ReportUnknownParameter(argument);
}

bool TCommandLine::ApplySwitch(const QString& argument)
{
    struct TSwitch {
        QLatin1StringView name;
        bool TCommandLine::*field;
        bool value;
    };
    // A name may take several rows, one for each field it sets; Simplest has three.
    static constexpr TSwitch kSwitches[] = {
        {QLatin1StringView("NoTable"), &TCommandLine::m_showTable, false},
        {QLatin1StringView("NoOptions"), &TCommandLine::m_showOptions, false},
        {QLatin1StringView("NoHelp"), &TCommandLine::m_showHelp, false},
        {QLatin1StringView("NoAbout"), &TCommandLine::m_showAbout, false},
        {QLatin1StringView("Read"), &TCommandLine::m_readOnly, true},
        {QLatin1StringView("Single"), &TCommandLine::m_single, true},
        {QLatin1StringView("Simplest"), &TCommandLine::m_simplest, true},
        {QLatin1StringView("Simplest"), &TCommandLine::m_single, true},
        {QLatin1StringView("Simplest"), &TCommandLine::m_readOnly, true},
    };
    bool applied = false;
    // There is no break after a match, because the remaining rows of the same name must be applied
    // too.
    for (const TSwitch& option : kSwitches) {
        if (argument.compare(option.name, Qt::CaseInsensitive) != 0) continue;
        this->*option.field = option.value;
        applied = true;
    }
    return applied;
}

// An empty Options value is refused: it would name the program's folder, so the settings
// could be neither read nor written.
bool TCommandLine::ApplyNameValue(const QString& argument, const QString& startFolder)
{
    const qsizetype equals = argument.indexOf(QLatin1Char('='));
    // Covers both a missing '=' (-1) and an empty name (0). The split is at the first '=', so
    // Title=a=b gives the title "a=b".
    if (equals <= 0) return false;
    const QString name = argument.left(equals);
    const QString value = Dequoted(argument.mid(equals + 1));
    if (name.compare(QLatin1String("Title"), Qt::CaseInsensitive) == 0) {
        m_title = value;
        return true;
    }
    // An empty value falls through to false and is reported as unknown, whereas an empty Title is
    // accepted.
    if (name.compare(QLatin1String("Options"), Qt::CaseInsensitive) == 0 && !value.isEmpty()) {
        m_settingsFileName = SettingsFileArgument(value, startFolder);
        return true;
    }
    return false;
}
