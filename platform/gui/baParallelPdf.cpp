#include "baParallelPdf.h"

#include <QPaintEngine>

#include <algorithm>
#include <chrono>

namespace {

constexpr unsigned kMostThreads = 8;

} // namespace

void AbandonPainting(QPainter& painter) noexcept
{
    if (!painter.isActive()) return;
    try {
        // An engine that is no longer active is not asked to end, and writes nothing.
        if (QPaintEngine* engine = painter.paintEngine()) engine->setActive(false);
        painter.end();
    } catch (...) {
        // Nothing is written, so nothing can fail; the painter goes as it is.
    }
}

TPdfPart::TPdfPart(const TPdfSettings& settings) : m_writer(&m_buffer)
{
    m_writer.setPdfVersion(settings.Version);
    m_writer.setResolution(settings.Resolution);
    m_writer.setPageLayout(settings.Layout);
    m_writer.setTitle(settings.Title);
    m_writer.setCreator(settings.Creator);
    m_buffer.open(QIODevice::WriteOnly);
    m_painter.begin(&m_writer);
}

TPdfPart::~TPdfPart()
{
    AbandonPainting(m_painter);
}

QByteArray TPdfPart::Finish()
{
    m_painter.end();
    m_buffer.close();
    return std::exchange(m_buffer.buffer(), QByteArray());
}

TParallelPdf::TParallelPdf(const QString& fileName, TPdfSettings settings, int threads, int mostPagesPerPart)
    : m_settings(std::move(settings)),
      m_threads(threads > 0 ? threads : int(std::clamp(std::thread::hardware_concurrency(), 1u, kMostThreads))),
      m_mostPagesPerPart(std::max(mostPagesPerPart, 1)), m_file(fileName)
{
}

TParallelPdf::~TParallelPdf()
{
    Stop();
}

void TParallelPdf::Stop()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_pagesChanged.notify_all();
    m_workers.Join();
}

bool TParallelPdf::Open()
{
    if (!m_file.open(QIODevice::WriteOnly)) return false;
    m_join = std::make_unique<TPdfJoin>(m_file);
    return true;
}

bool TParallelPdf::Append(const QByteArray& part)
{
    if (!m_join || !Join(part)) {
        const std::lock_guard lock(m_mutex);
        Fail();
    }
    return !m_failed;
}

bool TParallelPdf::Join(const QByteArray& part)
{
    // Flushed part by part: a disk that is full stops the print at the part that found it,
    // not only at the end.
    if (m_join->Append(part) && m_file.flush()) return true;
    LearnWhyWritingFailed();
    return false;
}

void TParallelPdf::LearnWhyWritingFailed()
{
    // A write cut short at the end of the disk or of the file-size limit tells no reason; one
    // more byte, to a file that is lost anyway, fails with it.
    m_file.write("\n", 1);
    m_file.flush();
}

void TParallelPdf::Fail()
{
    m_failed = true;
    m_stop = true;
    m_pagesChanged.notify_all();
}

void TParallelPdf::Start(int first, TMakePageDrawer makeDrawer)
{
    m_makeDrawer = std::move(makeDrawer);
    {
        const std::lock_guard lock(m_mutex);
        m_next = first;
    }
    if (m_failed) return;
    for (int t = 0; t < m_threads; ++t)
        if (!m_workers.Start([this] { Work(); })) break;
}

TParallelPdf::TClaim TParallelPdf::NextClaim(std::unique_lock<std::mutex>& lock)
{
    for (;;) {
        const int left = m_ready - m_next;
        if (m_stop || (m_last && left <= 0)) return {};
        // While more pages come, only whole parts; then the rest shared by the threads.
        if (left > 0 && (m_last || left >= m_mostPagesPerPart)) {
            const int size = m_last ? std::clamp((left + m_threads - 1) / m_threads, 1, m_mostPagesPerPart) : m_mostPagesPerPart;
            const TClaim claim{m_claimed++, m_next, m_next + size};
            m_next = claim.End;
            return claim;
        }
        m_pagesChanged.wait(lock);
    }
}

void TParallelPdf::Work()
{
    std::unique_lock lock(m_mutex);
    try {
        for (TClaim claim = NextClaim(lock); claim.Part >= 0; claim = NextClaim(lock)) Draw(claim, lock);
    } catch (...) {
        // Nothing may leave a thread: the calling thread raises it from Wait.
        if (!lock.owns_lock()) lock.lock();
        if (!m_failure) m_failure = std::current_exception();
        Fail();
        m_partDrawn.notify_one();
    }
}

void TParallelPdf::Draw(const TClaim& claim, std::unique_lock<std::mutex>& lock)
{
    lock.unlock();
    QByteArray bytes;
    {
        TPdfPart part(m_settings);
        const TDrawPdfPage draw = m_makeDrawer(part.Device());
        for (int page = claim.From; page < claim.End; ++page, ++m_drawn) {
            if (page > claim.From) part.Device().newPage();
            draw(part.Painter(), page);
        }
        bytes = part.Finish();
    }
    lock.lock();
    m_drawnParts.emplace(claim.Part, std::move(bytes));
    m_partDrawn.notify_one();
}

void TParallelPdf::AppendDrawn(std::unique_lock<std::mutex>& lock)
{
    for (auto part = m_drawnParts.find(m_appended); part != m_drawnParts.end() && !m_failed;
         part = m_drawnParts.find(m_appended)) {
        const QByteArray bytes = std::move(part->second);
        m_drawnParts.erase(part);
        lock.unlock();
        const bool appended = Join(bytes);
        lock.lock();
        ++m_appended;
        if (appended) continue;
        // The parts left are not drawn.
        Fail();
    }
}

bool TParallelPdf::PagesReady(int end, bool last)
{
    std::unique_lock lock(m_mutex);
    m_ready = std::max(m_ready, end);
    m_last = last;
    m_pagesChanged.notify_all();
    AppendDrawn(lock);
    return !m_failed;
}

bool TParallelPdf::AllDrawn() const
{
    return m_stop || (m_last && m_next >= m_ready && m_appended == m_claimed);
}

bool TParallelPdf::Wait(const std::function<void(int drawn)>& progress)
{
    std::unique_lock lock(m_mutex);
    while (!AllDrawn()) {
        // Without threads of its own the print draws here, a part at a time.
        if (m_workers.Count() == 0 && m_last) {
            if (const TClaim claim = NextClaim(lock); claim.Part >= 0) Draw(claim, lock);
        } else {
            m_partDrawn.wait_for(lock, std::chrono::milliseconds(20), [&] { return m_stop || m_drawnParts.contains(m_appended); });
        }
        AppendDrawn(lock);
        lock.unlock();
        if (progress) progress(m_drawn);
        lock.lock();
    }
    lock.unlock();
    Stop();
    if (m_failure) std::rethrow_exception(m_failure);
    return !m_failed;
}

bool TParallelPdf::Commit()
{
    if (!m_failed && m_join && !m_join->Finish()) {
        LearnWhyWritingFailed();
        m_failed = true;
    }
    if (m_failed || !m_join || !m_file.commit()) m_failed = true;
    return !m_failed;
}
