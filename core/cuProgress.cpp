#include "cuProgress.h"

#include "baClock.h"
#include "baException.h"
#include "cuLocalization.h"
#include "cuUtils.h"

#include <cmath>

namespace {

constexpr qint64 kShowDelayMs = 200;
constexpr int kShowMaxPercent = 30;
constexpr int kShowCheckEvery = 4;
// About 30 refreshes a second: smooth enough to watch, and a million steps of a fast loop
// cost no more repaints than a slow one.
constexpr qint64 kRefreshIntervalMs = 33;

TProgressWindowFactory* g_factory = nullptr;

// (index + 1) of count in per cent, to the nearest integer (halves to the even one).
int Percent(int index, int count)
{
    return static_cast<int>(std::nearbyint((double(index) + 1) * 100 / count));
}

class TProgressData {
public:
    explicit TProgressData(const QString& caption) : m_caption(caption), m_startMs(Clock().TickMs()) {}

    void Step(const QString& text, int index, int count);
    // Brings the window up to date before it goes with this object.
    void Finish();

private:
    bool ShouldShow(int index, int count) const;
    void Refresh(qint64 now);

    QString m_caption;
    qint64 m_startMs;
    std::unique_ptr<TProgressWindow> m_window;
    // The latest step; the window catches up with it at most once a refresh interval.
    QString m_text;
    int m_index = 0;
    int m_count = 0;
    bool m_stale = false;
    // What the window shows.
    QString m_shownText;
    int m_shownPosition = -1;
    int m_shownMaximum = -1;
    qint64 m_refreshedMs = 0;
};

std::unique_ptr<TProgressData> g_progress;

void TProgressData::Step(const QString& text, int index, int count)
{
    bool refreshNow = false;
    if (!m_window) {
        if (!g_factory || !ShouldShow(index, count)) return;
        m_window = g_factory->ShowProgressWindow(m_caption.isEmpty() ? TitleText() : m_caption);
        refreshNow = true;
    }
    m_text = text;
    m_index = index;
    m_count = count;
    const qint64 now = Clock().TickMs();
    if (refreshNow || now - m_refreshedMs >= kRefreshIntervalMs) Refresh(now);
    else m_stale = true;
}

bool TProgressData::ShouldShow(int index, int count) const
{
    return index % kShowCheckEvery == 0 && Percent(index, count) <= kShowMaxPercent
        && Clock().TickMs() - m_startMs >= kShowDelayMs;
}

void TProgressData::Refresh(qint64 now)
{
    const int position = m_index + 1;
    if (position != m_shownPosition || m_count != m_shownMaximum) {
        m_window->SetBar(position, m_count);
        m_shownPosition = position;
        m_shownMaximum = m_count;
    }
    const QString text = m_text.isEmpty() ? QString::number(Percent(m_index, m_count)) + u'%' : m_text;
    if (text != m_shownText) {
        m_window->SetText(text);
        m_shownText = text;
    }
    m_window->ProcessMessages();
    m_refreshedMs = now;
    m_stale = false;
}

void TProgressData::Finish()
{
    if (m_window && m_stale) Refresh(Clock().TickMs());
}

} // namespace

void SetProgressWindowFactory(TProgressWindowFactory* factory)
{
    g_factory = factory;
}

void TProgress::Start(const QString& caption)
{
    if (g_progress) throw Exception(QStringLiteral("A progress is already running."));
    BeginWait();
    g_progress = std::make_unique<TProgressData>(caption);
}

void TProgress::Step(int index, int count)
{
    StepWithText(QString(), index, count);
}

void TProgress::StepWithText(const QString& text, int index, int count)
{
    if (!g_progress || index < 0 || index >= count) return;
    g_progress->Step(text, index, count);
}

void TProgress::Finish()
{
    if (!g_progress) return;
    EndWait();
    const std::unique_ptr<TProgressData> progress = std::move(g_progress);
    progress->Finish();
}

TProgressScope::TProgressScope(int count, const QString& caption)
{
    TProgress::Start(caption);
    TProgress::Step(0, count);
}

TProgressScope::~TProgressScope()
{
    TProgress::Finish();
}
