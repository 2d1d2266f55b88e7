#include "unTableTestSupport.h"

#include "baFileStream.h"
#include "fakeuserinterface.h"
#include "unColumns.h"
#include "unProtection.h"
#include "unSources.h"

#include <QFileInfo>

#include <cerrno>

// Opening a table when a call of the system fails, or when its data file is a damaged
// protected container: the open stops with the error, never takes defaults or plain text for
// what could not be read, and leaves both files as they were.

namespace {

class TableOpenFaultTest : public TTableTestBase {
protected:
    // A table of one record "a,b," protected by the password "pass", saved as a user does.
    QString WriteProtectedTable()
    {
        const QString fileName = Path(QStringLiteral("secret.csv"));
        TTable table;
        table.InitNew();
        table.InsertRecord(0, {QStringLiteral("a"), QStringLiteral("b"), QString()});
        table.StorePassword(QStringLiteral("pass"));
        table.SaveAs(fileName);
        return fileName;
    }

    // Opens fileName without a password and expects an error that names name; the table
    // holds no file afterwards.
    void ExpectOpenFails(const QString& fileName, const QString& name, const QString& reason = QString())
    {
        TTable table;
        try {
            table.Open(fileName, QString(), false);
            ADD_FAILURE() << "opened " << Rows(table.Sources().All());
        } catch (const Exception& e) {
            EXPECT_TRUE(e.Message().contains(name)) << e.Message().toStdString();
            EXPECT_TRUE(e.Message().contains(reason)) << e.Message().toStdString();
        }
        EXPECT_EQ(table.Stream(), nullptr);
    }

    TFakeUserInterface m_ui;
};

TEST_F(TableOpenFaultTest, AFailedCallOnTheCompanionStopsTheOpenAndLeavesItAlone)
{
    const QString companion = CopyFixture(QStringLiteral("people.gg"));
    const QString fileName = CopyFixture(QStringLiteral("people.csv"));
    const struct {
        TFileCall call;
        int error;
    } cases[] = {
        {TFileCall::Stat, EIO},    {TFileCall::Stat, EACCES}, {TFileCall::Stat, ENOMEM},
        {TFileCall::Open, EACCES}, {TFileCall::Open, EMFILE}, {TFileCall::Read, EIO},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(qt_error_string(c.error).toStdString());
        const QByteArray before = ReadBytes(companion);
        {
            const TFileFault fault(c.call, 1, c.error, companion);
            ExpectOpenFails(fileName, companion, qt_error_string(c.error));
            EXPECT_TRUE(fault.Fired());
        }
        EXPECT_TRUE(m_ui.messageBoxes.empty());
        EXPECT_EQ(ReadBytes(companion), before);
        EXPECT_FALSE(QFileInfo::exists(companion + QStringLiteral(".damaged")));
        // Nothing of the failure stays: the table opens whole once the call succeeds.
        TTable table;
        table.Open(fileName, QString(), false);
        EXPECT_FALSE(table.ReadOnly());
        EXPECT_EQ(table.Sources().Columns()[0]->Caption(), "Name");
    }
}

// The probe reads the data file's first bytes: when that read fails, nothing tells whether the
// file is protected, and reading it as text would give garbage that a save makes permanent.
TEST_F(TableOpenFaultTest, AProtectedTableWhoseProbeFailsIsNeverOpenedAsText)
{
    const QString fileName = WriteProtectedTable();
    const QByteArray before = ReadBytes(fileName);
    for (const int error : {EIO, ENOMEM, EINVAL}) {
        const TFileFault fault(TFileCall::Read, 1, error, fileName);
        ExpectOpenFails(fileName, fileName, qt_error_string(error));
        EXPECT_TRUE(fault.Fired());
    }
    {
        const TFileFault fault(TFileCall::Open, 1, EACCES, fileName);
        EXPECT_THROW(TProtecter::GetFileKind(fileName), EFileError);
    }
    EXPECT_EQ(ReadBytes(fileName), before);
}

// A container whose header was damaged still looks like one: it is refused as text and opens
// with its password, whose check record and body are whole.
TEST_F(TableOpenFaultTest, AContainerWithADamagedSignatureOpensOnlyWithItsPassword)
{
    const QString fileName = WriteProtectedTable();
    const QByteArray whole = ReadBytes(fileName);
    const struct {
        const char* name;
        int first;
        int count;
        char byte;
    } cases[] = {
        {"signature zeroed", 0, TProtecter::kSignatureSize, '\0'},
        {"signature overwritten by text", 0, TProtecter::kSignatureSize, 'x'},
        {"a few bytes of the signature changed", 3, 9, '#'},
        {"line end of the signature changed", TProtecter::kSignatureSize - 2, 2, '\n'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray damaged = whole;
        damaged.replace(c.first, c.count, QByteArray(c.count, c.byte));
        WriteBytes(fileName, damaged);
        EXPECT_EQ(TProtecter::GetFileKind(fileName), pfProtected);
        ExpectOpenFails(fileName, fileName);
        EXPECT_EQ(ReadBytes(fileName), damaged);
        EXPECT_TRUE(TProtecter::CheckPassword(fileName, QStringLiteral("pass")));
        TTable table;
        table.Open(fileName, QStringLiteral("pass"), false);
        EXPECT_EQ(Rows(table.Sources().All()), "a,b,");
    }
}

} // namespace
