// Whatever enters a table, the files its save writes open again with the same records: a
// value the data file cannot hold is cleaned or refused where it enters, or the save is
// refused with both old files whole.

#include "unTableTestSupport.h"

#include "baFileStream.h"
#include "baSafeFile.h"
#include "cuKnot.h"
#include "cuLocalization.h"
#include "cuUndoRedo.h"
#include "unAutomatedTasks.h"
#include "unColumns.h"
#include "unDelimitedText.h"
#include "unProtection.h"
#include "unSources.h"

#include <QtEndian>

#include <functional>
#include <string>

namespace {

// The little-endian bytes of a binary record stream, written field by field.
class TStreamBytes {
public:
    template <typename T>
    TStreamBytes& Add(T value)
    {
        char bytes[sizeof(T)];
        qToLittleEndian<T>(value, bytes);
        m_bytes.append(bytes, sizeof(T));
        return *this;
    }
    TStreamBytes& Add(const QByteArray& bytes)
    {
        m_bytes.append(bytes);
        return *this;
    }
    const QByteArray& Bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

QByteArray Utf16(const QString& text)
{
    QByteArray bytes;
    for (const QChar c : text) bytes.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
    return bytes;
}

class RoundTripTest : public TTableTestBase {
protected:
    // The table of t.csv, whose one record holds x and y.
    void OpenTable(TTable& table)
    {
        WriteBytes(Path(QStringLiteral("t.csv")), "x;y\r\n");
        table.Open(Path(QStringLiteral("t.csv")), QString(), false);
    }
    // Saves the table and opens its files again: the records they hold.
    std::string SavedRows(TTable& table)
    {
        table.Save();
        TTable reopened;
        reopened.Open(table.FileName(), table.Password(), true);
        return Rows(reopened.Sources().All());
    }
    static void WriteProtected(const QString& fileName, const QByteArray& stream)
    {
        TMemoryStream body(stream);
        TSafeFileStream file(fileName);
        TProtecter::Save(body, QStringLiteral("pass"), file);
        file.Commit();
    }
    static void Fill(TTable& table, TAutomatedTaskKind kind, const QString& text)
    {
        TAutomatedTask task;
        task.SetRecords(&table.Sources().All());
        task.SetKind(kind);
        task.SetColumn(table.Sources().Columns()[0]);
        task.Columns().push_back(table.Sources().Columns()[0]);
        task.Interval() = {{apSymbolIndex, QString(), 0}, {apSymbolIndexFromEnd, QString(), 0}};
        task.PasteData().Text = text;
        task.Execute(table);
    }
};

// Older programs let U+0000 into protected files; a table holding it saved a text file with a
// NUL byte, which is refused as a binary file.
TEST_F(RoundTripTest, NulCharactersOfABinaryRecordStreamAreLeftOutSoThatItsTextReadsAgain)
{
    const QByteArray nulB("a\0b", 3);
    const struct {
        const char* name;
        QByteArray stream;
    } cases[] = {
        {"version 102", TStreamBytes().Add<quint16>(102).Add<qint32>(2).Add<qint32>(1)
                            .Add<qint32>(3).Add(Utf16(QString::fromLatin1(nulB)))
                            .Add<qint32>(2).Add(Utf16(QStringLiteral("c") + QChar(0))).Bytes()},
        {"version 101", TStreamBytes().Add<quint16>(101).Add<qint32>(2).Add<qint32>(1).Add<qint32>(0)
                            .Add<quint16>(3).Add(nulB).Add<quint16>(2).Add(QByteArray("c\0", 2)).Bytes()},
        {"version 100", TStreamBytes().Add<quint16>(100).Add<qint32>(2).Add<qint32>(1)
                            .Add<qint32>(7).Add(QByteArray("a\0b\1c\0\1", 7)).Bytes()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TColumns columns;
        columns.EnsureRealColumns(2);
        TRecords records(columns);
        TMemoryStream binary(c.stream);
        records.LoadFromBinary(binary);
        EXPECT_EQ(Rows(records), "ab,c");
        TMemoryStream text;
        records.SaveToStream(text, u';', false);
        text.SetPosition(0);
        TRecords again(columns);
        again.LoadFromText(text, u';', 0);
        EXPECT_EQ(Rows(again), "ab,c");
    }
}

// A protected file may hold what a data file cannot: its NUL characters are left out as it
// opens, a record of an old version wider than the stored column count gets its columns, and
// a value too long stays, but a save without the password is refused with both files whole
// until the value is shortened.
TEST_F(RoundTripTest, AProtectedTableSavesAsTextFileThatOpensAgainOrNotAtAll)
{
    const QString fileName = Path(QStringLiteral("secret.csv"));
    const QByteArray value(kMaxValueLength + 1, 'v');
    const QByteArray text = value + QByteArray("\1a\0b\1extra", 10);
    WriteProtected(fileName, TStreamBytes().Add<quint16>(100).Add<qint32>(2).Add<qint32>(1)
                                 .Add<qint32>(qint32(text.size())).Add(text).Bytes());
    TTable table;
    table.Open(fileName, QStringLiteral("pass"), false);
    EXPECT_EQ(table.Sources().Columns().RealCount(), 3);
    TMemoryStream body; // as the protected file is saved
    table.Sources().All().SaveToBinary(body);
    body.SetPosition(0);
    TRecords again(table.Sources().Columns());
    again.LoadFromBinary(body);
    EXPECT_TRUE(Rows(again) == (value + ",ab,extra").toStdString()) << "the values of the stream saved";

    table.SetPassword(QString());
    const QByteArray data = ReadBytes(fileName);
    const QByteArray companion = ReadBytes(table.CompanionFileName());
    try {
        table.Save();
        ADD_FAILURE() << "saved";
    } catch (const EStreamError& e) {
        EXPECT_EQ(e.Message(), LoadMessageFmt(3281, {"1", "Column1", "65536", "65535"}));
    }
    EXPECT_EQ(ReadBytes(fileName), data);
    EXPECT_EQ(ReadBytes(table.CompanionFileName()), companion);
    EXPECT_TRUE(table.UndoRedo().Modified());

    table.EditRecord(*table.Sources().All()[0], {"v", "ab", "extra"});
    EXPECT_EQ(SavedRows(table), "v,ab,extra");
}

TEST_F(RoundTripTest, NulCharactersOfAnEditAreLeftOut)
{
    const QString nul(QChar(0));
    const struct {
        const char* name;
        std::function<void(TTable&)> edit;
        const char* expected;
    } cases[] = {
        {"a record edited on the card", [&](TTable& table) { table.EditRecord(*table.Sources().All()[0], {"a" + nul + "b", "y"}); },
         "ab,y"},
        {"a record added on the card", [&](TTable& table) { table.InsertRecord(1, {nul, "c" + nul}); }, "x,y|,c"},
        {"an automated fill", [&](TTable& table) { Fill(table, atFill, "n" + nul + "ul"); }, "nul,y"},
        {"an automated replace", [&](TTable& table) { Fill(table, atReplace, nul + nul); }, ",y"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TTable table;
        OpenTable(table);
        c.edit(table);
        EXPECT_EQ(Rows(table.Sources().All()), c.expected);
        EXPECT_EQ(SavedRows(table), c.expected);
    }
}

TEST_F(RoundTripTest, AValueLongerThanADataFileHoldsIsRefusedAsItEntersAndNothingChanges)
{
    const QString longest(kMaxValueLength, QChar(0x20AC)); // three bytes each in the file
    const QString tooLong = longest + u'x';
    const struct {
        const char* name;
        std::function<void(TTable&)> edit;
    } cases[] = {
        {"a record edited on the card", [&](TTable& table) { table.EditRecord(*table.Sources().All()[0], {"x", tooLong}); }},
        {"a record added on the card", [&](TTable& table) { table.InsertRecord(0, {tooLong, QString()}); }},
        {"an automated fill", [&](TTable& table) { Fill(table, atFill, tooLong); }},
        {"an automated insert that lengthens the value", [&](TTable& table) { Fill(table, atInsert, longest); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TTable table;
        OpenTable(table);
        try {
            c.edit(table);
            ADD_FAILURE() << "not refused";
        } catch (const Exception& e) {
            EXPECT_TRUE(e.Message().contains(QStringLiteral("65536 characters"))) << e.Message().toStdString();
            EXPECT_TRUE(e.Message().contains(QStringLiteral("65535"))) << e.Message().toStdString();
        }
        EXPECT_EQ(Rows(table.Sources().All()), "x,y");
        EXPECT_FALSE(table.UndoRedo().Modified());
        EXPECT_EQ(SavedRows(table), "x,y");
    }
    // The longest value a data file holds enters and comes back; a virtual column stores none.
    TTable table;
    OpenTable(table);
    table.EditRecord(*table.Sources().All()[0], {longest, "y"});
    table.AddColumn(true);
    const TColumn* computed = table.Sources().Columns()[2];
    EXPECT_NO_THROW(table.EditRecords({table.Sources().All()[0]}, {computed}, {tooLong}));
    EXPECT_EQ(SavedRows(table), (longest + ",y").toStdString());
}

// A ".gg" larger than an open reads would be kept aside unread, and the columns lost with it.
TEST_F(RoundTripTest, ASaveWhoseCompanionFileWouldBeTooLargeToOpenIsRefused)
{
    TTable table;
    OpenTable(table);
    table.Save();
    const QByteArray data = ReadBytes(table.FileName());
    const QByteArray companion = ReadBytes(table.CompanionFileName());
    TColumnProperties& description = table.Sources().Columns()[0]->Properties();
    description.Description().SetValue(QString(int(kKnotMaxFileSize / 3 + 1), QChar(0x20AC))); // three bytes each
    table.InsertRecord(1, {"a", "b"});
    try {
        table.Save();
        ADD_FAILURE() << "saved";
    } catch (const EFileError& e) {
        EXPECT_TRUE(e.Message().contains(table.CompanionFileName())) << e.Message().toStdString();
    }
    EXPECT_EQ(ReadBytes(table.FileName()), data);
    EXPECT_EQ(ReadBytes(table.CompanionFileName()), companion);
    EXPECT_TRUE(table.UndoRedo().Modified());
    EXPECT_EQ(QDir(Path(QString())).entryList(QDir::Files | QDir::Hidden).join(u','), "t.csv,t.gg"); // no leftovers

    description.Description().SetValue(QStringLiteral("short"));
    EXPECT_EQ(SavedRows(table), "x,y|a,b");
    TTable reopened;
    reopened.Open(table.FileName(), QString(), true);
    EXPECT_EQ(reopened.Sources().Columns()[0]->Properties().Description().Value(), "short");
}


// The data file does not say which separator it was written with: the reader takes the one
// that splits its lines best, with the option's first.
TEST_F(RoundTripTest, ATableOpensAgainWithItsColumnsWhicheverSeparatorReadsIt)
{
    const struct {
        const char* name;
        QList<QStringList> records;
        int optionAtOpening;
        const char* expected; // the records, their values joined by '/'
    } cases[] = {
        {"one column of values that hold another separator", {{"Smith, John"}, {"Doe, Jane"}}, 0,
         "Smith, John|Doe, Jane"},
        {"one column of values that hold every other separator", {{"a\tb|c,d"}, {"e|f\tg,h"}}, 0,
         "a\tb|c,d|e|f\tg,h"},
        {"one column of empty values", {{""}, {""}}, 0, "|"},
        {"two columns and the option changed to the comma of the values", {{"Street, 5", "Rome"}, {"Road, 7", "Oslo"}},
         1, "Street, 5/Rome|Road, 7/Oslo"},
        {"two columns and the option changed to the tab of the values", {{"a\tb", ""}, {"c\td", ""}}, 2, "a\tb/|c\td/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Options().Main().SeparatorIndex().SetValue(0);
        WriteBytes(Path(QStringLiteral("t.csv")), c.records[0].size() == 1 ? "x\r\n" : "x;y\r\n");
        QFile::remove(Path(QStringLiteral("t.gg")));
        TTable table;
        table.Open(Path(QStringLiteral("t.csv")), QString(), false);
        table.EditRecord(*table.Sources().All()[0], c.records[0]);
        table.InsertRecord(1, c.records[1]);
        table.Save();
        Options().Main().SeparatorIndex().SetValue(c.optionAtOpening);
        TTable reopened;
        reopened.Open(table.FileName(), QString(), true);
        QStringList rows;
        for (const TRecord* record : reopened.Sources().All()) rows.append(record->Values().ToStringList().join(u'/'));
        EXPECT_EQ(rows.join(u'|').toStdString(), c.expected);
        EXPECT_EQ(reopened.Sources().Columns().RealCount(), c.records[0].size());
    }
}

} // namespace
