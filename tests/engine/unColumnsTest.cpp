/*
 * Exercises a column list through adding, moving, removing, copying, saving and loading columns,
 * and checks the layout values worked out from them. The fixture pairs the list with a recorder on
 * the message bus, so a test can compare both the resulting state, as one line from Captions, and
 * the exact messages sent. Take empties the log, so tests call it after their preparations to see
 * only the messages of the step under test.
 */
#include "unColumns.h"

#include "cuKnot.h"
#include "unBusRecorder.h"
#include "unFormulaCalculator.h"
#include "unOptions.h"
#include "unRecord.h"

#include <gtest/gtest.h>

namespace {

struct ColumnsTest : testing::Test {
    // Declared before the recorder and so destroyed after it: the recorder stops listening before
    // the list goes.
    TColumns columns;
    TBusRecorder bus;

    ColumnsTest() { bus.Watch(&columns, QStringLiteral("C")); }

    TColumn* Add(bool isVirtual, const QString& caption)
    {
        TColumn* column = columns.AddNew(isVirtual);
        column->SetCaption(caption);
        return column;
    }
    // Gives caption[position/data index] for each column in list order. A virtual column takes a
    // position like a real one, but its data index is -1.
    QString Captions() const
    {
        QStringList captions;
        for (const TColumn* column : columns)
            captions.append(QStringLiteral("%1[%2/%3]").arg(column->Caption()).arg(column->Position()).arg(column->DataIndex()));
        return captions.join(QLatin1Char(' '));
    }
    static QString Value(const TKnot* column, const char* key)
    {
        const TKnot* knot = column->FindKnot(QString::fromLatin1(key));
        return knot ? knot->ReadString(u"value", QStringLiteral("<default>")) : QStringLiteral("<absent>");
    }
};

} // namespace

TEST_F(ColumnsTest, NewTableGetsThreeRealColumnsAnnouncedAfterTheMute)
{
    columns.EnsureRealColumns(0);
    EXPECT_EQ(Captions(), "Column1[0/0] Column2[1/1] Column3[2/2]");
    EXPECT_EQ(bus.Take(), "C:20 C:20 C:20");

    columns.EnsureRealColumns(2); // enough real columns already
    columns.EnsureRealColumns(0);
    EXPECT_EQ(columns.Count(), 3);
    EXPECT_EQ(bus.Take(), "");

    Add(true, QStringLiteral("V"));
    bus.Take();
    // Only real columns count towards the five: three exist, so two are added after V, at
    // positions 4 and 5 with data indexes 3 and 4.
    columns.EnsureRealColumns(5);
    EXPECT_EQ(Captions(), "Column1[0/0] Column2[1/1] Column3[2/2] V[3/-1] Column4[4/3] Column5[5/4]");
    EXPECT_EQ(columns.RealCount(), 5);
    EXPECT_EQ(bus.Take(), "C:20 C:20");
}

TEST_F(ColumnsTest, UniqueCaptionTakesTheSmallestFreeNumberIgnoringCaseOfAToZ)
{
    Add(false, QStringLiteral("Column1"));
    Add(false, QStringLiteral("Column3"));
    EXPECT_EQ(columns.UniqueCaption(false), "Column2");
    EXPECT_EQ(columns.UniqueCaption(true), "Virtual1");
    // A virtual column in lower case still takes the number 2, and 1 and 3 are in use, so the next
    // free one is 4.
    Add(true, QStringLiteral("column2"));
    EXPECT_EQ(columns.UniqueCaption(false), "Column4");
    EXPECT_EQ(columns.FindByCaption(QStringLiteral("COLUMN2")), columns[2]);
    EXPECT_EQ(columns.FindByCaption(QStringLiteral("Column")), nullptr);
    // Searched from the last column: the later of two equal captions wins.
    Add(false, QStringLiteral("Column1"));
    EXPECT_EQ(columns.FindByCaption(QStringLiteral("column1")), columns[3]);
}

TEST_F(ColumnsTest, TheTwoHundredFiftySeventhColumnIsRefused)
{
    for (int i = 0; i < kMaxColumns; ++i) columns.AddNew(i % 2 == 0);
    bus.Take();
    try {
        columns.AddNew(false);
        FAIL() << "no error";
    } catch (const Exception& error) {
        EXPECT_EQ(error.Message(), "Too many columns (256 max)");
    }
    EXPECT_EQ(columns.Count(), kMaxColumns);
    EXPECT_EQ(bus.Take(), "");

    // A column moved in from elsewhere stays detached, and its old list lost it.
    TColumns other;
    TColumn* moving = other.AddNew(false);
    EXPECT_THROW(moving->SetOwner(&columns), Exception);
    EXPECT_EQ(moving->Owner(), nullptr);
    EXPECT_EQ(moving->Position(), -1);
    EXPECT_EQ(other.Count(), 0);
    // No list holds the column any more, so the test has to free it.
    delete moving;
}

// With 255 virtual columns there is room for one of the three real ones; the second throws. The
// first stays and is announced, and the mute has to end on the error path too.
TEST_F(ColumnsTest, EnsureRealColumnsAtTheLimitKeepsAndAnnouncesWhatItAdded)
{
    for (int i = 0; i < kMaxColumns - 1; ++i) columns.AddNew(true);
    bus.Take();
    EXPECT_THROW(columns.EnsureRealColumns(3), Exception);
    EXPECT_EQ(columns.Count(), kMaxColumns);
    EXPECT_EQ(columns.RealCount(), 1);
    EXPECT_EQ(bus.Take(), "C:20");
    EXPECT_FALSE(MsgSender().IsMuted(&columns));
}

// The number after the code is the data index before the change: moving b to the front reports 1,
// the value it had behind a, and deleting it then reports 0. A virtual column reports -1.
TEST_F(ColumnsTest, MovingAndRemovingRenumberAndReportTheFormerDataIndex)
{
    TColumn* a = Add(false, QStringLiteral("a"));
    TColumn* v = Add(true, QStringLiteral("v"));
    TColumn* b = Add(false, QStringLiteral("b"));
    bus.Take();

    v->SetIndex(2);
    EXPECT_EQ(Captions(), "a[0/0] b[1/1] v[2/-1]");
    EXPECT_EQ(bus.Take(), "C:25:-1");

    b->SetIndex(0);
    EXPECT_EQ(Captions(), "b[0/0] a[1/1] v[2/-1]");
    EXPECT_EQ(bus.Take(), "C:25:1");
    EXPECT_EQ(bus.LastObj(), NativeInt(b));

    b->SetIndex(0); // already there
    EXPECT_EQ(bus.Take(), "");
    EXPECT_THROW(b->SetIndex(3), Exception);

    delete b;
    EXPECT_EQ(Captions(), "a[0/0] v[1/-1]");
    EXPECT_EQ(bus.Take(), "C:23:0");

    // Detaching does not delete the column; it has no owner until it is given back, when it goes
    // to the end of the list.
    a->SetOwner(nullptr);
    EXPECT_EQ(a->Position(), -1);
    EXPECT_EQ(a->DataIndex(), -1);
    EXPECT_EQ(bus.Take(), "C:23:0");
    a->SetOwner(&columns);
    EXPECT_EQ(Captions(), "v[0/-1] a[1/0]");
    EXPECT_EQ(bus.Take(), "C:20");
}

TEST_F(ColumnsTest, BulkChangesSendOneSummary)
{
    columns.Clear();
    EXPECT_EQ(bus.Take(), "");

    TColumn* a = Add(false, QStringLiteral("a"));
    Add(true, QStringLiteral("v"))->Properties().Formula()->SetValue(QStringLiteral("#1"));
    bus.Take();
    a->SetWidth(50);
    EXPECT_EQ(bus.Take(), "C:28");
    EXPECT_EQ(bus.LastObj(), NativeInt(a));

    columns.ShowOnly(a);
    EXPECT_TRUE(columns[0]->Visible());
    EXPECT_FALSE(columns[1]->Visible());
    EXPECT_EQ(bus.Take(), "C:29");

    TColumns copy;
    TBusRecorder copyBus;
    copyBus.Watch(&copy, QStringLiteral("K"));
    copy.AddNew(false);
    copyBus.Take();
    // The column already in the copy is replaced, and a single message stands for the whole change
    // instead of one for each removal and addition.
    copy.Assign(columns);
    EXPECT_EQ(copyBus.Take(), "K:27");
    ASSERT_EQ(copy.Count(), 2);
    EXPECT_TRUE(copy[0]->IsReal());
    EXPECT_EQ(copy[0]->Width(), 50);
    EXPECT_TRUE(copy[1]->IsVirtual());
    EXPECT_EQ(copy[1]->Properties().Formula()->Value(), "#1");
    EXPECT_FALSE(copy[1]->Visible());

    columns.Clear();
    EXPECT_EQ(columns.Count(), 0);
    EXPECT_EQ(bus.Take(), "C:27");
}

// Width and Editor were never set, so they are not written. Alignment and type are stored as
// numbers, caRight as 3 and ctCounter as 1, and the element name tells a virtual column from a
// real one.
TEST_F(ColumnsTest, KeysAreStoredOnlyWhenTheyDifferFromTheirDefaults)
{
    TColumn* real = Add(false, QStringLiteral("Name"));
    real->SetAlignment(caRight);
    real->SetColumnType(ctCounter);
    real->SetUniqueValues(true);
    real->SetToPrint(false);
    TColumn* computed = Add(true, QStringLiteral("Sum"));
    computed->Properties().Formula()->SetValue(QStringLiteral("#1+1"));

    TKnot knot(QStringLiteral("Columns"));
    knot.AddKnot(QStringLiteral("Stale"));
    columns.SaveToKnot(knot);
    ASSERT_EQ(knot.SubCount(), 2);
    const TKnot* first = knot.FirstKnot();
    const TKnot* second = first->NextKnot();
    EXPECT_EQ(first->Name(), "Column");
    EXPECT_EQ(second->Name(), "VirtualColumn");
    EXPECT_EQ(Value(first, "Caption"), "Name");
    EXPECT_EQ(Value(first, "Alignment"), "3");
    EXPECT_EQ(Value(first, "Type"), "1");
    EXPECT_EQ(Value(first, "UniqueValues"), "Y");
    EXPECT_EQ(Value(first, "ToPrint"), "N");
    EXPECT_EQ(Value(first, "Width"), "<absent>");
    EXPECT_EQ(Value(first, "Editor"), "<absent>");
    EXPECT_EQ(Value(second, "Formula"), "#1+1");
    EXPECT_EQ(Value(second, "Type"), "<absent>");
    EXPECT_TRUE(knot.GetOptions() & koKeepChildren);
}

// Foo takes no position, the missing captions come out empty, and the last column has data index 1
// because the virtual one before it is not counted.
TEST_F(ColumnsTest, LoadingSkipsOtherElementsAndSendsOnlyTheSummary)
{
    TKnot knot(QStringLiteral("Columns"));
    knot.LoadFromString(QStringLiteral(
        "<Columns><Column><Caption value=\"a\"/><Width value=\"5000\"/></Column><Foo/>"
        "<VirtualColumn><Formula value=\"#1\"/></VirtualColumn><Column><Type value=\"3\"/></Column></Columns>"));
    Add(false, QStringLiteral("old"));
    bus.Take();
    columns.LoadFromKnot(knot);
    EXPECT_EQ(bus.Take(), "C:27");
    ASSERT_EQ(columns.Count(), 3);
    EXPECT_EQ(Captions(), "a[0/0] [1/-1] [2/1]");
    EXPECT_EQ(columns[0]->Width(), 100); // a stored number out of range gives the default
    EXPECT_EQ(columns[2]->ColumnType(), ctPicture);

    TRecord record(TFieldValues(QStringList{QStringLiteral("x")}));
    EXPECT_EQ(record.GetField(*columns[1]), "x"); // the formula was compiled

    // These 261 elements are five over the limit. Loading drops the surplus without an error,
    // where AddNew throws.
    TKnot many(QStringLiteral("Columns"));
    for (int i = 0; i < kMaxColumns + 5; ++i) many.AddKnot(QStringLiteral("VirtualColumn"));
    columns.LoadFromKnot(many);
    EXPECT_EQ(columns.Count(), kMaxColumns);
}

// The first visible column is widened by the indent of 21: f covers 0 to 50 (30 + 21 = 51 wide),
// and s starts at 51 and ends before 51 + 40 = 91, so 91 belongs to no column.
TEST_F(ColumnsTest, TheChoiceIndentGoesToTheFirstVisibleColumn)
{
    TColumn* hidden = Add(false, QStringLiteral("h"));
    TColumn* first = Add(false, QStringLiteral("f"));
    TColumn* second = Add(false, QStringLiteral("s"));
    hidden->SetVisible(false);
    first->SetWidth(30);
    second->SetWidth(40);
    TMainCategory& main = Options().Main();

    EXPECT_EQ(hidden->ChoiceIndent(), 0);
    EXPECT_EQ(first->ChoiceIndent(), 21);
    EXPECT_EQ(second->ChoiceIndent(), 0);
    EXPECT_EQ(second->Left(), 51);
    EXPECT_EQ(columns.TotalWidth(), 91);
    EXPECT_EQ(columns.ColumnAt(50), first);
    EXPECT_EQ(columns.ColumnAt(51), second);
    EXPECT_EQ(columns.ColumnAt(91), nullptr);

    main.UseChecksForChoice().SetValue(false);
    EXPECT_EQ(first->ChoiceIndent(), 0);
    EXPECT_EQ(second->Left(), 30);
    // The option is shared and this fixture does not restore it, so the test turns it back on for
    // the tests after it.
    main.UseChecksForChoice().SetValue(true);

    TColumn detached(false);
    EXPECT_EQ(detached.ChoiceIndent(), 0);
    EXPECT_EQ(detached.Left(), 0);
}

TEST_F(ColumnsTest, HintTextAndTheSettingsAVirtualColumnLacks)
{
    TColumn* column = Add(true, QStringLiteral("Total"));
    EXPECT_EQ(column->HintText(), "Total");
    column->Properties().Description().SetValue(QStringLiteral("Sum of all"));
    EXPECT_EQ(column->HintText(), "Total\r\nSum of all");
    // The setter has no effect here: a virtual column has no type setting, so Type() gives null
    // and callers must check for that, while ColumnType() still answers ctGeneral.
    column->SetColumnType(ctCounter);
    EXPECT_EQ(column->ColumnType(), ctGeneral);
    EXPECT_EQ(column->Properties().Type(), nullptr);
    EXPECT_FALSE(column->UniqueValues());
}
