/*
 * Checks the storage of a record's field values, the builder that packs them, and what a record
 * makes of them through its columns. The value tests run an operation on an array and compare the
 * whole result as a string list, so a neighbour that was damaged shows too. They also look at
 * whether characters are held as Latin-1 or UTF-16, which must follow from the content alone. The
 * record tests share a fixture with three real columns, to which a test adds further real or
 * formula columns before it makes its records.
 */
#include "unRecord.h"

#include "unColumns.h"
#include "unRecordArena.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

TFieldValues Values(const QStringList& values)
{
    return TFieldValues(values);
}

// Takes UTF-16 literals, each read up to its terminating zero, so a value with a zero character
// inside cannot be spelled this way.
QStringList List(std::initializer_list<const char16_t*> values)
{
    QStringList list;
    for (const char16_t* value : values) list.append(QString::fromUtf16(value));
    return list;
}

} // namespace

TEST(FieldValuesTest, EveryOperationKeepsTheOtherValues)
{
    using Op = void (*)(TFieldValues&);
    struct Case {
        const char* name;
        QStringList start;
        // A plain function pointer: the lambdas below convert to it only as long as they capture
        // nothing.
        Op op;
        QStringList expected;
    };
    const QString wide = QStringLiteral("\u20AC\u00E9");
    // Setting, inserting or moving to a place beyond the end pads with empty values, while
    // deleting there does nothing. MoveValue(0, 3) on a, b takes a out and pads b to three values,
    // so that a lands at index 3. MoveValue(4, 0) moves a value that does not exist: one empty
    // value appears in front, and the count goes to 3, not 5.
    const Case cases[] = {
        {"set inside", List({u"a", u"b", u"c"}), [](TFieldValues& v) { v.SetValue(1, u"xyz"); }, List({u"a", u"xyz", u"c"})},
        {"set beyond the end", List({u"a"}), [](TFieldValues& v) { v.SetValue(3, u"d"); }, List({u"a", u"", u"", u"d"})},
        {"set a wide character", List({u"a", u"b"}), [](TFieldValues& v) { v.SetValue(0, u"\u20AC"); }, List({u"\u20AC", u"b"})},
        {"set in an empty array", {}, [](TFieldValues& v) { v.SetValue(0, u"x"); }, List({u"x"})},
        {"delete", List({u"a", u"b", u"c"}), [](TFieldValues& v) { v.DeleteValue(0); }, List({u"b", u"c"})},
        {"delete beyond the end", List({u"a"}), [](TFieldValues& v) { v.DeleteValue(5); }, List({u"a"})},
        {"delete the last one", List({u"a"}), [](TFieldValues& v) { v.DeleteValue(0); }, {}},
        {"insert", List({u"a", u"b"}), [](TFieldValues& v) { v.InsertEmpty(1); }, List({u"a", u"", u"b"})},
        {"insert beyond the end", List({u"a"}), [](TFieldValues& v) { v.InsertEmpty(2); }, List({u"a", u"", u""})},
        {"add empty", List({u"a"}), [](TFieldValues& v) { v.AddEmpty(2); }, List({u"a", u"", u""})},
        {"move forward", List({u"a", u"b", u"c"}), [](TFieldValues& v) { v.MoveValue(0, 2); }, List({u"b", u"c", u"a"})},
        {"move back", List({u"a", u"b", u"c"}), [](TFieldValues& v) { v.MoveValue(2, 0); }, List({u"c", u"a", u"b"})},
        {"move beyond the end", List({u"a", u"b"}), [](TFieldValues& v) { v.MoveValue(0, 3); }, List({u"b", u"", u"", u"a"})},
        {"move from beyond the end", List({u"a", u"b"}), [](TFieldValues& v) { v.MoveValue(4, 0); }, List({u"", u"a", u"b"})},
    };
    for (const Case& c : cases) {
        TFieldValues values = Values(c.start);
        c.op(values);
        EXPECT_EQ(values.ToStringList(), c.expected) << c.name;
    }
    // One wide value makes the array wide, and the plain "a" beside it must not disturb where the
    // second value starts.
    TFieldValues mixed = Values({QStringLiteral("a"), wide});
    EXPECT_EQ(mixed.Value(1), wide);
    EXPECT_EQ(mixed.Value(2), QString());
}

TEST(FieldValuesTest, StorageIsLatin1UntilACharacterNeedsMore)
{
    TFieldValues values = Values(List({u"caf\u00E9", u"x"}));
    EXPECT_FALSE(values.IsWide());
    // U+0100 is the first character past Latin-1, which ends at U+00FF, so é alone does not widen
    // the storage but this does.
    values.SetValue(1, u"\u0100");
    EXPECT_TRUE(values.IsWide());
    EXPECT_EQ(values.Value(0), QString::fromUtf16(u"caf\u00E9"));
    // The only wide character is replaced here, and the storage goes back to Latin-1.
    values.SetValue(1, u"y");
    EXPECT_FALSE(values.IsWide());
    EXPECT_EQ(values.ToStringList(), List({u"caf\u00E9", u"y"}));

    // Utf16 is given a buffer by the caller, which has to outlive the use of what it returns. An
    // index past the end reads as empty, as with Value.
    std::vector<char16_t> buffer;
    EXPECT_EQ(values.Utf16(0, buffer), QString::fromUtf16(u"caf\u00E9"));
    EXPECT_EQ(values.Utf16(7, buffer), QString());
}

TEST(FieldValuesTest, LongValuesAndIndependentCopies)
{
    // With 70000 characters the offsets no longer fit in two bytes, whose largest number is 65535.
    const QString longValue(70000, QLatin1Char('x'));
    TFieldValues values = Values({QStringLiteral("a"), longValue, QStringLiteral("b")});
    EXPECT_EQ(values.Length(1), 70000);
    EXPECT_EQ(values.Value(2), "b");
    // A change to the copy must not reach the array it was taken from.
    TFieldValues copy = values;
    copy.SetValue(1, u"short");
    EXPECT_EQ(values.Value(1), longValue);
    EXPECT_EQ(copy.ToStringList(), List({u"a", u"short", u"b"}));
    EXPECT_FALSE(copy == values);
    // The source comes first: the shortened copy gets the long value back.
    CopyFieldValues(values, copy);
    EXPECT_TRUE(copy == values);
}

TEST(FieldValuesTest, EveryOffsetWidthAndOddCountsOfWideValues)
{
    // Records around the totals where the offsets take one, two or four bytes, stored as
    // Latin-1 or UTF-16, with an odd number of values before the characters.
    TRecordArena arena;
    // 255 and 65535 are the largest totals for one-byte and two-byte offsets, and the number after
    // each is the first to need more.
    for (const qsizetype total : {0, 1, 255, 256, 65535, 65536}) {
        for (const QChar c : {QChar(u'x'), QChar(0x416)}) {
            // The total is split over two values and a third is left empty. For a total of 1 the
            // halves are 0 and 1, so the first value is empty as well.
            const QStringList list = {QString(total / 2, c), QString(total - total / 2, c), QString()};
            TFieldValuesBuilder builder;
            for (const QString& value : list) {
                builder.Append(value);
                builder.EndValue();
            }
            // The same values made in three ways: from a list, by the builder in an arena, and by
            // the builder without one.
            for (TFieldValues values : {Values(list), builder.Build(&arena), builder.Build()}) {
                EXPECT_EQ(values.ToStringList(), list) << total;
                EXPECT_EQ(values.TotalLength(), total);
                // The third value is empty, so the second already ends at the total.
                EXPECT_EQ(values.End(1), total);
                const QAnyStringView all = values.AllChars();
                // UTF-16 characters have to start at an even address, also when the offsets before
                // them take an odd number of bytes.
                EXPECT_EQ(reinterpret_cast<std::uintptr_t>(all.data()) % (values.IsWide() ? 2 : 1), 0u) << total;
                // The value of a character, an empty value passed over.
                if (total > 0) {
                    // For a total of 1, character 0 belongs to value 1, since value 0 has no
                    // characters.
                    EXPECT_EQ(values.ValueAt(0), total / 2 > 0 ? 0 : 1) << total;
                    EXPECT_EQ(values.ValueAt(total / 2), 1) << total;
                    EXPECT_EQ(values.ValueAt(total - 1, 1), 1) << total;
                }
                // Growing or shrinking across a width keeps every value.
                values.SetValue(2, u"yz");
                // A total of 255 becomes 257 here and outgrows one-byte offsets. Deleting the
                // first value, 127 characters long, brings it down to 130, which fits in one byte
                // again.
                EXPECT_EQ(values.ToStringList(), (QStringList{list[0], list[1], "yz"})) << total;
                values.DeleteValue(0);
                EXPECT_EQ(values.ToStringList(), (QStringList{list[1], "yz"})) << total;
            }
        }
    }
}

TEST(FieldValuesTest, TheBuilderPacksEndedValuesAndCanBeReused)
{
    TFieldValuesBuilder builder;
    builder.Append(u"ab");
    builder.EndValue();
    // Ending a value with nothing appended since the last end gives an empty value.
    builder.EndValue();
    builder.Append(QChar(0x263A));
    // CurrentLength covers just the open value and ValueCount just the ended ones.
    EXPECT_EQ(builder.CurrentLength(), 1);
    EXPECT_EQ(builder.ValueCount(), 2);
    TFieldValues values = builder.Build(); // the unended value is left out
    EXPECT_EQ(values.ToStringList(), List({u"ab", u""}));
    // The wide character was in the value left out, so it does not widen the result.
    EXPECT_FALSE(values.IsWide());

    builder.Clear();
    builder.Append(QChar(0x263A));
    builder.EndValue();
    EXPECT_EQ(builder.Build().ToStringList(), List({u"\u263A"}));
    builder.Clear();
    // A cleared builder gives an array of no values, not of one empty value.
    EXPECT_EQ(builder.Build().Count(), 0);

    // Latin-1 collected one byte each, then a wide character turns everything into UTF-16.
    const uchar latin1[] = {'c', 'a', 'f', 0xE9};
    builder.AppendLatin1(latin1, 4);
    builder.EndValue();
    builder.Append(u"x\u00FF");
    builder.Append(QChar(0x263A));
    // This byte arrives after the switch to UTF-16, so it must be widened on its way in. It
    // becomes the last "c" of the second value.
    builder.AppendLatin1(latin1, 1);
    builder.EndValue();
    EXPECT_EQ(builder.CurrentLength(), 0);
    values = builder.Build();
    EXPECT_TRUE(values.IsWide());
    EXPECT_EQ(values.ToStringList(), List({u"caf\u00E9", u"x\u00FF\u263Ac"}));
}

namespace {

// Formula links count columns from 1, so a, b and c are #1 to #3 and the first column a test adds
// is #4.
struct RecordTest : testing::Test {
    TColumns columns;
    TColumn* a = columns.AddNew(false);
    TColumn* b = columns.AddNew(false);
    TColumn* c = columns.AddNew(false);

    // The formula column goes behind the existing ones, so the order of the calls decides the
    // number by which other formulas reach it.
    TColumn* AddFormula(const QString& formula)
    {
        TColumn* column = columns.AddNew(true);
        column->Properties().Formula()->SetValue(formula);
        return column;
    }
    // The record holds just the values given, which may be fewer than there are columns.
    static std::unique_ptr<TRecord> Make(const QStringList& values)
    {
        return std::make_unique<TRecord>(TFieldValues(values));
    }
};

} // namespace

TEST_F(RecordTest, ValuesBeyondAShortRecordReadEmptyAndSettingExtends)
{
    for (int i = 0; i < 3; ++i) columns.AddNew(false);
    TColumn* sixth = columns[5];
    ASSERT_EQ(sixth->DataIndex(), 5);
    auto record = Make({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
    EXPECT_EQ(record->GetField(*sixth), QString());
    // Deleting past the end must not pad the record first.
    record->DeleteValue(5);
    EXPECT_EQ(record->Values().Count(), 3);
    record->SetField(*sixth, u"six");
    EXPECT_EQ(record->Values().ToStringList(), List({u"1", u"2", u"3", u"", u"", u"six"}));

    // EnsureIndex takes an index and PadValues a count, so 6 gives seven values and 9 gives nine.
    // Neither shortens a record that is already longer.
    record->EnsureIndex(6);
    EXPECT_EQ(record->Values().Count(), 7);
    record->EnsureIndex(2);
    EXPECT_EQ(record->Values().Count(), 7);
    record->PadValues(9);
    EXPECT_EQ(record->Values().Count(), 9);
    record->PadValues(2);
    EXPECT_EQ(record->Values().Count(), 9);
}

TEST_F(RecordTest, CaptionJoinsCutsTrimsAndQuotes)
{
    const QString ellipsis = QString(QChar(0x2026));
    struct Case {
        QStringList values;
        QString expected;
    };
    // The ellipsis is added even when nothing was cut. In the last case 150 letters, a space and
    // 48 letters make 199 characters, and the ellipsis is the 200th within the quotes.
    const Case cases[] = {
        {{QStringLiteral("a"), QStringLiteral("b")}, "\"a b" + ellipsis + "\""},
        {{QString(), QString()}, "\"" + ellipsis + "\""},
        {{}, "\"" + ellipsis + "\""},
        {{QStringLiteral(" x "), QString()}, "\"x" + ellipsis + "\""},
        {{QString(150, QLatin1Char('p')), QString(150, QLatin1Char('q'))},
         "\"" + QString(150, QLatin1Char('p')) + " " + QString(48, QLatin1Char('q')) + ellipsis + "\""},
    };
    for (const Case& c : cases) EXPECT_EQ(Make(c.values)->Caption(), c.expected) << c.values.join('|').toStdString();
}

TEST_F(RecordTest, EmptinessAndSamenessCanSkipCountersAndVirtualColumns)
{
    // With b as a counter and a formula column added, the flag passed as true leaves both kinds
    // out of the answer.
    b->SetColumnType(ctCounter);
    AddFormula(QStringLiteral("\"text\""));
    auto counterOnly = Make({QString(), QStringLiteral("7"), QString()});
    EXPECT_TRUE(counterOnly->IsEmpty(columns, true));
    EXPECT_FALSE(counterOnly->IsEmpty(columns, false));
    auto blank = Make({});
    EXPECT_FALSE(blank->IsEmpty(columns, false)); // the formula gives text
    EXPECT_TRUE(blank->IsEmpty(columns, true));

    // The two records differ only in the counter, 7 against 8. This one also lacks the third
    // value, which must not count as a difference.
    auto other = Make({QString(), QStringLiteral("8")});
    EXPECT_TRUE(counterOnly->SameAs(*other, columns, true));
    EXPECT_FALSE(counterOnly->SameAs(*other, columns, false));
    auto upper = Make({QStringLiteral("A")});
    auto lower = Make({QStringLiteral("a")});
    // Sameness heeds letter case, although a column's sort does so only when asked to.
    EXPECT_FALSE(upper->SameAs(*lower, columns, false));
    auto wide = Make({QString::fromUtf16(u"\u0100")});
    auto wideToo = Make({QString::fromUtf16(u"\u0100"), QString()});
    EXPECT_TRUE(wide->SameAs(*wideToo, columns, false)); // a missing value is empty
}

TEST_F(RecordTest, LinksReachEveryColumnAndNest)
{
    TColumn* doubled = AddFormula(QStringLiteral("#1*2"));
    TColumn* chained = AddFormula(QStringLiteral("#4*3"));
    // This is the sixth column, so its formula links to itself. The result is an error text, and
    // the evaluation must not recurse without end.
    TColumn* self = AddFormula(QStringLiteral("#6"));
    auto record = Make({QStringLiteral("5"), QStringLiteral("b")});
    EXPECT_EQ(record->GetField(*doubled), "10");
    EXPECT_EQ(record->GetField(*chained), "30");
    EXPECT_EQ(record->GetField(*self), "<error 82>");

    // A link that leads nowhere returns false and must leave the caller's string alone. With six
    // columns, 0 and 7 are the numbers just outside the range.
    QString value = QStringLiteral("untouched");
    EXPECT_FALSE(record->LinkValue(0, value, columns));
    EXPECT_FALSE(record->LinkValue(7, value, columns));
    EXPECT_EQ(value, "untouched");
    EXPECT_TRUE(record->LinkValue(2, value, columns));
    EXPECT_EQ(value, "b");
    // Column 3 exists but the record holds two values, so the link succeeds and gives an empty
    // value.
    EXPECT_TRUE(record->LinkValue(3, value, columns));
    EXPECT_EQ(value, QString());
}

TEST_F(RecordTest, CompareRecordsFallsThroughTheColumnsThenTheSerial)
{
    auto first = Make({QStringLiteral("x"), QStringLiteral("2"), QStringLiteral("b")});
    auto second = Make({QStringLiteral("x"), QStringLiteral("10"), QStringLiteral("a")});
    // Zero is the answer for a record compared with itself. Two records with equal values still
    // get an order.
    EXPECT_EQ(CompareRecords(*first, *first, *a, {}), 0);
    EXPECT_LT(CompareRecords(*first, *second, *a, {}), 0); // b: 2 before 10
    EXPECT_GT(CompareRecords(*first, *second, *a, {c}), 0);  // c first: b after a
    EXPECT_GT(CompareRecords(*first, *second, *c, {}), 0);

    // Made after first, so its serial is higher and it comes second. The order in which these
    // records are created matters to the results below.
    auto twin = Make({QStringLiteral("x"), QStringLiteral("2"), QStringLiteral("b")});
    EXPECT_EQ(CompareRecords(*first, *twin, *a, {}), -1);
    EXPECT_EQ(CompareRecords(*twin, *first, *a, {}), 1);

    auto upper = Make({QStringLiteral("X"), QStringLiteral("2"), QStringLiteral("b")});
    EXPECT_EQ(CompareRecords(*first, *upper, *a, {}), -1); // equal but for the serial
    a->SetSortCaseSensitive(true);
    // With case heeded, "x" comes after "X", and the serial is no longer asked.
    EXPECT_GT(CompareRecords(*first, *upper, *a, {}), 0);
}
