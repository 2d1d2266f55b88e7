#pragma once

// What the tests of the office export formats share: a table in a temporary folder, with
// the writers of those formats installed.

#include "fakeuserinterface.h"
#include "testsupport.h"
#include "unColumns.h"
#include "unExport.h"
#include "unExportOffice.h"
#include "unOptions.h"
#include "unRecord.h"
#include "unRecords.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <initializer_list>
#include <memory>

inline QByteArray ReadFileBytes(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) return QByteArray();
    return file.readAll();
}

class OfficeExportFixture : public testing::Test {
protected:
    void SetUp() override
    {
        ResetTestEnvironment();
        Options().ResetToDefault();
        InstallOfficeExportWriters();
        ASSERT_TRUE(m_folder.isValid());
    }
    void TearDown() override { Options().ResetToDefault(); }

    void AddColumns(std::initializer_list<const char*> captions)
    {
        for (const char* caption : captions) m_columns.AddNew(false)->SetCaption(QString::fromUtf8(caption));
    }
    void AddRecord(const QStringList& values) { m_records.Add(std::make_unique<TRecord>(TFieldValues(values))); }
    QString Path(const QString& name) const { return m_folder.filePath(name); }
    void Export(TExportFormat format, const QString& fileName)
    {
        TRecordsExporter(m_records).Export(format, fileName, QString(), false, false);
    }

    // Records the messages an export shows.
    TFakeUserInterface m_userInterface;
    QTemporaryDir m_folder;
    TColumns m_columns;
    TRecords m_records{m_columns};
};
