#pragma once

#include "cuEdition.h"
#include "cuLocalization.h"
#include "fakeuserinterface.h"
#include "testsupport.h"
#include "unGlobal.h"
#include "unOptions.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStyle>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <memory>
#include <optional>

// Every language the program ships.
inline QList<LANGID> ShippedLanguages()
{
    QStringList codes;
    ListMessageLanguages(codes, 3000);
    QList<LANGID> languages;
    for (const QString& code : codes)
        if (LANGID language = 0; LanguageExtToLocale(code, language)) languages.append(language);
    return languages;
}

// The texts of the rows of a shown tree that do not fit its client area's width.
inline QStringList CutTreeTexts(QTreeWidget* tree)
{
    const int margin = tree->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, tree) + 1;
    QStringList cut;
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        const QString text = (*it)->text(0);
        const int right = tree->visualItemRect(*it).left() + tree->fontMetrics().horizontalAdvance(text) + 2 * margin;
        if (right > tree->viewport()->width()) cut.append(text);
    }
    return cut;
}

// Sets an environment variable for the lifetime of the object (unsets it for a null value)
// and then puts back what was there.
class TScopedEnvironment {
public:
    TScopedEnvironment(const char* name, const QString& value)
        : m_name(name), m_oldValue(qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt)
    {
        Set(value.isNull() ? std::nullopt : std::optional(value.toLocal8Bit()));
    }
    ~TScopedEnvironment() { Set(m_oldValue); }
    TScopedEnvironment(const TScopedEnvironment&) = delete;
    TScopedEnvironment& operator=(const TScopedEnvironment&) = delete;

private:
    void Set(const std::optional<QByteArray>& value)
    {
        if (value)
            qputenv(m_name, *value);
        else
            qunsetenv(m_name);
    }

    const char* m_name;
    std::optional<QByteArray> m_oldValue;
};

inline QByteArray ReadFileBytes(const QString& fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void WriteFileBytes(const QString& fileName, const QByteArray& bytes)
{
    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A start-up environment of its own for each test: the installed edition, the user's
// configuration folder and the settings file in a temporary folder, a recording user
// interface; afterwards the options, languages, application name and current folder are
// put back.
class TAppTest : public testing::Test {
protected:
    TAppTest()
        : m_config("XDG_CONFIG_HOME", m_dir.filePath(QStringLiteral("config"))),
          m_currentFolder(QDir::currentPath()),
          m_applicationName(QCoreApplication::applicationName())
    {
        SetEdition(TEdition::Installed);
    }
    ~TAppTest() override
    {
        Options().ResetToDefault();
        ResetTestEnvironment();
        SetEdition(TEdition::Installed);
        QDir::setCurrent(m_currentFolder);
        QCoreApplication::setApplicationName(m_applicationName);
    }

    QString SettingsFile() const { return m_dir.filePath(QStringLiteral("test.settings")); }
    QString RecentFilesFile() const
    {
        return m_dir.filePath(QStringLiteral("config/Kestrivane/Quillery/Quillery.recentfiles"));
    }
    QStringList Arguments(const QStringList& more = {}) const
    {
        return QStringList{QStringLiteral("Options=") + SettingsFile()} + more;
    }
    std::unique_ptr<TGlobal> MakeGlobal(const QStringList& more = {}) const
    {
        return std::make_unique<TGlobal>(Arguments(more), m_dir.path());
    }

    QTemporaryDir m_dir;
    TScopedEnvironment m_config;
    TFakeUserInterface m_ui;

private:
    QString m_currentFolder;
    QString m_applicationName;
};
