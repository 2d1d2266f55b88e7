#pragma once

#include <QString>
#include <QStringList>

// Where the program keeps its settings file and its recent-files file.
struct TSettingsFileNames {
    QString settingsFileName;
    QString recentFilesFileName;
};

// The installed edition keeps both files in configFolder/company/product/, named after the
// product (".settings", ".recentfiles"), and makes that folder with its parents when missing.
// A file whose folder cannot be made lies beside the program instead; both do when company,
// product or configFolder is empty.
TSettingsFileNames InstalledSettingsFileNames(const QString& programFile, const QString& company,
                                              const QString& product, const QString& configFolder);
// The portable edition keeps both files beside its program file, named after it.
TSettingsFileNames PortableSettingsFileNames(const QString& programFile);
// The names for the running program file and edition; the installed edition uses the build's
// company and product names and the user's configuration folder ($XDG_CONFIG_HOME, by
// default ~/.config).
TSettingsFileNames DefaultSettingsFileNames();

// The program's command line. Arguments are taken whole, without prefix characters, letter
// case ignored:
//   a file name ending in .csv or .tsv   the table to open (the last one counts)
//   NoTable, NoOptions, NoHelp, NoAbout  hide those commands
//   Read                                 open tables read-only
//   Single                               one table only
//   Simplest                             Single and Read together, and the simplest menus
//   Options=<file>                       the settings file (a bare name lies in the program's
//                                        folder); the recent-files file stays where it is
//   Title=<text>                         the window and application title
// A value may be enclosed in double quotes (doubled quotes inside stand for one). Anything
// else is reported in a message box, and parsing goes on.
class TCommandLine {
public:
    // arguments without the program's own name. Relative file names are made absolute against
    // startFolder, the current folder when the program started, since the program changes its
    // current folder later.
    TCommandLine(const QStringList& arguments, const QString& startFolder);

    const QString& SettingsFileName() const { return m_settingsFileName; }
    const QString& RecentFilesFileName() const { return m_recentFilesFileName; }
    const QString& Title() const { return m_title; }
    const QString& TableFileName() const { return m_tableFileName; }
    bool ShowTable() const { return m_showTable; }
    bool ShowOptions() const { return m_showOptions; }
    bool ShowHelp() const { return m_showHelp; }
    bool ShowAbout() const { return m_showAbout; }
    bool ReadOnly() const { return m_readOnly; }
    bool Single() const { return m_single; }
    bool Simplest() const { return m_simplest; }

private:
    void ParseArgument(const QString& argument, const QString& startFolder);
    bool ApplySwitch(const QString& argument);
    bool ApplyNameValue(const QString& argument, const QString& startFolder);

    QString m_settingsFileName;
    QString m_recentFilesFileName;
    QString m_title;
    QString m_tableFileName;
    bool m_showTable = true;
    bool m_showOptions = true;
    bool m_showHelp = true;
    bool m_showAbout = true;
    bool m_readOnly = false;
    bool m_single = false;
    bool m_simplest = false;
};
