#pragma once

// What the tests of the office export formats share: a table in a temporary folder, with
// the writers of those formats installed.

#include "baFormatSettings.h"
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
#include <optional>

inline QByteArray ReadFileBytes(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) return QByteArray();
    return file.readAll();
}

// Values whose number a number cell would show otherwise than written, and the locale's
// grouped notation: the number a number cell holds, none where the value stays text. The
// locale of the cases (SetCellCaseLocale) writes a decimal comma and groups thousands by a
// narrow no-break space, a no-break space or a blank.
struct TCellCase {
    const char* Value;
    std::optional<double> Number;
};
inline const TCellCase kCellCases[] = {
    {"007", std::nullopt}, {"+7", std::nullopt}, {"-0", std::nullopt}, {"12345678901234567890", std::nullopt},
    {"12,5", 12.5},        {"1 234,5", 1234.5},  {"-7", -7},
};
inline void SetCellCaseLocale()
{
    TFormatSettings settings = TFormatSettings::UnitedStates();
    settings.DecimalSeparator = u',';
    settings.ThousandSeparator = u'\u202F';
    SetFormatSettings(settings);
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
