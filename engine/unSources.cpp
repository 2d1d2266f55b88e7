/*
 * Holds a table's record lists over one shared column list and tracks which of them is current.
 * Changes of the current list and of visibility go through setters that do nothing when the value
 * stays the same and otherwise announce it on the message bus. The table variant adds three fixed
 * lists and a small property tree that carries the view state to and from the companion file.
 */
#include "unSources.h"

#include "cuKnot.h"
#include "cuLocalization.h"
#include "cuUtils.h"
#include "unColumns.h"
#include "unMsgSender.h"
#include "unRecords.h"

// ---- TSources ----

TSources::TSources() : m_columns(std::make_unique<TColumns>()) {}

TSources::~TSources()
{
    while (!m_sources.empty()) m_sources.pop_back();
    m_columns.reset();
}

TRecords* TSources::AddSource(const QString& caption, TRecords* master)
{
    // The returned pointer stays valid when the vector grows, since each list lives on the heap; a
    // reference to a TSource does not.
    m_sources.push_back({caption, 0, std::make_unique<TRecords>(*m_columns, master), true});
    return m_sources.back().Records.get();
}

TRecords* TSources::AddSource(int captionMessage, TRecords* master)
{
    m_sources.push_back({QString(), captionMessage, std::make_unique<TRecords>(*m_columns, master), true});
    return m_sources.back().Records.get();
}

void TSources::SetVisible(int index, bool value)
{
    TSource& source = m_sources[size_t(index)];
    if (source.Visible == value) return;
    source.Visible = value;
    // The search starts from the list just hidden; with none visible the current index becomes -1.
    // Listeners hear of the new current list before the visibility change.
    if (m_current >= 0 && !Visible(m_current)) SetCurrent(NextVisible());
    MsgSender().Send(this, msgSourceVisibilityChanged);
}

QString TSources::Captions(int index) const
{
    const TSource& source = m_sources[size_t(index)];
    const QString caption = source.CaptionMessage ? LoadMessage(source.CaptionMessage) : source.Caption;
    const int count = source.Records->Count();
    if (count == 0) return caption;
    return QStringLiteral("%1: %2").arg(caption, IntToStrGrouped(count));
}

void TSources::SetCurrent(int index)
{
    if (index == m_current) return;
    m_current = index;
    MsgSender().Send(this, msgCurrentSourceChanged);
}

TRecords* TSources::CurrentRecords() const
{
    // The index starts at 0 before any list is added, so the upper bound matters too.
    return m_current >= 0 && m_current < Count() ? m_sources[size_t(m_current)].Records.get() : nullptr;
}

TRecord* TSources::CurrentRecord() const
{
    const TRecords* records = CurrentRecords();
    if (!records || records->ItemIndex() < 0) return nullptr;
    return records->Items(records->ItemIndex());
}

int TSources::NextVisible() const
{
    for (int i = m_current + 1; i < Count(); ++i)
        if (Visible(i)) return i;
    // Wraps around: of three lists with 1 current, the order tried is 2, 0, 1.
    for (int i = 0; i <= m_current && i < Count(); ++i)
        if (Visible(i)) return i;
    return -1;
}

// ---- TTableSources ----

TTableSources::TTableSources() : m_session(MakeNode<TProperty>(nullptr, QString()))
{
    m_horzPoz = new TIntegerProperty(m_session.get(), QStringLiteral("HorzPoz"), 0, 0, 0);
    m_selIndex = new TIntegerProperty(m_session.get(), QStringLiteral("SelIndex"), 0, 0, 0);
    m_topIndex = new TIntegerProperty(m_session.get(), QStringLiteral("TopIndex"), 0, 0, 0);
    // The order of these calls must match siAll, siSearchResults and siChosen.
    TRecords* all = AddSource(3001, nullptr);
    AddSource(3002, all);
    AddSource(3003, all);
}

TTableSources::~TTableSources()
{
    m_session.reset();
}

void TTableSources::LoadSession(TKnot& knot)
{
    // Only fills the properties: the table loads its session before its records, so no row can be
    // selected yet.
    m_session->LoadFromKnot(*knot.GetKnot(QStringLiteral("Session")));
}

void TTableSources::SaveSession(TKnot& knot)
{
    m_selIndex->SetValue(All().ItemIndex());
    m_session->SaveToKnot(*knot.GetKnot(QStringLiteral("Session")));
}
