// The sample files that scripts/check-export-readers.py opens in outside readers: every
// format that is not plain text, over values that have tripped readers up (characters
// beyond Windows-1252, numbers in the locale's notation, a value longer than a cell holds,
// captions alike in their first 10 bytes, a file whose name looks like a script link).
// Written only when QUILLERY_EXPORT_SAMPLES names a folder; skipped otherwise.

#include "unExportHtml.h"
#include "unOfficeExportFixture.h"

#include <QDir>
#include <QFileInfo>

namespace {

class ExportReaderSamples : public OfficeExportFixture {};

TEST_F(ExportReaderSamples, WritesEveryFormatThatReadersOpen)
{
    const QString folder = qEnvironmentVariable("QUILLERY_EXPORT_SAMPLES");
    if (folder.isEmpty()) GTEST_SKIP() << "QUILLERY_EXPORT_SAMPLES names no folder";
    const QString previousFolder = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(folder));
    WriteBytes(QStringLiteral("javascript:alert(4)"), "x");
    InstallHtmlExportWriter();

    AddColumns({"Name", "Amount", "Description1", "Description2", "Path"});
    m_columns[4]->SetColumnType(ctFile);
    AddRecord({u"Москва"_qs, "12,5", "Café €5", QString(40000, u'a'), "javascript:alert(4)"});
    AddRecord({"Bob", "42", "12 apples", "", "data:text/html,x"});
    AddRecord({u"Zoë 日本"_qs, "-3", "", "x", ""});
    for (const TExportFormat format : {efExcel, efExcelCOM, efWordCOM, efDBF, efHTML}) {
        const QString fileName = QStringLiteral("sample.") + TRecordsExporter::GetDefaultExt(format);
        Export(format, QDir(folder).filePath(fileName));
        EXPECT_TRUE(QFileInfo::exists(fileName)) << fileName.toStdString();
    }
    QDir::setCurrent(previousFolder);
}

} // namespace
