#include "unTableTestSupport.h"

#include "cuLocalization.h"
#include "cuProgress.h"
#include "cuUndoRedo.h"
#include "unAutomatedTasks.h"
#include "unColumns.h"
#include "unMsgSender.h"
#include "unSources.h"

#include <QLocale>

#include <algorithm>
#include <climits>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

TATPosition Index(int number)
{
    return {apSymbolIndex, QString(), number};
}

TATPosition FromEnd(int number)
{
    return {apSymbolIndexFromEnd, QString(), number};
}

TATPosition Sub(TATPositionKind kind, const char* text)
{
    return {kind, QString::fromUtf8(text), 0};
}

// A table of three real columns and one virtual column (the first value in upper case),
// and, as the automated tasks wizard builds it, a list "Preview" over its "All" on a copy
// of its column list, which the task works on.
class AutomatedTaskTest : public TTableTestBase {
protected:
    void SetUp() override
    {
        TTableTestBase::SetUp();
        TColumns& columns = m_table.Sources().Columns();
        columns.EnsureRealColumns(3);
        columns.AddNew(true)->Properties().Formula()->SetValue(QStringLiteral("UpperCase(#1)"));
        for (const char* row : {"ab,1,x", "cd,2,y", "ef,3,z", "gh,4,w"})
            All().Add(new TRecord(TFieldValues(QString::fromUtf8(row).split(u','))));
        m_table.UndoRedo().Clear();
        m_table.UndoRedo().ResetModified();
        m_preview.Columns().Assign(columns);
        m_list = m_preview.AddSource(QStringLiteral("Preview"), &All());
        m_list->AddList(All());
        m_task.SetRecords(m_list);
    }

    TRecords& All() const { return m_table.Sources().All(); }
    // Column i of the copy that the task works on.
    const TColumn* Copied(int i) const { return m_preview.Columns()[i]; }
    // The new values of the task for the column over the whole list, joined by ','.
    std::string NewValues(const TColumn* column) const
    {
        QStringList values;
        for (int i = 0; i < m_list->Count(); ++i) values.append(m_task.GetNewValue(i, *column));
        return values.join(u',').toStdString();
    }
    // A task of the kind on column 0 of a list holding one record with the value.
    static std::string NewValue(TAutomatedTask task, const QString& value)
    {
        TColumns columns;
        columns.EnsureRealColumns(1);
        TRecords records(columns);
        records.Add(new TRecord(TFieldValues(QStringList{value})));
        task.SetRecords(&records);
        task.SetColumn(columns[0]);
        return task.GetNewValue(0, *columns[0]).toStdString();
    }

    TTable m_table;
    TSources m_preview;
    TRecords* m_list = nullptr;
    TAutomatedTask m_task;
};

TEST_F(AutomatedTaskTest, KindsHaveTheirCaptionsAndFlags)
{
    Localization().SetLanguage(1033);
    struct TCase {
        TAutomatedTaskKind kind;
        const char* name;
        int flags;
    };
    const TCase cases[] = {
        {atFill, "Fill", afColumns | afPasteData},
        {atInsert, "Insert", afOneColumn | afPosition | afPasteData},
        {atReplace, "Replace", afOneColumn | afInterval | afPasteData},
        {atDelete, "Delete", afOneColumn | afInterval},
        {atUpperCase, "Upper case", afOneColumn | afInterval},
        {atLowerCase, "Lower case", afOneColumn | afInterval},
        {atInvertCase, "Invert register", afOneColumn | afInterval},
        {atTrim, "Delete leading and trailing blanks", afColumns},
    };
    for (const TCase& each : cases) {
        SCOPED_TRACE(each.name);
        EXPECT_EQ(TAutomatedTask::GetKindName(each.kind).toStdString(), each.name);
        EXPECT_EQ(TAutomatedTask::GetKindFlags(each.kind), each.flags);
    }
    Localization().SetLanguage(0);
}

TEST_F(AutomatedTaskTest, ANewTaskFillsNothingAndHasEmptySettings)
{
    const TAutomatedTask task;
    EXPECT_EQ(task.Kind(), atFill);
    EXPECT_EQ(task.Records(), nullptr);
    EXPECT_EQ(task.Column(), nullptr);
    EXPECT_TRUE(task.Columns().empty());
    EXPECT_EQ(task.PasteData().Mode, pdText);
    EXPECT_TRUE(task.PasteData().Text.isEmpty());
    EXPECT_EQ(task.Interval().EndPos.Kind, apSymbolIndex);
    for (const TColumn* column : m_preview.Columns()) EXPECT_FALSE(task.AffectsColumn(*column));
}

TEST_F(AutomatedTaskTest, PositionsAreFoundByKindAndClampedIntoTheValue)
{
    struct TCase {
        TATPosition position;
        const char* value;
        qsizetype expected;
    };
    const TCase cases[] = {
        {Index(2), "abcd", 2},
        {Index(0), "abcd", 0},
        {Index(99), "abcd", 4},
        {Index(-3), "abcd", 0},
        {Index(INT_MAX), "", 0},
        {FromEnd(1), "abcd", 3},
        {FromEnd(0), "abcd", 4},
        {FromEnd(-5), "abcd", 4},
        {FromEnd(INT_MIN), "abcd", 4}, // no overflow on the way
        {FromEnd(9), "abcd", 0},
        // The first occurrence, case-sensitive; absent or empty gives the start.
        {Sub(apSubstrBegin, "b"), "abcabc", 1},
        {Sub(apSubstrEnd, "bc"), "abcabc", 3},
        {Sub(apSubstrBegin, "B"), "abcabc", 0},
        {Sub(apSubstrEnd, "x"), "abcd", 0},
        {Sub(apSubstrEnd, ""), "abcd", 0},
        {Sub(apSubstrBegin, "abcde"), "abcd", 0},
        // The last occurrence; absent, empty or longer gives the end.
        {Sub(apSubstrBeginFromEnd, "bc"), "abcabc", 4},
        {Sub(apSubstrEndFromEnd, "ab"), "abcabc", 5},
        {Sub(apSubstrBeginFromEnd, "abcd"), "abcd", 0},
        {Sub(apSubstrEndFromEnd, "abcd"), "abcd", 4},
        {Sub(apSubstrBeginFromEnd, "x"), "abcd", 4},
        {Sub(apSubstrEndFromEnd, "x"), "abcd", 4},
        {Sub(apSubstrBeginFromEnd, ""), "abcd", 4},
        {Sub(apSubstrBeginFromEnd, "abcde"), "abcd", 4},
        {Sub(apSubstrBeginFromEnd, "aa"), "aaa", 1},
        // Offsets count UTF-16 units: the emoji is two, and one unit from the end of a😀 lies
        // between them, so the position moves behind the emoji.
        {Sub(apSubstrEnd, "😀"), "a😀b", 3},
        {FromEnd(1), "a😀", 3},
        {FromEnd(2), "a😀", 1},
    };
    for (const TCase& each : cases) {
        SCOPED_TRACE(std::string(each.value) + " / " + each.position.SubText.toStdString() + " / "
                     + std::to_string(each.position.Kind) + " " + std::to_string(each.position.Number));
        EXPECT_EQ(TAutomatedTask::FindPosition(each.position, QString::fromUtf8(each.value)), each.expected);
    }
}

TEST_F(AutomatedTaskTest, EveryKindComputesItsNewValue)
{
    const TATInterval inner{Index(1), FromEnd(1)};
    const TATInterval whole{Index(0), FromEnd(0)};
    struct TCase {
        TAutomatedTaskKind kind;
        TATPosition position;
        TATInterval interval;
        const char* paste;
        const char* value;
        const char* expected;
    };
    const TCase cases[] = {
        {atFill, {}, {}, "X", "abcd", "X"},
        {atFill, {}, {}, "", "abcd", ""},
        {atInsert, Index(2), {}, "X", "abcd", "abXcd"},
        {atInsert, Index(0), {}, "X", "abcd", "Xabcd"},
        {atInsert, Index(99), {}, "X", "abcd", "abcdX"},
        {atInsert, Sub(apSubstrEnd, "b"), {}, "X", "abcd", "abXcd"},
        {atInsert, Sub(apSubstrEnd, "q"), {}, "X", "abcd", "Xabcd"},
        {atInsert, Sub(apSubstrBeginFromEnd, "q"), {}, "X", "abcd", "abcdX"},
        {atInsert, Index(0), {}, "X", "", "X"},
        {atDelete, {}, inner, "", "abcd", "ad"},
        {atUpperCase, {}, inner, "", "abcd", "aBCd"},
        {atReplace, {}, inner, "X", "abcd", "aXd"},
        // Begin after end: the same interval.
        {atDelete, {}, {FromEnd(1), Index(1)}, "", "abcd", "ad"},
        {atUpperCase, {}, {FromEnd(1), Index(1)}, "", "abcd", "aBCd"},
        {atReplace, {}, {FromEnd(1), Index(1)}, "X", "abcd", "aXd"},
        // The default interval of the wizard is the whole value.
        {atDelete, {}, whole, "", "abcd", ""},
        {atReplace, {}, whole, "X", "abcd", "X"},
        {atUpperCase, {}, whole, "", "abcé", "ABCÉ"},
        {atLowerCase, {}, whole, "", "ABCÉ", "abcé"},
        {atInvertCase, {}, whole, "", "aB1", "Ab1"},
        {atInvertCase, {}, whole, "", "éÉ 1-", "Éé 1-"},
        // An empty interval changes nothing, a Replace on one inserts.
        {atUpperCase, {}, {Index(2), Index(2)}, "", "abcd", "abcd"},
        {atReplace, {}, {Index(2), Index(2)}, "X", "abcd", "abXcd"},
        {atDelete, {}, {Sub(apSubstrBegin, "b"), Sub(apSubstrEnd, "c")}, "", "abcd", "ad"},
        {atLowerCase, {}, inner, "", "", ""},
        // Trim removes codes 0 to 32 only.
        {atTrim, {}, {}, "", " \t\r\n\x01" "a b\x1f ", "a b"},
        {atTrim, {}, {}, "", "\u00a0a\u00a0", "\u00a0a\u00a0"},
        {atTrim, {}, {}, "", "   ", ""},
    };
    for (const TCase& each : cases) {
        SCOPED_TRACE(std::to_string(each.kind) + " " + each.value);
        TAutomatedTask task;
        task.SetKind(each.kind);
        task.Position() = each.position;
        task.Interval() = each.interval;
        task.PasteData().Text = QString::fromUtf8(each.paste);
        EXPECT_EQ(NewValue(task, QString::fromUtf8(each.value)), each.expected);
    }
}

// 😀 is two UTF-16 units: positions count them, but one that falls between them moves
// behind the emoji, for the marks of the wizard (which show these offsets) and for every
// kind of task alike.
TEST_F(AutomatedTaskTest, NoPositionSplitsACharacterOfTwoUnits)
{
    const QString value = QString::fromUtf8("😀x");
    const QString high(value[0]);
    const QString low(value[1]);
    struct TPlace {
        TATPosition position;
        qsizetype offset;
    };
    const TPlace places[] = {
        {Index(0), 0},   {Index(1), 2},   {Index(2), 2},   {Index(3), 3},
        {FromEnd(0), 3}, {FromEnd(1), 2}, {FromEnd(2), 2}, {FromEnd(3), 0},
        {{apSubstrEnd, high, 0}, 2},          {{apSubstrBegin, low, 0}, 2},
        {{apSubstrEndFromEnd, high, 0}, 2},   {{apSubstrBeginFromEnd, low, 0}, 2},
    };
    // What each kind makes of the value between two offsets (a before b).
    struct TChange {
        TAutomatedTaskKind kind;
        std::map<std::pair<qsizetype, qsizetype>, const char*> results;
    };
    const TChange changes[] = {
        {atInsert, {{{0, 0}, "-😀x"}, {{2, 2}, "😀-x"}, {{3, 3}, "😀x-"}}},
        {atReplace, {{{0, 0}, "-😀x"}, {{0, 2}, "-x"}, {{0, 3}, "-"}, {{2, 2}, "😀-x"}, {{2, 3}, "😀-"}, {{3, 3}, "😀x-"}}},
        {atDelete, {{{0, 0}, "😀x"}, {{0, 2}, "x"}, {{0, 3}, ""}, {{2, 2}, "😀x"}, {{2, 3}, "😀"}, {{3, 3}, "😀x"}}},
        {atUpperCase, {{{0, 0}, "😀x"}, {{0, 2}, "😀x"}, {{0, 3}, "😀X"}, {{2, 2}, "😀x"}, {{2, 3}, "😀X"}, {{3, 3}, "😀x"}}},
        {atLowerCase, {{{0, 0}, "😀x"}, {{0, 2}, "😀x"}, {{0, 3}, "😀x"}, {{2, 2}, "😀x"}, {{2, 3}, "😀x"}, {{3, 3}, "😀x"}}},
        {atInvertCase, {{{0, 0}, "😀x"}, {{0, 2}, "😀x"}, {{0, 3}, "😀X"}, {{2, 2}, "😀x"}, {{2, 3}, "😀X"}, {{3, 3}, "😀x"}}},
    };
    for (const TPlace& begin : places) {
        SCOPED_TRACE(std::to_string(begin.position.Kind) + " " + std::to_string(begin.position.Number));
        EXPECT_EQ(TAutomatedTask::FindPosition(begin.position, value), begin.offset);
        for (const TChange& change : changes) {
            for (const TPlace& end : places) {
                if (change.kind == atInsert && &end != &begin) continue; // one position
                SCOPED_TRACE(std::to_string(change.kind) + " to " + std::to_string(end.position.Kind) + " "
                             + std::to_string(end.position.Number));
                TAutomatedTask task;
                task.SetKind(change.kind);
                task.Position() = begin.position;
                task.Interval() = {begin.position, end.position};
                task.PasteData().Text = QStringLiteral("-");
                const auto interval = std::minmax(begin.offset, end.offset);
                EXPECT_EQ(NewValue(task, value), change.results.at(interval));
            }
        }
    }
}

// Case changes map the whole text by the user's locale: letters that take their case from
// the language or from their neighbours, and letters whose other case is longer.
TEST_F(AutomatedTaskTest, CaseChangesFollowTheLocaleAndKeepLettersThatChangeLength)
{
    const QLocale before;
    const TATInterval whole{Index(0), FromEnd(0)};
    struct TCase {
        const char* locale;
        TAutomatedTaskKind kind;
        TATInterval interval;
        const char* value;
        const char* expected;
    };
    const TCase cases[] = {
        {"tr_TR", atUpperCase, whole, "istanbul", "İSTANBUL"},
        {"tr_TR", atLowerCase, whole, "ISTANBUL İzmir", "ıstanbul izmir"},
        {"tr_TR", atInvertCase, whole, "iIİı", "İıiI"},
        {"az_AZ", atUpperCase, whole, "bir", "BİR"},
        {"en_US", atUpperCase, whole, "istanbul", "ISTANBUL"},
        {"en_US", atLowerCase, whole, "ISTANBUL", "istanbul"},
        // The final sigma, at the end of a word only.
        {"el_GR", atLowerCase, whole, "ΟΔΟΣ ΣΟΦΌΣ", "οδος σοφός"},
        {"el_GR", atInvertCase, whole, "ΟΔΟΣ ΣΟΦΌΣ", "οδος σοφός"},
        // Inside an interval the final form looks at the letters around it in the value.
        {"el_GR", atLowerCase, {Index(0), Index(4)}, "ΟΔΟΣΟΣ", "οδοσΟΣ"},
        {"el_GR", atLowerCase, {Index(3), Index(4)}, "ΟΔΟΣ ΟΔΟΣ", "ΟΔΟς ΟΔΟΣ"},
        {"el_GR", atLowerCase, {Index(0), Index(1)}, "ΣΣ", "σΣ"},
        {"el_GR", atInvertCase, whole, "ΟΣa ΟΣ", "οσA ος"},
        // ß has no one-letter upper case; the head and tail stay where they were.
        {"de_DE", atUpperCase, whole, "straße", "STRASSE"},
        {"de_DE", atUpperCase, {Index(3), FromEnd(1)}, "straße", "strASSe"},
        {"de_DE", atInvertCase, whole, "Straße", "sTRASSE"},
        {"de_DE", atLowerCase, whole, "STRASSE", "strasse"},
        // Letters beyond the first 65,536 are pairs of units, mapped as one character.
        {"en_US", atUpperCase, whole, "𐐨x", "𐐀X"},
        {"en_US", atInvertCase, whole, "𐐨𐐀", "𐐀𐐨"},
    };
    for (const TCase& each : cases) {
        SCOPED_TRACE(std::string(each.locale) + " " + std::to_string(each.kind) + " " + each.value);
        QLocale::setDefault(QLocale(QString::fromLatin1(each.locale)));
        TAutomatedTask task;
        task.SetKind(each.kind);
        task.Interval() = each.interval;
        EXPECT_EQ(NewValue(task, QString::fromUtf8(each.value)), each.expected);
    }
    QLocale::setDefault(before);
}

TEST_F(AutomatedTaskTest, PasteDataComesFromTextCounterOrColumn)
{
    m_task.SetKind(atInsert);
    m_task.SetColumn(Copied(2));
    m_task.Position() = FromEnd(0);
    struct TCase {
        TPasteData paste;
        const char* expected;
    };
    const TCase cases[] = {
        {{pdText, QStringLiteral("-"), 7, 7, Copied(0)}, "x-,y-,z-,w-"},
        {{pdCounter, QStringLiteral("-"), 10, 5, nullptr}, "x10,y15,z20,w25"},
        {{pdCounter, {}, 10, 0, nullptr}, "x10,y10,z10,w10"},
        {{pdCounter, {}, 0, -3, nullptr}, "x0,y-3,z-6,w-9"},
        // Beyond the 32-bit range the counter goes on in 64 bits.
        {{pdCounter, {}, INT_MAX, INT_MAX, nullptr}, "x2147483647,y4294967294,z6442450941,w8589934588"},
        {{pdCounter, {}, INT_MIN, INT_MIN, nullptr}, "x-2147483648,y-4294967296,z-6442450944,w-8589934592"},
        {{pdColumn, {}, 0, 0, Copied(1)}, "x1,y2,z3,w4"},
        {{pdColumn, {}, 0, 0, Copied(3)}, "xAB,yCD,zEF,wGH"}, // a virtual column serves too
        {{pdColumn, {}, 0, 0, nullptr}, "x,y,z,w"},
    };
    for (const TCase& each : cases) {
        SCOPED_TRACE(each.expected);
        m_task.PasteData() = each.paste;
        EXPECT_EQ(NewValues(Copied(2)), each.expected);
    }
}

TEST_F(AutomatedTaskTest, TheCounterCountsTheRecordsOfTheListInItsOrder)
{
    m_list->Clear();
    m_list->Add(All()[2]);
    m_list->Add(All()[0]);
    m_task.SetKind(atReplace);
    m_task.SetColumn(Copied(0));
    m_task.Interval() = {Index(0), Index(1)};
    m_task.PasteData() = {pdCounter, {}, 1, 1, nullptr};
    EXPECT_EQ(NewValues(Copied(0)), "1f,2b");
}

TEST_F(AutomatedTaskTest, OneColumnKindsAffectTheirColumnAndSeveralColumnKindsTheirList)
{
    m_task.SetColumn(Copied(1));
    m_task.Columns() = {Copied(0), Copied(2)};
    struct TCase {
        TAutomatedTaskKind kind;
        const char* affected; // per column of the copy
    };
    const TCase cases[] = {
        {atFill, "1010"},   {atInsert, "0100"},     {atReplace, "0100"},    {atDelete, "0100"},
        {atUpperCase, "0100"}, {atLowerCase, "0100"}, {atInvertCase, "0100"}, {atTrim, "1010"},
    };
    for (const TCase& each : cases) {
        SCOPED_TRACE(each.kind);
        m_task.SetKind(each.kind);
        std::string affected;
        for (const TColumn* column : m_preview.Columns()) affected += m_task.AffectsColumn(*column) ? '1' : '0';
        EXPECT_EQ(affected, each.affected);
    }
    // The table's own column at the same position is another column.
    m_task.SetKind(atInsert);
    EXPECT_FALSE(m_task.AffectsColumn(*m_table.Sources().Columns()[1]));
}

TEST_F(AutomatedTaskTest, ExecuteChangesEveryAffectedCellOfTheListAsOneUndoableEdit)
{
    TRecords& found = m_table.Sources().SearchResults();
    found.Add(All()[3]);
    found.Add(All()[1]);
    m_list->Assign(found);
    m_task.SetKind(atFill);
    m_task.Columns() = {Copied(2), Copied(0)};
    m_task.PasteData() = {pdCounter, {}, 100, 1, nullptr};
    TBusRecorder bus;
    bus.Watch(&All(), QStringLiteral("all"));

    m_task.Execute(m_table);
    EXPECT_EQ(Rows(All()), "ab,1,x|101,2,101|ef,3,z|100,4,100");
    EXPECT_EQ(bus.Take().toStdString(), "all:" + std::to_string(msgRecordsEdited));
    TUndoRedo& history = m_table.UndoRedo();
    ASSERT_NE(history.LastDone(), nullptr);
    EXPECT_EQ(history.LastDone()->GetCaption(), "Edit records");
    EXPECT_TRUE(history.Modified());

    history.Undo();
    EXPECT_EQ(Rows(All()), "ab,1,x|cd,2,y|ef,3,z|gh,4,w");
    EXPECT_EQ(history.LastDone(), nullptr);
    history.Redo();
    EXPECT_EQ(Rows(All()), "ab,1,x|101,2,101|ef,3,z|100,4,100");
}

TEST_F(AutomatedTaskTest, ExecuteComputesEveryValueBeforeChangingAny)
{
    // The source depends on a target: the second target still gets the first one's former
    // value through it.
    m_preview.Columns()[3]->Properties().Formula()->SetValue(QStringLiteral("#1+\"!\""));
    m_task.SetKind(atFill);
    m_task.Columns() = {Copied(0), Copied(2)};
    m_task.PasteData() = {pdColumn, {}, 0, 0, Copied(3)};
    m_task.Execute(m_table);
    EXPECT_EQ(Rows(All()), "ab!,1,ab!|cd!,2,cd!|ef!,3,ef!|gh!,4,gh!");
    m_table.UndoRedo().Undo();
    EXPECT_EQ(Rows(All()), "ab,1,x|cd,2,y|ef,3,z|gh,4,w");
}

TEST_F(AutomatedTaskTest, AFailedExecuteChangesNothingAndEndsItsProgress)
{
    TAutomatedTask without;
    EXPECT_THROW(without.Execute(m_table), Exception);

    // A record that the table does not hold.
    TColumns otherColumns;
    otherColumns.EnsureRealColumns(3);
    TRecords other(otherColumns);
    other.Add(new TRecord(TFieldValues(QStringList{QStringLiteral("q")})));
    m_list->Add(other[0]);
    m_task.SetKind(atTrim);
    m_task.Columns() = {Copied(0)};
    EXPECT_THROW(m_task.Execute(m_table), Exception);
    EXPECT_EQ(Rows(All()), "ab,1,x|cd,2,y|ef,3,z|gh,4,w");
    EXPECT_FALSE(m_table.UndoRedo().Modified());
    m_list->Remove(other[0]);

    // The progress ended each time: another one can start.
    m_task.Execute(m_table);
    EXPECT_NO_THROW(TProgress::Start(QString()));
    TProgress::Finish();
}

} // namespace
