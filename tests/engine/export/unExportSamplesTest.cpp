// The sample files that scripts/check-export-readers.py opens in outside readers: every
// format that is not plain text, the XML file and the print page, over values that have
// tripped readers up (characters beyond Windows-1252, numbers in the locale's notation, a
// value longer than a cell holds, control characters, captions alike in their first 10
// bytes, a file whose name looks like a script link, pictures whose names hold '#', '?', '%'
// and non-ASCII). The messages the exports showed go to "notes.txt".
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
    const QString pictures[] = {QStringLiteral("a b#c?%25%.png"), u"Фото ü.png"_qs};
    for (const QString& picture : pictures)
        ASSERT_TRUE(QFile::copy(FixturePath(QStringLiteral("images/alpha.png")), picture));
    InstallHtmlExportWriter();

    AddColumns({"Name", "Amount", "Description1", "Description2", "Path", "Photo"});
    m_columns[4]->SetColumnType(ctFile);
    m_columns[5]->SetColumnType(ctPicture);
    AddRecord({u"Москва"_qs, "12,5", "Café €5", QString(40000, u'a'), "javascript:alert(4)", pictures[0]});
    AddRecord({"Bob", "42", "12 apples", "", "data:text/html,x", QDir(folder).filePath(pictures[1])});
    AddRecord({u"Zoë 日本"_qs, "-3", u"bell\u0007 \uFFFF end"_qs, "x", "", ""});
    for (const TExportFormat format : {efExcel, efExcelCOM, efWordCOM, efDBF, efHTML, efXML}) {
        const QString fileName = QStringLiteral("sample.") + TRecordsExporter::GetDefaultExt(format);
        Export(format, QDir(folder).filePath(fileName));
        EXPECT_TRUE(QFileInfo::exists(fileName)) << fileName.toStdString();
    }
    TRecordsExporter(m_records).Export(efHTML, QDir(folder).filePath("sample-print.html"), "Print", true, false);
    QByteArray notes;
    for (const auto& box : m_userInterface.messageBoxes) notes += box.text.toUtf8() + "\n";
    WriteBytes(QStringLiteral("notes.txt"), notes);
    QDir::setCurrent(previousFolder);
}

// The Excel and dBASE files under every code page they are written in, with a text of the
// page's script, a plain one and a number; "page-N.txt" holds the texts as UTF-8, one a line.
TEST_F(ExportReaderSamples, WritesTheExcelAndDbaseFilesInEveryCodePage)
{
    const QString folder = qEnvironmentVariable("QUILLERY_EXPORT_SAMPLES");
    if (folder.isEmpty()) GTEST_SKIP() << "QUILLERY_EXPORT_SAMPLES names no folder";
    const std::pair<int, QString> pages[] = {
        {1252, u"Müller €"_qs},      {1250, u"Łódź"_qs},          {1251, u"Фамилия"_qs},
        {1253, u"Αθήνα"_qs},         {1254, u"İstanbul"_qs},      {1255, u"שלום עולם"_qs},
        {1256, u"عربي"_qs},          {1257, u"Ąžuolas"_qs},       {1258, u"Đơn giá"_qs},
        {874, u"ภาษาไทย"_qs},        {932, u"ｿﾆｰ株式会社"_qs},      {936, u"中文名称"_qs},
        {949, u"한국어"_qs},          {950, u"中文名稱"_qs},
    };
    AddColumns({"Name", "Note", "Amount"});
    for (const auto& [page, text] : pages) {
        UseAnsiCodePage(page);
        m_records.FreeRecords();
        AddRecord({text, "plain", "12,5"});
        const QString name = QDir(folder).filePath(QStringLiteral("page-%1").arg(page));
        Export(efExcel, name + ".xls");
        Export(efDBF, name + ".dbf");
        WriteBytes(name + ".txt", (text + "\nplain\n").toUtf8());
    }
    ResetTestEnvironment();
}

} // namespace
