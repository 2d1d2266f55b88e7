#include "baHtmlPrint.h"

#include "baPrinterPdfFile.h"
#include "bigAllocationFault.h"
#include "testsupport.h"

#include <QDir>
#include <QFileInfo>
#include <QPrinter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A print page of a table as the exporter writes it, one row per record; as cards, a table
// each, when cards is set (such a page is laid out slice by slice).
QByteArray PrintPage(int records, bool cards)
{
    QString html = QStringLiteral("<html>\r\n<head>\r\n  <title>T</title>\r\n  <style>\r\n    td {font-family: DejaVu Sans; "
                                  "font-size: 10pt; color: Navy; }\r\n  </style>\r\n</head>\r\n<body>\r\n");
    const QString opening = QStringLiteral("  <table border=\"1\" cellspacing=\"0\" cellpadding=\"3\" width=\"100%\">\r\n");
    if (!cards) html += opening;
    for (int r = 0; r < records; ++r) {
        if (cards) html += opening;
        html += QStringLiteral("    <tr>");
        for (int c = 0; c < 5; ++c) html += QStringLiteral("<td>value %1 of column %2</td>").arg(r).arg(c);
        html += QStringLiteral("</tr>\r\n");
        if (cards) html += QStringLiteral("  </table>\r\n<br>\r\n");
    }
    if (!cards) html += QStringLiteral("  </table>\r\n");
    return "\xEF\xBB\xBF" + (html + QStringLiteral("</body>\r\n</html>\r\n")).toUtf8();
}

// The ways a page is printed to a PDF file: a long table in colour (its pages written on
// several threads), the same in grey (by the printer alone), a page of cards in slices.
struct TPrintPath {
    const char* name;
    bool cards;
    QPrinter::ColorMode color;
};
constexpr TPrintPath kPaths[] = {
    {"a long table in colour", false, QPrinter::Color},
    {"a long table in grey", false, QPrinter::GrayScale},
    {"cards in slices", true, QPrinter::Color},
};

class HtmlPrintFailureTest : public testing::Test {
protected:
    QString Pdf() const { return m_dir.filePath(QStringLiteral("out.pdf")); }
    QString PageFile(const TPrintPath& path) const
    {
        const QString name = m_dir.filePath(QStringLiteral("page.html"));
        WriteBytes(name, PrintPage(path.cards ? 120 : 400, path.cards));
        return name;
    }
    // The page written beforehand (PageFile).
    TPrintHtmlResult Print(const QString& page, const TPrintPath& path, TPrintFailure& failure) const
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(Pdf());
        printer.setColorMode(path.color);
        return PrintHtmlFileOn(page, {}, printer, 50, false, &failure);
    }
    // What the print left beside the page: nothing, when it failed.
    QStringList Left() const
    {
        QStringList names = QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden);
        names.removeAll(QStringLiteral("page.html"));
        return names;
    }

    QTemporaryDir m_dir;
};

// A print that runs out of memory, also inside Qt's PDF writer as it writes a page on a
// thread or on the calling thread, is a failed print that names the file and the reason,
// with nothing left under the file's name; the program goes on.
TEST_F(HtmlPrintFailureTest, APrintOutOfMemoryFailsNamingTheFileAndTheReason)
{
    if (!TBigAllocationFault::Works()) GTEST_SKIP() << "allocations cannot be made to fail in this build";
    const struct {
        const char* name;
        TBigAllocationFault::TThreads threads;
    } faults[] = {
        {"on the calling thread", TBigAllocationFault::OnThisThread},
        {"on the other threads", TBigAllocationFault::OnOtherThreads},
    };
    for (const TPrintPath& path : kPaths) {
        const QString page = PageFile(path);
        for (const auto& fault : faults) {
            // The printer alone writes its pages on the calling thread.
            if (path.cards || path.color != QPrinter::Color) {
                if (fault.threads == TBigAllocationFault::OnOtherThreads) continue;
            }
            TPrintFailure failure;
            TPrintHtmlResult result = phPrinted;
            int failed = 0;
            {
                const TBigAllocationFault bigFails(kPageBuffersFrom, kPageBuffersTo, fault.threads);
                result = Print(page, path, failure);
                failed = TBigAllocationFault::Failed();
            }
            EXPECT_GT(failed, 0) << path.name << " " << fault.name;
            EXPECT_EQ(result, phCannotWrite) << path.name << " " << fault.name;
            EXPECT_EQ(failure.Target, Pdf()) << path.name << " " << fault.name;
            EXPECT_EQ(failure.Reason, qt_error_string(ENOMEM)) << path.name << " " << fault.name;
            EXPECT_EQ(Left(), QStringList()) << path.name << " " << fault.name;
        }
        TPrintFailure failure;
        EXPECT_EQ(Print(page, path, failure), phPrinted) << path.name << " once memory is there";
        QFile::remove(Pdf());
    }
}

// A print that meets the process's file-size limit fails as on a full disk, naming the file and
// the reason, with nothing left: the program, as it starts, lets such a write fail rather than
// the limit's signal end it. Run in a child process, whose limit and signals are its own.
TEST_F(HtmlPrintFailureTest, APrintBeyondTheFileSizeLimitFailsNamingTheFileAndTheReason)
{
    for (const TPrintPath& path : kPaths) {
        const QString page = PageFile(path);
        const TChildEnd end = RunUnderFileSizeLimit(30000, [&] {
            TPrintFailure failure;
            if (Print(page, path, failure) != phCannotWrite) return 2;
            if (failure.Target != Pdf() || failure.Reason != qt_error_string(EFBIG)) {
                std::fprintf(stderr, "%s: %s\n", qPrintable(failure.Target), qPrintable(failure.Reason));
                return 3;
            }
            return Left().isEmpty() ? 0 : 4;
        });
        ASSERT_EQ(end.Signal, 0) << path.name << ": ended by signal " << end.Signal;
        if (end.ExitCode == 77) GTEST_SKIP() << "the system does not allow the limit";
        EXPECT_EQ(end.ExitCode, 0) << path.name;
        EXPECT_EQ(Left(), QStringList()) << path.name;
    }
}

// The file written on every path takes the permission bits of the file it replaces, or those
// of any new file, though it was private to its owner while it was written.
TEST_F(HtmlPrintFailureTest, APrintedFileTakesTheModeOfTheFileItReplacesOrOfANewOne)
{
    const mode_t mask = ::umask(027);
    const struct {
        const char* name;
        int before; // -1: no file before
        int after;
    } cases[] = {
        {"a new file", -1, 0640},
        {"a file readable by all", 0604, 0604},
        {"a file of its owner alone", 0600, 0600},
    };
    for (const TPrintPath& path : kPaths) {
        const QString page = PageFile(path);
        for (const auto& c : cases) {
            QFile::remove(Pdf());
            if (c.before >= 0) {
                WriteBytes(Pdf(), "old");
                ASSERT_EQ(::chmod(QFile::encodeName(Pdf()).constData(), mode_t(c.before)), 0);
            }
            TPrintFailure failure;
            ASSERT_EQ(Print(page, path, failure), phPrinted) << path.name << " " << c.name;
            struct stat status {};
            ASSERT_EQ(::stat(QFile::encodeName(Pdf()).constData(), &status), 0);
            EXPECT_EQ(status.st_mode & 07777, mode_t(c.after)) << path.name << " " << c.name;
        }
    }
    ::umask(mask);
}

// A name as long as the folder takes prints on every path, though the file is written under
// a longer hidden name first; nothing else is left beside it.
TEST_F(HtmlPrintFailureTest, AFileNameAsLongAsTheFolderTakesPrintsOnEveryPath)
{
    const QString pdf = m_dir.filePath(QString(251, u'x') + QStringLiteral(".pdf"));
    for (const TPrintPath& path : kPaths) {
        const QString page = PageFile(path);
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        printer.setColorMode(path.color);
        TPrintFailure failure;
        EXPECT_EQ(PrintHtmlFileOn(page, {}, printer, 50, false, &failure), phPrinted)
            << path.name << ": " << qPrintable(failure.Reason);
        EXPECT_EQ(Left(), QStringList{QFileInfo(pdf).fileName()}) << path.name;
        QFile::remove(pdf);
    }
}

// A print to a symbolic link writes the file it points to, on every path; the link stays.
TEST_F(HtmlPrintFailureTest, APrintThroughASymbolicLinkWritesTheFileItPointsTo)
{
    const QString real = m_dir.filePath(QStringLiteral("real.pdf"));
    ASSERT_TRUE(QFile::link(real, Pdf()));
    for (const TPrintPath& path : kPaths) {
        const QString page = PageFile(path);
        WriteBytes(real, "old");
        TPrintFailure failure;
        EXPECT_EQ(Print(page, path, failure), phPrinted) << path.name;
        EXPECT_TRUE(QFileInfo(Pdf()).isSymLink()) << path.name;
        EXPECT_TRUE(IsWholePdfFile(real)) << path.name;
        EXPECT_EQ(Left(), (QStringList{QStringLiteral("out.pdf"), QStringLiteral("real.pdf")})) << path.name;
    }
}

} // namespace
