/*
 * Keeps a table's columns in order, with their settings, and announces changes through MsgSender.
 * A changed property reaches TColumn::PropertiesChanged, which recompiles the formula and lets the
 * owning TColumns send msgColumnChanged. Columns join and leave a list through SetOwner, which
 * calls Add or Remove; both renumber the columns before they send. The list owns its columns, and
 * deleting one takes it out of the list. Assign, Clear, ShowOnly and LoadFromKnot mute the list's
 * messages and send a single one at the end, while EnsureRealColumns announces each new column.
 */
#include "unColumns.h"

#include "baException.h"
#include "cuKnot.h"
#include "cuLocalization.h"
#include "unFormulaCalculator.h"
#include "unMsgSender.h"
#include "unOptions.h"
#include "unValues.h"

#include <QSet>

#include <algorithm>
#include <optional>

namespace {

constexpr int kChoiceIndent = 21;

// Enumerations store their default as the empty code and the others as "1", "2", ...
QStringList EnumCodes(int count)
{
    // EnumCodes(4) gives the empty code, "1", "2" and "3".
    QStringList codes{QString()};
    for (int i = 1; i < count; ++i) codes.append(QString::number(i));
    return codes;
}

} // namespace

QString TooManyColumnsText()
{
    // The message text marks the place of the number with "%d", which QString::arg does not fill,
    // so it is replaced as text.
    return LoadMessage(3057).replace(QLatin1String("%d"), QString::number(kMaxColumns));
}

// ---- TColumnProperties ----

TColumnProperties::TColumnProperties(bool isVirtual)
    : TProperty(nullptr, QString()),
      m_alignment(new TEnumProperty(this, QStringLiteral("Alignment"), EnumCodes(4))),
      m_caption(new TStringProperty(this, QStringLiteral("Caption"), QString())),
      m_description(new TStringProperty(this, QStringLiteral("Description"), QString())),
      m_sortCaseSensitive(new TBooleanProperty(this, QStringLiteral("SortCaseSensitive"), false)),
      m_toExport(new TBooleanProperty(this, QStringLiteral("ToExport"), true)),
      m_toPrint(new TBooleanProperty(this, QStringLiteral("ToPrint"), true)),
      m_visible(new TBooleanProperty(this, QStringLiteral("Visible"), true)),
      m_showInCard(new TBooleanProperty(this, QStringLiteral("ShowInCard"), true)),
      m_width(new TIntegerProperty(this, QStringLiteral("Width"), 100, 7, 1000))
{
    // A virtual column gets a formula and none of the properties made below, which is why
    // TColumn's accessors test those pointers before use.
    if (isVirtual) {
        m_formula = new TStringProperty(this, QStringLiteral("Formula"), QString());
        return;
    }
    m_type = new TEnumProperty(this, QStringLiteral("Type"), EnumCodes(5));
    m_default = new TStringProperty(this, QStringLiteral("Default"), QString());
    m_resetToDefault = new TBooleanProperty(this, QStringLiteral("ResetToDefaultValueOnEdit"), false);
    m_editor = new TEnumProperty(this, QStringLiteral("Editor"), EnumCodes(5));
    m_uniqueValues = new TBooleanProperty(this, QStringLiteral("UniqueValues"), false);
    m_filledValues = new TBooleanProperty(this, QStringLiteral("FilledValues"), false);
    m_copyValueByRecordDup = new TBooleanProperty(this, QStringLiteral("CopyValueByRecordDup"), true);
}

// ---- TColumn ----

TColumn::TColumn(bool isVirtual) : m_properties(MakeNode<TColumnProperties>(isVirtual))
{
    if (isVirtual) {
        m_calculator = std::make_unique<TFormulaCalculator>();
        m_calculator->SetFormula(QString());
    }
    m_properties->AddNotifyEvent(TItfNotifyEvent::Make<&TColumn::PropertiesChanged>(this));
}

TColumn::~TColumn()
{
    // Leaving the list comes first, so that msgColumnRemoved goes out while the column still has
    // its properties and calculator.
    SetOwner(nullptr);
    m_calculator.reset();
    m_properties->RemoveNotifyEvent(TItfNotifyEvent::Make<&TColumn::PropertiesChanged>(this));
}

// Keys are matched by name, so a column of the other kind passes the settings both share.
void TColumn::Assign(const TColumn& other)
{
    // Each BeginUpdate needs its EndUpdate, also when an assignment throws; hence the catch that
    // ends the update and passes the exception on.
    m_properties->BeginUpdate();
    try {
        for (TProperty* to = m_properties->FirstProperty(); to; to = to->NextProperty())
            for (const TProperty* from = other.m_properties->FirstProperty(); from; from = from->NextProperty())
                if (from->Name() == to->Name()) to->Assign(*from);
    } catch (...) {
        m_properties->EndUpdate();
        throw;
    }
    m_properties->EndUpdate();
}

TColumnAlignment TColumn::Alignment() const
{
    return TColumnAlignment(m_properties->Alignment().Value());
}

void TColumn::SetAlignment(TColumnAlignment value)
{
    m_properties->Alignment().SetValue(value);
}

QString TColumn::Caption() const
{
    return m_properties->Caption().Value();
}

void TColumn::SetCaption(const QString& value)
{
    m_properties->Caption().SetValue(value);
}

bool TColumn::SortCaseSensitive() const
{
    return m_properties->SortCaseSensitive().Value();
}

void TColumn::SetSortCaseSensitive(bool value)
{
    m_properties->SortCaseSensitive().SetValue(value);
}

bool TColumn::ToExport() const
{
    return m_properties->ToExport().Value();
}

void TColumn::SetToExport(bool value)
{
    m_properties->ToExport().SetValue(value);
}

bool TColumn::ToPrint() const
{
    return m_properties->ToPrint().Value();
}

void TColumn::SetToPrint(bool value)
{
    m_properties->ToPrint().SetValue(value);
}

bool TColumn::Visible() const
{
    return m_properties->Visible().Value();
}

void TColumn::SetVisible(bool value)
{
    m_properties->Visible().SetValue(value);
}

int TColumn::Width() const
{
    return m_properties->Width().Value();
}

void TColumn::SetWidth(int value)
{
    m_properties->Width().SetValue(value);
}

TColumnType TColumn::ColumnType() const
{
    // A virtual column has no Type property and counts as ctGeneral. The other getters for
    // settings of real columns have such a fallback too, and their setters do nothing on a virtual
    // column.
    return m_properties->Type() ? TColumnType(m_properties->Type()->Value()) : ctGeneral;
}

void TColumn::SetColumnType(TColumnType value)
{
    if (m_properties->Type()) m_properties->Type()->SetValue(value);
}

QString TColumn::DefaultValue() const
{
    return m_properties->Default() ? m_properties->Default()->Value() : QString();
}

void TColumn::SetDefaultValue(const QString& value)
{
    if (m_properties->Default()) m_properties->Default()->SetValue(value);
}

TColumnEditor TColumn::Editor() const
{
    return m_properties->Editor() ? TColumnEditor(m_properties->Editor()->Value()) : ceDropDownList;
}

void TColumn::SetEditor(TColumnEditor value)
{
    if (m_properties->Editor()) m_properties->Editor()->SetValue(value);
}

bool TColumn::UniqueValues() const
{
    return m_properties->UniqueValues() && m_properties->UniqueValues()->Value();
}

void TColumn::SetUniqueValues(bool value)
{
    if (m_properties->UniqueValues()) m_properties->UniqueValues()->SetValue(value);
}

bool TColumn::FilledValues() const
{
    return m_properties->FilledValues() && m_properties->FilledValues()->Value();
}

void TColumn::SetFilledValues(bool value)
{
    if (m_properties->FilledValues()) m_properties->FilledValues()->SetValue(value);
}

QString TColumn::HintText() const
{
    const QString description = m_properties->Description().Value();
    return description.isEmpty() ? Caption() : Caption() + QStringLiteral("\r\n") + description;
}

int TColumn::ChoiceIndent() const
{
    if (!m_owner || !Visible()) return 0;
    const TMainCategory& main = ::Options().Main();
    if (!main.UseChoice().Value() || !main.UseChecksForChoice().Value()) return 0;
    // Only the first visible column makes room for the check box; one visible column further left
    // is enough to rule this one out.
    for (int i = 0; i < m_position; ++i)
        if (m_owner->Columns(i)->Visible()) return 0;
    return kChoiceIndent;
}

int TColumn::Left() const
{
    if (!m_owner) return 0;
    // Hidden columns take no room. With visible columns 100 wide plus an indent of 21 and 50 wide,
    // the next one starts at 171.
    int left = 0;
    for (int i = 0; i < m_position; ++i) {
        const TColumn* column = m_owner->Columns(i);
        if (column->Visible()) left += column->Width() + column->ChoiceIndent();
    }
    return left;
}

void TColumn::LoadFromNode(const TKnot& knot)
{
    {
        // The messages that single properties cause are held back while they load; ColumnChanged
        // below then reports the load as one change.
        std::optional<TMsgMuteGuard> mute;
        if (m_owner) mute.emplace(MsgSender(), m_owner);
        m_properties->LoadFromKnot(knot);
    }
    Recompile();
    if (m_owner) m_owner->ColumnChanged(this);
}

void TColumn::SaveToKnot(TKnot& knot) const
{
    m_properties->SaveToKnot(knot);
}

void TColumn::SetIndex(int index)
{
    if (m_owner && index != m_position) m_owner->Move(this, index);
}

void TColumn::SetOwner(TColumns* columns)
{
    // Remove sets m_owner to null and Add sets it to the new list. If the new list is full, Add
    // throws and the column is left without an owner, already out of its former list.
    if (columns == m_owner) return;
    if (m_owner) m_owner->Remove(this);
    if (columns) columns->Add(this);
}

void TColumn::PropertiesChanged(TItfObject*, NativeInt, NativeInt, NativeInt)
{
    // The formula is renewed before the message, so that receivers who read the column find its
    // calculator up to date.
    Recompile();
    if (m_owner) m_owner->ColumnChanged(this);
}

void TColumn::Recompile()
{
    // The calculator and the Formula property both exist exactly in virtual columns, so testing
    // the one is enough to use the other.
    if (m_calculator) m_calculator->SetFormula(m_properties->Formula()->Value());
}

// ---- TColumns ----

TColumns::TColumns() = default;

TColumns::~TColumns()
{
    Clear();
}

TColumn* TColumns::AddNew(bool isVirtual)
{
    return AppendNew(isVirtual);
}

// The list takes the column over only when the append succeeded; otherwise it is freed here.
TColumn* TColumns::AppendNew(bool isVirtual)
{
    auto column = std::make_unique<TColumn>(isVirtual);
    column->SetOwner(this);
    return column.release();
}

void TColumns::Add(TColumn* column)
{
    // The check comes before any change, so a refused column leaves the list as it was.
    if (Count() >= kMaxColumns) throw Exception(TooManyColumnsText());
    m_items.push_back(column);
    column->m_owner = this;
    Renumber();
    MsgSender().Send(this, msgColumnAdded, 0, NativeInt(column));
}

void TColumns::Remove(TColumn* column)
{
    // The index is reset below, but the message has to tell which data index the column had; it is
    // -1 for a virtual column.
    const int formerDataIndex = column->m_dataIndex;
    m_items.erase(m_items.begin() + column->m_position);
    column->m_owner = nullptr;
    column->m_position = -1;
    column->m_dataIndex = -1;
    Renumber();
    MsgSender().Send(this, msgColumnRemoved, formerDataIndex, NativeInt(column));
}

void TColumns::Move(TColumn* column, int index)
{
    // The index is the column's place once it has been taken out: moving A to 2 in A, B, C, D
    // gives B, C, A, D.
    if (index < 0 || index >= Count())
        throw Exception(QStringLiteral("List index out of bounds (%1)").arg(index));
    const int formerDataIndex = column->m_dataIndex;
    m_items.erase(m_items.begin() + column->m_position);
    m_items.insert(m_items.begin() + index, column);
    Renumber();
    MsgSender().Send(this, msgColumnMoved, formerDataIndex, NativeInt(column));
}

void TColumns::Renumber()
{
    // Positions count all columns, data indexes just the real ones. For real, virtual, real the
    // positions are 0, 1, 2, the data indexes 0, -1, 1, and m_realCount ends at 2. Every change of
    // order or membership has to pass through here.
    m_realCount = 0;
    for (int i = 0; i < Count(); ++i) {
        TColumn* column = m_items[size_t(i)];
        column->m_position = i;
        column->m_dataIndex = column->IsReal() ? m_realCount++ : -1;
    }
}

void TColumns::ColumnChanged(TColumn* column)
{
    MsgSender().Send(this, msgColumnChanged, 0, NativeInt(column));
}

void TColumns::Assign(const TColumns& other)
{
    // Clear would delete the columns that are about to be copied.
    if (&other == this) return;
    {
        TMsgMuteGuard mute(MsgSender(), this);
        Clear();
        for (const TColumn* column : other) AppendNew(column->IsVirtual())->Assign(*column);
    }
    MsgSender().Send(this, msgColumnsReset);
}

void TColumns::Clear()
{
    // An empty list sends no message. Otherwise each delete below shortens m_items by itself,
    // since the destructor of TColumn calls SetOwner(nullptr) and so Remove; that is what ends the
    // loop. Starting from the back avoids moving the remaining entries.
    if (m_items.empty()) return;
    {
        TMsgMuteGuard mute(MsgSender(), this);
        while (!m_items.empty()) delete m_items.back();
    }
    MsgSender().Send(this, msgColumnsReset);
}

void TColumns::ShowOnly(const TColumn* column)
{
    {
        TMsgMuteGuard mute(MsgSender(), this);
        // Each SetVisible that changes a column would lead to a msgColumnChanged of its own but
        // for the mute. With null, or a column of another list, all columns are hidden.
        for (TColumn* each : m_items) each->SetVisible(each == column);
    }
    MsgSender().Send(this, msgColumnsVisibleChanged);
}

TColumn* TColumns::ColumnAt(int x) const
{
    // x counts from the left edge of the first visible column and is reduced by each column
    // passed. With widths of 121 (indent included) and 50, x = 130 leaves 9 and gives the second
    // column, while 171 gives null. A negative x gives the first visible column.
    for (TColumn* column : m_items) {
        if (!column->Visible()) continue;
        const int width = column->Width() + column->ChoiceIndent();
        if (x < width) return column;
        x -= width;
    }
    return nullptr;
}

int TColumns::TotalWidth() const
{
    int total = 0;
    for (const TColumn* column : m_items)
        if (column->Visible()) total += column->Width() + column->ChoiceIndent();
    return total;
}

TColumn* TColumns::FindByCaption(const QString& caption) const
{
    // The search runs from the end, so of several columns with the same caption the last one is
    // found.
    for (auto it = m_items.rbegin(); it != m_items.rend(); ++it)
        if (SameTextAZ((*it)->Caption(), caption)) return *it;
    return nullptr;
}

namespace {

// The letters a-z as A-Z, as SameTextAZ compares.
QString FoldAZ(QString text)
{
    // Letters outside a-z stay as they are, so captions that differ in the case of an accented
    // letter count as different.
    for (QChar& c : text)
        if (c >= u'a' && c <= u'z') c = QChar(c.unicode() - (u'a' - u'A'));
    return text;
}

} // namespace

QString TColumns::UniqueCaption(bool isVirtual) const
{
    return UniqueCaptions(isVirtual, 1).front();
}

QStringList TColumns::UniqueCaptions(bool isVirtual, int count) const
{
    // One set of the captions: trying each number against every column would cost the
    // square of the column count per caption.
    QSet<QString> taken;
    taken.reserve(Count());
    for (const TColumn* column : m_items) taken.insert(FoldAZ(column->Caption()));
    const QString base = LoadMessage(isVirtual ? 3006 : 3005);
    QStringList captions;
    // Numbers in use are passed over: with 1 and 3 taken and a count of 2, the captions end in 2
    // and 4. As n only rises, the new captions also differ from each other.
    for (int n = 1; captions.size() < count; ++n) {
        QString caption = base + QString::number(n);
        if (!taken.contains(FoldAZ(caption))) captions.append(caption);
    }
    return captions;
}

void TColumns::MakeRoomForRealColumns(int n)
{
    const int missing = RealColumnsMissing(n);
    // The columns are collected first because deleting one changes m_items under the iterator.
    // Virtual columns go from the end, no more than needed: with a limit of 10, 6 real and 3
    // virtual columns and n = 8, two are missing, 9 + 2 is one too many, and the last virtual
    // column goes.
    std::vector<TColumn*> surplus;
    for (auto it = m_items.rbegin(); it != m_items.rend() && Count() - int(surplus.size()) + missing > kMaxColumns; ++it)
        if (!(*it)->IsReal()) surplus.push_back(*it);
    // One by one, each announced: a reset would make the record lists drop their records.
    for (TColumn* column : surplus) delete column;
}

int TColumns::RealColumnsMissing(int n) const
{
    const int missing = std::max(0, n - RealCount());
    // A list without real columns gets three when n is 0 or less. Otherwise the plain difference
    // counts: n = 5 with 3 real columns gives 2, and n = 2 with none gives 2.
    return missing == 0 && RealCount() == 0 ? 3 : missing;
}

void TColumns::EnsureRealColumns(int n)
{
    const int missing = RealColumnsMissing(n);
    std::vector<TColumn*> added;
    // Sent once the mute is over, so that receivers meet the list with all its new columns in
    // place, not half filled.
    auto announce = [&] {
        for (TColumn* column : added) MsgSender().Send(this, msgColumnAdded, 0, NativeInt(column));
    };
    // The mute guard lives inside the try block and is gone before the catch runs. The columns
    // added before a failure stay in the list and are therefore announced too.
    try {
        TMsgMuteGuard mute(MsgSender(), this);
        // All at once: a caption for each in turn would look through every column each time.
        const QStringList captions = UniqueCaptions(false, std::max(missing, 0));
        for (int i = 0; i < missing; ++i) {
            auto column = std::make_unique<TColumn>(false);
            column->SetCaption(captions[i]);
            column->SetOwner(this);
            added.push_back(column.release());
        }
    } catch (...) {
        announce();
        throw;
    }
    announce();
}

void TColumns::LoadFromKnot(const TKnot& knot)
{
    {
        TMsgMuteGuard mute(MsgSender(), this);
        Clear();
        // Elements with other names are skipped and do not count towards the limit; column
        // elements beyond kMaxColumns are not read.
        for (const TKnot* child = knot.FirstKnot(); child && Count() < kMaxColumns; child = child->NextKnot()) {
            const bool isReal = child->Name() == QLatin1String("Column");
            if (!isReal && child->Name() != QLatin1String("VirtualColumn")) continue;
            AppendNew(!isReal)->LoadFromNode(*child);
        }
    }
    MsgSender().Send(this, msgColumnsReset);
}

void TColumns::SaveToKnot(TKnot& knot) const
{
    // WriteColumnsToKnot only appends, so the children of an earlier save have to be removed here.
    knot.TNode::Clear();
    WriteColumnsToKnot(knot, m_items);
}

void WriteColumnsToKnot(TKnot& knot, std::span<TColumn* const> columns)
{
    knot.IncludeKeepChildren();
    for (const TColumn* column : columns)
        column->SaveToKnot(*knot.AddKnot(column->IsReal() ? QStringLiteral("Column") : QStringLiteral("VirtualColumn")));
}
