#pragma once

#include "baException.h"
#include "testsupport.h"
#include "unBusRecorder.h"
#include "unOptions.h"
#include "unRecords.h"
#include "unTable.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <string>

// A table host that shows nothing: it counts the views asked for and keeps the texts of the
// errors it was to show.
class TFakeTableHost : public TTableHost {
public:
    TFakeTableHost() { SetTableHost(this); }
    ~TFakeTableHost() override { SetTableHost(nullptr); }

    std::unique_ptr<TTableView> CreateGrid(TTable&, QObject*, const QList<QObject*>& popupMenus) override
    {
        gridMenus.append(int(popupMenus.size()));
        return std::make_unique<TTableView>();
    }

    QList<int> gridMenus;
};

// Every table test runs in a temporary folder with the options at their defaults, and leaves
// the current folder (which an open table moves) as it found it.
class TTableTestBase : public testing::Test {
protected:
    void SetUp() override
    {
        ResetTestEnvironment();
        Options().ResetToDefault();
        m_savedFolder = QDir::currentPath();
        ASSERT_TRUE(m_folder.isValid());
    }
    void TearDown() override
    {
        QDir::setCurrent(m_savedFolder);
        Options().ResetToDefault();
    }

    QString Path(const QString& name) const { return m_folder.filePath(name); }
    // Copies tests/fixtures/table/<name> into the folder under the same name.
    QString CopyFixture(const QString& name) const
    {
        const QString target = Path(name);
        QFile::copy(FixturePath(QStringLiteral("table/") + name), target);
        QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
        return target;
    }
    // The values of the list's records: values joined by ',', records by '|'.
    static std::string Rows(const TRecords& records)
    {
        QStringList rows;
        for (const TRecord* record : records) rows.append(record->Values().ToStringList().join(u','));
        return rows.join(u'|').toStdString();
    }

    TFakeTableHost m_host;

private:
    QTemporaryDir m_folder;
    QString m_savedFolder;
};
