#include "baParallelPdf.h"

#include "bigAllocationFault.h"
#include "fakeprintservices.h"
#include "testsupport.h"
#include "threadstartlimit.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QPageSize>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <optional>
#include <sys/resource.h>

namespace {

TPdfSettings Settings()
{
    TPdfSettings settings;
    settings.Layout = QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10));
    settings.Resolution = 300;
    settings.Title = QStringLiteral("Pages");
    return settings;
}

QString PageText(int page)
{
    return QStringLiteral("Page %1 (link)").arg(page + 1);
}

// Draws each page's text, as the pages of a print are drawn on the threads.
TDrawPdfPage DrawPageText(QPaintDevice&)
{
    return [](QPainter& painter, int page) {
        painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 20));
        painter.drawText(QPointF(100, 200), PageText(page));
    };
}

// Writes pages pages as a print does: the first on this thread, the others on the threads,
// told ready a step of pages at a time while more come.
bool WritePages(const QString& fileName, int pages, int threads, int mostPagesPerPart, int step,
                const TMakePageDrawer& makeDrawer = DrawPageText)
{
    TParallelPdf pdf(fileName, Settings(), threads, mostPagesPerPart);
    if (!pdf.Open()) return false;
    TPdfPart first(pdf.Settings());
    DrawPageText(first.Device())(first.Painter(), 0);
    pdf.Append(first.Finish());
    pdf.Start(1, makeDrawer);
    for (int ready = 1; ready < pages; ready += step) pdf.PagesReady(ready, false);
    pdf.PagesReady(pages, true);
    int lastHeard = 0;
    const bool written = pdf.Wait([&](int drawn) {
        EXPECT_GE(drawn, lastHeard);
        lastHeard = drawn;
    });
    if (written) EXPECT_EQ(lastHeard, pages - 1);
    return written && pdf.Commit();
}

// What is wrong with a PDF file's structure: an object not where the cross-reference table
// says, a reference to an object that is not there, a page tree that does not count its pages
// or whose branches do not name it as their parent, two embedded fonts of one name. Empty for a sound file of that many pages.
QStringList StructureProblems(const QByteArray& pdf, int pages)
{
    QStringList problems;
    const qsizetype xref = pdf.lastIndexOf("\nxref\n") + 1;
    const QList<QByteArray> head = pdf.mid(xref, 40).split('\n');
    const int size = head.value(1).split(' ').value(1).toInt();
    QMap<int, QByteArray> objects; // by number, streams left out
    for (int n = 1; n < size; ++n) {
        const qsizetype offset = pdf.mid(xref + head[0].size() + head[1].size() + 2 + 20 * n, 10).toLongLong();
        const QByteArray start = QByteArray::number(n) + " 0 obj";
        if (pdf.mid(offset, start.size()) != start) problems << QStringLiteral("object %1 is not where the table says").arg(n);
        QByteArray object = pdf.mid(offset, pdf.indexOf("endobj", offset) - offset);
        const qsizetype stream = object.indexOf("stream");
        objects[n] = stream < 0 ? object : object.left(stream);
    }
    static const QRegularExpression reference(QStringLiteral("\\b(\\d+) 0 R\\b"));
    for (auto object = objects.cbegin(); object != objects.cend(); ++object)
        for (const QRegularExpressionMatch& match : reference.globalMatch(QString::fromLatin1(object.value())))
            if (!objects.contains(match.captured(1).toInt()))
                problems << QStringLiteral("object %1 names a missing object %2").arg(object.key()).arg(match.captured(1));
    const auto referenceAfter = [&](const QByteArray& text, const char* key) {
        const QRegularExpressionMatch match =
            QRegularExpression(QStringLiteral("%1 (\\d+) 0 R").arg(QLatin1String(key))).match(QString::fromLatin1(text));
        return match.captured(1).toInt();
    };
    const int catalog = referenceAfter(pdf.mid(xref), "/Root");
    const int root = referenceAfter(objects.value(catalog), "/Pages");
    if (!objects.value(root).contains("/Count " + QByteArray::number(pages) + "\n")) problems << QStringLiteral("the root does not count the pages");
    for (auto object = objects.cbegin(); object != objects.cend(); ++object)
        if (object.key() != root && object.value().contains("/Type /Pages") && referenceAfter(object.value(), "/Parent") != root)
            problems << QStringLiteral("branch %1 does not name the root as its parent").arg(object.key());
    QSet<QByteArray> fontNames;
    for (const QByteArray& object : std::as_const(objects)) {
        const qsizetype at = object.indexOf("/FontName /");
        if (at < 0) continue;
        const QByteArray name = object.mid(at + 10, object.indexOf('\n', at) - at - 10);
        if (fontNames.contains(name)) problems << QStringLiteral("two fonts are named %1").arg(QString::fromLatin1(name));
        fontNames.insert(name);
    }
    return problems;
}

class ParallelPdfTest : public testing::Test {
protected:
    QString Path(const QString& name) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
};

// The pages drawn on several threads make one sound document, every page in its order, however
// the pages fall to the threads and parts.
TEST_F(ParallelPdfTest, ThePagesOfAllThreadsMakeOneDocumentInTheirOrder)
{
    const struct {
        const char* name;
        int pages;
        int threads;
        int mostPagesPerPart;
        int step; // pages told ready at a time while more come
        int started = -1; // threads that can start; -1 all
    } cases[] = {
        {"one page", 1, 4, 256, 1},
        {"fewer pages than threads", 3, 4, 256, 1},
        {"pages the threads share unevenly", 10, 4, 256, 100},
        {"more parts than threads, told ready a few at a time", 23, 3, 4, 5},
        {"one thread", 7, 1, 2, 3},
        {"one of three threads started", 11, 3, 2, 3, 1},
        {"no thread started", 9, 3, 2, 4, 0},
    };
    for (const auto& c : cases) {
        const QString file = Path(QStringLiteral("%1.pdf").arg(c.pages));
        std::optional<TThreadStartLimit> limit;
        if (c.started >= 0) limit.emplace(c.started);
        ASSERT_TRUE(WritePages(file, c.pages, c.threads, c.mostPagesPerPart, c.step)) << c.name;
        limit.reset();
        const TPdfReading reading = ReadPdf(file);
        EXPECT_EQ(reading.complaints, QString()) << c.name;
        EXPECT_EQ(StructureProblems(ReadBytes(file), c.pages), QStringList()) << c.name;
        ASSERT_EQ(reading.pages.size(), c.pages) << c.name;
        for (int page = 0; page < c.pages; ++page)
            EXPECT_EQ(reading.pages[page].trimmed(), PageText(page)) << c.name << " page " << page;
        EXPECT_EQ(PdfPageCount(ReadBytes(file)), c.pages) << c.name;
        EXPECT_TRUE(ReadBytes(file).contains(QByteArray("/Title (\xFE\xFF\0P\0a\0g\0e\0s)", 20))) << c.name;
    }
}

// A device that takes so many bytes, then fails, as a full disk does.
class TFullDevice : public QBuffer {
public:
    explicit TFullDevice(qint64 room) : m_room(room) { open(QIODevice::WriteOnly); }

protected:
    qint64 writeData(const char* data, qint64 length) override
    {
        if (pos() + length > m_room) return -1;
        return QBuffer::writeData(data, length);
    }

private:
    qint64 m_room;
};

QByteArray OnePagePart()
{
    TPdfPart part(Settings());
    DrawPageText(part.Device())(part.Painter(), 0);
    return part.Finish();
}

TEST_F(ParallelPdfTest, AJoinFailsOnAFullDeviceOrOnWhatQtDidNotWrite)
{
    const QByteArray part = OnePagePart();
    {
        TFullDevice full(part.size() / 2);
        TPdfJoin join(full);
        EXPECT_FALSE(join.Append(part));
    }
    {
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        TPdfJoin join(out);
        ASSERT_TRUE(join.Append(part));
        TFullDevice full(out.pos() + 10);
        TPdfJoin fullJoin(full);
        EXPECT_TRUE(fullJoin.Append(part));
        EXPECT_FALSE(fullJoin.Finish());
    }
    // The table's first object placed at the table itself, past every object.
    QByteArray pastTheObjects = part;
    const qsizetype table = part.lastIndexOf("\nxref\n") + 1;
    const qsizetype firstEntry = pastTheObjects.indexOf("\n", pastTheObjects.indexOf("\n", table) + 1) + 21;
    pastTheObjects.replace(firstEntry, 10, QByteArray::number(table).rightJustified(10, '0'));
    for (const QByteArray& broken :
         {QByteArray("%PDF-1.4\nnot a document"), part.left(part.size() / 2), QByteArray(), pastTheObjects}) {
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        TPdfJoin join(out);
        EXPECT_FALSE(join.Append(broken));
    }
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    EXPECT_FALSE(TPdfJoin(out).Finish()) << "no part";
}

// Nothing is left under the file's name when it cannot be written whole: a folder that is
// not there, a file grown beyond what the system allows (as on a full disk).
TEST_F(ParallelPdfTest, AFileThatCannotBeWrittenWholeLeavesNothingUnderItsName)
{
    EXPECT_FALSE(TParallelPdf(Path(QStringLiteral("missing/out.pdf")), Settings()).Open());

    const QString file = Path(QStringLiteral("big.pdf"));
    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
    const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
    // Room for some parts, or not even for the first one, which this thread writes.
    for (const rlim_t room : {rlim_t(20000), rlim_t(100)}) {
        rlimit small = limit;
        small.rlim_cur = room;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        const bool written = WritePages(file, 40, 3, 4, 10);
        setrlimit(RLIMIT_FSIZE, &limit);
        EXPECT_FALSE(written) << room;
        EXPECT_FALSE(QFile::exists(file));
        EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files), QStringList()) << room;
    }
    std::signal(SIGXFSZ, oldSignal);
}

// What the drawing of a page raises on a thread (as a writer out of memory does) stops the
// others and is raised to the caller, the file left unwritten; also when the calling thread
// draws, no thread having started.
TEST_F(ParallelPdfTest, WhatAPageRaisesIsRaisedToTheCaller)
{
    const QString file = Path(QStringLiteral("raised.pdf"));
    const auto failingDrawer = [](QPaintDevice& device) -> TDrawPdfPage {
        const TDrawPdfPage draw = DrawPageText(device);
        return [draw](QPainter& painter, int page) {
            if (page == 5) throw std::bad_alloc();
            draw(painter, page);
        };
    };
    for (const int started : {-1, 0}) {
        std::optional<TThreadStartLimit> limit;
        if (started >= 0) limit.emplace(started);
        EXPECT_THROW(WritePages(file, 30, 3, 2, 4, failingDrawer), std::bad_alloc) << started;
        EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files), QStringList()) << started;
    }
}

// An allocation that fails inside Qt's writer, as it ends a page on a thread or on the calling
// thread (no thread having started), is raised to the caller: the page's painter and writer
// end without writing again, and the file is left unwritten.
TEST_F(ParallelPdfTest, AnAllocationFailingInsideTheWriterIsRaisedToTheCaller)
{
    if (!TBigAllocationFault::Works()) GTEST_SKIP() << "allocations cannot be made to fail in this build";
    const QString file = Path(QStringLiteral("memory.pdf"));
    const struct {
        const char* name;
        TBigAllocationFault::TThreads threads;
        int started; // threads that can start; -1 all
    } cases[] = {
        {"on the threads", TBigAllocationFault::OnOtherThreads, -1},
        {"on the calling thread", TBigAllocationFault::OnThisThread, 0},
    };
    for (const auto& c : cases) {
        std::optional<TThreadStartLimit> limit;
        if (c.started >= 0) limit.emplace(c.started);
        {
            const TBigAllocationFault fault(kPageBuffersFrom, kPageBuffersTo, c.threads);
            EXPECT_THROW(WritePages(file, 12, 3, 2, 4), std::bad_alloc) << c.name;
            EXPECT_GT(TBigAllocationFault::Failed(), 0) << c.name;
        }
        EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files), QStringList()) << c.name;
        // Whole again once memory is there.
        EXPECT_TRUE(WritePages(file, 12, 3, 2, 4)) << c.name;
        QFile::remove(file);
    }
}

} // namespace
