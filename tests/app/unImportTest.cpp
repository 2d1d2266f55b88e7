// Importing data files into an open table, as plain code: reading with the table's columns,
// trimming and dropping by the table's options, and handing the records to "All".

#include "appTestSupport.h"
#include "baException.h"
#include "cuUndoRedo.h"
#include "unColumns.h"
#include "unImport.h"
#include "unOptions.h"
#include "unRecords.h"
#include "unSources.h"
#include "unTable.h"

namespace {

// Gives each test a new table with three columns and a temporary folder for its files. Import
// steps are called directly on the table, without a window.
class ImportTest : public testing::Test {
protected:
    void SetUp() override
    {
        ResetTestEnvironment();
        Options().ResetToDefault();
        m_table.InitNew(); // three real columns
        // Starts every test from an unmodified table, so that a later Modified() comes from the
        // test's own steps.
        m_table.UndoRedo().ResetModified();
    }
    // These options are shared by the whole process, so they are put back for whatever test runs
    // next.
    void TearDown() override { Options().ResetToDefault(); }

    // The extension in the name matters, because the reader picks the field separator by it.
    QString File(const QString& name, const QByteArray& bytes) const
    {
        const QString fileName = m_dir.filePath(name);
        WriteFileBytes(fileName, bytes);
        return fileName;
    }
    void AddToAll(const QStringList& values)
    {
        // The list takes over the new record through the unique_ptr.
        m_table.Sources().All().Add(std::make_unique<TRecord>(TFieldValues(values)));
    }
    // The values of the list's records: values joined by ',', records by '|'.
    static QString Content(const TRecords& records)
    {
        QStringList lines;
        for (const TRecord* record : records) lines << record->Values().ToStringList().join(',');
        return lines.join('|');
    }
    // The file read and filtered into a list of its own.
    QString Filtered(const QByteArray& bytes)
    {
        // The list is built on the table's own columns but stays apart from "All", so several
        // cases can filter the same bytes without seeing each other's records.
        TRecords records(m_table.Sources().Columns());
        ReadImportFile(m_table, File(QStringLiteral("in.csv"), bytes), records);
        FilterImportedRecords(m_table, records);
        return Content(records);
    }

    QTemporaryDir m_dir;
    TTable m_table;
};

TEST_F(ImportTest, ReadsByTheExtensionsSeparatorAndAppendsColumnsForMoreFields)
{
    TRecords records(m_table.Sources().Columns());
    // Only "|" separates here, so "y;z" stays one field. That makes four fields for three columns,
    // and a fourth column is appended.
    ReadImportFile(m_table, File(QStringLiteral("a.psv"), "x|y;z|w|v\r\n"), records);
    EXPECT_EQ(Content(records), "x,y;z,w,v");
    EXPECT_EQ(m_table.Sources().Columns().RealCount(), 4);

    TRecords fewer(m_table.Sources().Columns());
    ReadImportFile(m_table, File(QStringLiteral("b.tsv"), "a\tb\r\n"), fewer);
    // The columns appended for the first file stay, so two fields are filled up to four values.
    EXPECT_EQ(Content(fewer), "a,b,,") << "every record gets a value per real column";
    EXPECT_EQ(m_table.Sources().Columns().RealCount(), 4);
}

TEST_F(ImportTest, AFileWithMoreFieldsThanTheColumnLimitAppendsNothing)
{
    TColumns& columns = m_table.Sources().Columns();
    for (int i = 0; i < 100; ++i) columns.AddNew(true);
    QByteArray line = "v";
    // Together with the first "v" this makes 200 fields.
    for (int i = 1; i < 200; ++i) line += ";v";
    TRecords records(columns);
    EXPECT_THROW(ReadImportFile(m_table, File(QStringLiteral("wide.csv"), line + "\r\n"), records), Exception);
    // The 3 columns of the new table and the 100 added above: the import fails before it has
    // appended even one.
    EXPECT_EQ(columns.Count(), 103);
}

TEST_F(ImportTest, FiltersByTheTableOptions)
{
    // A counter column is left out when records are tested for being empty or equal, so "7;;"
    // counts as empty and "9;Owl;Night" as equal to the record below.
    m_table.Sources().Columns()[0]->SetColumnType(ctCounter);
    AddToAll({"1", "Owl", "Night"});
    struct Case {
        bool noTrim, allowEmpty, noEquals;
        QString expected;
    };
    // The file: a record with blanks, one empty but for its counter, one equal to a record of
    // "All" but for its counter, and the same record twice.
    const QByteArray file = "1; Kite ;\tDay\r\n7;;\r\n9;Owl;Night\r\n2;Wren;Day\r\n3;Wren;Day\r\n";
    // The last case drops the Owl but keeps both Wrens: records are compared with those in "All",
    // not with others of the same file.
    const Case cases[] = {
        {false, false, false, "1,Kite,Day|9,Owl,Night|2,Wren,Day|3,Wren,Day"},
        {true, false, false, "1, Kite ,\tDay|9,Owl,Night|2,Wren,Day|3,Wren,Day"},
        {false, true, false, "1,Kite,Day|7,,|9,Owl,Night|2,Wren,Day|3,Wren,Day"},
        {false, false, true, "1,Kite,Day|2,Wren,Day|3,Wren,Day"},
    };
    for (const Case& c : cases) {
        m_table.Options().NoTrim().SetValue(c.noTrim);
        m_table.Options().AllowEmpty().SetValue(c.allowEmpty);
        m_table.Options().NoEquals().SetValue(c.noEquals);
        EXPECT_EQ(Filtered(file), c.expected) << c.noTrim << c.allowEmpty << c.noEquals;
    }
}

TEST_F(ImportTest, InsertsAtTheEndOrAtTheTopAndClearsTheHistory)
{
    for (const bool insertFirst : {false, true}) {
        m_table.Sources().All().FreeRecords();
        m_table.InsertRecord(0, {"Old", "", ""});
        m_table.InsertRecord(1, {"Older", "", ""});
        m_table.Sources().All().SetItemIndex(1);
        ASSERT_TRUE(m_table.UndoRedo().CanUndo());
        // Clears the mark left by the two insertions, while the undo history checked above is left
        // for the import to clear.
        m_table.UndoRedo().ResetModified();
        m_table.Options().InsertFirst().SetValue(insertFirst);

        TRecords records(m_table.Sources().Columns());
        ReadImportFile(m_table, File(QStringLiteral("in.csv"), "A\r\nB\r\n"), records);
        InsertImportedRecords(m_table, records);

        const TRecords& all = m_table.Sources().All();
        // At the top the records go in one by one, each above the one before, so A and B end up as
        // B, A; at the end they keep the file's order.
        EXPECT_EQ(Content(all), insertFirst ? "B,,|A,,|Old,,|Older,," : "Old,,|Older,,|A,,|B,,");
        if (insertFirst) EXPECT_EQ(all.ItemIndex(), 2) << "the first record that was there before";
        // The records have moved to "All", and the list that was passed in is left empty.
        EXPECT_EQ(records.Count(), 0);
        EXPECT_FALSE(m_table.UndoRedo().CanUndo());
        EXPECT_TRUE(m_table.UndoRedo().Modified());
    }
}

TEST_F(ImportTest, RecordsOfAnEarlierFileCountAsPresentForTheNextOne)
{
    m_table.Options().NoEquals().SetValue(true);
    const QString first = File(QStringLiteral("one.csv"), "Owl;Night\r\nOwl;Night\r\n");
    const QString second = File(QStringLiteral("two.csv"), "Owl;Night\r\nLark;Day\r\n");
    // Both Owls of the first file pass, since "All" is still empty when they are compared. They
    // are in the table before the second file is filtered, so its Owl is dropped and only the Lark
    // added: 2 + 1 = 3.
    EXPECT_EQ(ImportFiles(m_table, {first, second}), 3);
    EXPECT_EQ(Content(m_table.Sources().All()), "Owl,Night,|Owl,Night,|Lark,Day,");
}

TEST_F(ImportTest, AFailingFileStopsTheImportAndKeepsTheFilesBeforeIt)
{
    const QString first = File(QStringLiteral("one.csv"), "Owl;Night\r\n");
    const QString third = File(QStringLiteral("three.csv"), "Lark;Day\r\n");
    EXPECT_THROW(ImportFiles(m_table, {first, m_dir.filePath(QStringLiteral("missing.csv")), third}), Exception);
    // Nothing is rolled back: the first file's record stays, and the third file is never reached.
    EXPECT_EQ(Content(m_table.Sources().All()), "Owl,Night,");
}

} // namespace
