#pragma once

#include "baPdfJoin.h"
#include "baThreadStart.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

// A PDF file of many pages written on several threads: Qt's PDF writer takes about a
// millisecond a page on one. Runs of pages are drawn on worker threads, each into a PDF
// document of its own in memory, and joined in their order into the file (TPdfJoin) while
// the others are drawn. The file is written under another name and takes its own only once
// whole, so that a failed print leaves nothing half written under it.

// What a PDF document is written with, as a PDF printer holds it.
struct TPdfSettings {
    QPageLayout Layout;
    int Resolution = 1200;
    QString Title;
    QString Creator;
    QPagedPaintDevice::PdfVersion Version = QPagedPaintDevice::PdfVersion_1_4;
};

// Ends a painter without its device writing anything more, once what it painted failed (an
// allocation inside the PDF writer): ending it as usual writes the page and would fail
// again, from a destructor. What was painted is lost.
void AbandonPainting(QPainter& painter) noexcept;

// A document of some pages, painted on the thread that made it.
class TPdfPart {
public:
    explicit TPdfPart(const TPdfSettings& settings);
    // Abandons an unfinished document (AbandonPainting).
    ~TPdfPart();
    TPdfPart(const TPdfPart&) = delete;
    TPdfPart& operator=(const TPdfPart&) = delete;

    QPainter& Painter() { return m_painter; }
    QPagedPaintDevice& Device() { return m_writer; }
    // Ends the painting and gives the document; raises what the writer raised.
    QByteArray Finish();

private:
    QBuffer m_buffer;
    QPdfWriter m_writer;
    QPainter m_painter;
};

// Draws a page (from 0) at the painter's origin.
using TDrawPdfPage = std::function<void(QPainter& painter, int page)>;
// Makes what draws pages on the calling thread, a worker's, on that device.
using TMakePageDrawer = std::function<TDrawPdfPage(QPaintDevice& device)>;

// The pages are drawn as they become ready: the caller tells of them (PagesReady) while it
// makes more ready, then waits for the rest (Wait).
class TParallelPdf {
public:
    // Pages a part takes at most: a part embeds its own font, and the parts are joined as
    // they come.
    static constexpr int kMostPagesPerPart = 256;

    // The pages are drawn on that many threads; 0 takes the machine's.
    TParallelPdf(const QString& fileName, TPdfSettings settings, int threads = 0, int mostPagesPerPart = kMostPagesPerPart);
    // Stops the threads; the file keeps its name only when committed.
    ~TParallelPdf();
    TParallelPdf(const TParallelPdf&) = delete;
    TParallelPdf& operator=(const TParallelPdf&) = delete;

    const TPdfSettings& Settings() const { return m_settings; }
    // Opens the file for writing: false when it cannot be.
    bool Open();
    // Appends the pages of a part drawn on the calling thread, before Start: false when
    // writing failed, which stops the print.
    bool Append(const QByteArray& part);
    // Starts the threads, which draw the pages from first, each part's in their order, as
    // they become ready; as many as could start, and none once the print stopped. Without
    // any, Wait draws the pages on the calling thread.
    void Start(int first, TMakePageDrawer makeDrawer);
    // The pages before end are ready to be drawn; last, and no others come. The parts drawn
    // so far are appended in their order: false once writing failed.
    bool PagesReady(int end, bool last);
    // Waits for every page to be drawn, appending the parts; meanwhile the calling thread
    // hears of the pages drawn so far, now and then. False when writing failed; what the
    // drawing of a page raised on a thread (the first such) is raised here.
    bool Wait(const std::function<void(int drawn)>& progress);
    // Ends the file and gives it its name: false when writing failed.
    bool Commit();
    // The system's reason why the file could not be opened or written.
    QString ErrorString() const { return m_file.errorString(); }

private:
    // A part taken by a thread: its pages, from to end (not included).
    struct TClaim {
        int Part = -1; // none
        int From = 0;
        int End = 0;
    };
    TClaim NextClaim(std::unique_lock<std::mutex>& lock);
    void Work();
    // Draws the claim's pages into a part of their own, unlocked meanwhile.
    void Draw(const TClaim& claim, std::unique_lock<std::mutex>& lock);
    // Appends a part to the file: false when writing failed.
    bool Join(const QByteArray& part);
    // Lets the file's error tell the system's reason of a write that failed.
    void LearnWhyWritingFailed();
    // Stops the drawing after a failure (under the lock).
    void Fail();
    // Appends the parts drawn after those appended so far, in their order.
    void AppendDrawn(std::unique_lock<std::mutex>& lock);
    bool AllDrawn() const;
    void Stop();

    TPdfSettings m_settings;
    int m_threads;
    int m_mostPagesPerPart;
    QSaveFile m_file;
    std::unique_ptr<TPdfJoin> m_join;
    TMakePageDrawer m_makeDrawer;
    std::atomic<bool> m_failed = false;
    std::atomic<int> m_drawn = 0; // pages

    // Under the mutex:
    std::mutex m_mutex;
    std::condition_variable m_pagesChanged; // pages ready, or the end
    std::condition_variable m_partDrawn;
    int m_next = 0;     // the first page no thread has taken
    int m_ready = 0;    // the first page not ready
    bool m_last = false;
    bool m_stop = false;
    int m_claimed = 0;  // parts
    int m_appended = 0; // parts
    std::map<int, QByteArray> m_drawnParts; // by part, not appended yet
    std::exception_ptr m_failure;           // the first raised by a thread's drawing
    TThreadGroup m_workers;
};
