// The main window's table life cycle: opening (dialog, recent files, drop, start-up,
// protected files), the save question on closing, saving, importing, and the state it
// remembers.

#include "AppForms.h"
#include "baAppCmpns.h"
#include "baExceptionGuard.h"
#include "baSafeFile.h"
#include "baTreeViewEx.h"
#include "cuLocalization.h"
#include "cuUndoRedo.h"
#include "fakedialogservices.h"
#include "fakesavequestion.h"
#include "mainFormTestSupport.h"
#include "modalanswer.h"
#include "testinput.h"
#include "unColumns.h"
#include "unDataFile.h"
#include "unNewFrm.h"
#include "unProtection.h"
#include "unRecords.h"
#include "unSources.h"
#include "unGrid.h"
#include "unTable.h"
#include "unTableHost.h"
#include "unTabsCtrl.h"
#include "unWorkDirFrm.h"

#include <QAction>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QUrl>

#include <sys/wait.h>
#include <unistd.h>

namespace {

// Drives the main window through opening, saving, importing and closing tables, with file dialogs,
// save questions and message boxes answered by fakes. A test usually builds the window with
// MakeForm, writes its files into the scratch directory, queues the answers and then calls the
// window or triggers one of its actions. The effects are read back from the table, the bytes on
// disk, the session knots and the recorded questions, boxes, pauses and errors. Answers have to be
// in place before the call that needs them, because a modal prompt blocks that call until it is
// answered. Opens that come from a drop or from start-up are deferred, so those tests run the
// event loop before they look.
class MainFrmTest : public TMainFormTest {
protected:
    // The program's grid for the tables the window opens, for the life of the object.
    struct TInstalledHost : TProgramTableHost {
        // Registration lasts exactly as long as the object, so a test declares it before it opens
        // the table whose grid it wants. Two overlapping objects would not nest: the end of either
        // one clears the registration for both.
        TInstalledHost() { SetTableHost(this); }
        ~TInstalledHost() override { SetTableHost(nullptr); }
    };

    // The window has to go here, while the members of this class still exist: its wait callback
    // writes into m_waits, and closing it can still ask the save question. Left to the base class,
    // it would outlive them.
    ~MainFrmTest() override { DropForm(); }

    // The window records the pauses it would make instead of making them.
    TMainForm& MakeForm(const QStringList& more = {}, const std::function<void()>& beforeForm = {})
    {
        TMainForm& form = TMainFormTest::MakeForm(more, beforeForm);
        // The callback is set only after construction, so a pause made by the constructor itself
        // would not be recorded. It captures the fixture, which must therefore outlive the window.
        form.SetWait([this](int milliseconds) { m_waits.push_back(milliseconds); });
        return form;
    }
    QString WriteTable(const QString& name, const QByteArray& bytes) const
    {
        // The file lands in the test's own directory and replaces one of the same name, so a loop
        // that calls this again starts from the original bytes, whatever an earlier pass saved
        // there.
        const QString fileName = m_dir.filePath(name);
        WriteFileBytes(fileName, bytes);
        return fileName;
    }
    // Two records of two fields. The word Wren is in neither, so finding it in a file later proves
    // that a save wrote the record added by Modify.
    QString TableFile() const { return WriteTable(QStringLiteral("birds.csv"), "Owl;Night\r\nLark;Day\r\n"); }
    // A table with a password, written through the table's own save.
    QString ProtectedFile(const QString& password) const
    {
        // The name is fixed, so a second call replaces the first file. An empty password is
        // allowed too: the killed-save test passes one to get the plain table on which a password
        // is then set.
        const QString fileName = m_dir.filePath(QStringLiteral("secret.csv"));
        TTable table;
        table.InitNew();
        table.Sources().All().Add(std::make_unique<TRecord>(TFieldValues(QStringList{"a", "b", "c"})));
        table.StorePassword(password);
        table.SaveAs(fileName);
        return fileName;
    }
    // Types the password into the prompt and confirms it; null cancels the prompt.
    static std::function<void(QWidget*)> PasswordAnswer(const char* password)
    {
        // The lambda keeps only the pointer, so the characters must outlive the prompt; the
        // callers pass string literals. Null means cancel, while an empty string would be typed
        // and confirmed like any other password.
        return [password](QWidget* modal) {
            auto* dialog = qobject_cast<QDialog*>(modal);
            // Checking the title catches a different dialog turning up where the password prompt
            // was expected.
            EXPECT_EQ(modal->windowTitle(), LoadMessage(3234));
            if (!password) {
                dialog->reject();
                return;
            }
            auto* edit = modal->findChild<TExEdit*>();
            EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
            edit->setText(QString::fromLatin1(password));
            modal->findChild<TExButton*>()->click();
        };
    }
    // A save of the one record "x, y, z" into the table of fileName, with newPassword (none:
    // plain), is killed once its journal is written, or between its two renames.
    static void KillPasswordSave(const QString& fileName, const QString& newPassword, bool firstRenamed)
    {
        // The save runs in a forked child so that it can stop halfway without taking the test
        // along. The child must never return into the test runner, which is why its branch ends in
        // _exit.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            TColumns columns;
            columns.EnsureRealColumns(3);
            TRecords records(columns);
            records.Add(std::make_unique<TRecord>(TFieldValues(QStringList{"x", "y", "z"})));
            std::unique_ptr<TSafeFileStream> data;
            // The two ways of writing the data file mirror the two kinds of table: plain records
            // go straight to the file, while a password needs the binary body in memory first,
            // which TProtecter then writes to the stream.
            if (newPassword.isEmpty()) {
                data = WriteDataFile(records, fileName, false);
            } else {
                TMemoryStream body;
                records.SaveToBinary(body);
                data = std::make_unique<TSafeFileStream>(fileName);
                TProtecter::Save(body, newPassword, *data);
            }
            // Dropping the last three characters keeps the dot, so secret.csv gives secret.gg. The
            // companion is written again with the bytes it already had; only the data file gets
            // new content.
            const QString companionName = fileName.chopped(3) + QStringLiteral("gg");
            TSafeFileStream companion(companionName);
            companion.WriteBytes(ReadFileBytes(companionName));
            auto* journal = new TSafeFileJournal(fileName); // the process dies with it
            // The journal names both streams before either is committed. From here on, the
            // interrupted save can be completed by whoever opens the file next.
            journal->Begin({data.get(), &companion});
            // Committing the data file alone leaves the state between the two renames; skipping it
            // leaves the journal with neither file renamed. The _exit that follows runs no
            // destructors, so the streams and the journal get no chance to tidy up.
            if (firstRenamed) data->Commit();
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // Exit code 0 shows that the child got as far as its _exit and did not crash or throw on
        // the way. A failed assertion only leaves this function, so the caller has to check for it
        // with ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    QAction* Action(const char* name) const { return m_form->findChild<QAction*>(QLatin1String(name)); }
    // Needs an open table. The new first record both marks the table as modified and serves as the
    // marker that the tests look for in saved files.
    void Modify() const { m_form->Table()->InsertRecord(0, {"Wren", "Day"}); }
    QStringList MessageTexts() const
    {
        QStringList texts;
        for (const auto& box : m_ui.messageBoxes) texts << box.text;
        return texts;
    }
    // The file dialog answers with these files (several for an import).
    void AnswerFileDialog(const QStringList& files) { m_dialogs.fileAnswer = TFileDialogResult{files, 1}; }
    // Drags the URLs onto the window and drops them there, as the desktop would; false when
    // the window refused them on entering.
    bool Drop(const QList<QUrl>& urls) const
    {
        QMimeData data;
        data.setUrls(urls);
        // The enter event comes first because a window that refuses it gets no drop. Both events
        // are sent synchronously and the URLs live on this stack frame, so the window has to take
        // what it needs before its handler returns.
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(m_form.get(), &enter);
        if (!enter.isAccepted()) return false;
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(m_form.get(), &drop);
        return drop.isAccepted();
    }
    // The table the window remembers from the last run.
    static void Remember(const QString& fileName)
    {
        // The start-up tests pass this to MakeForm as the step before the form is built, so that
        // the value is already in the session when the window starts.
        GetFormSessionKnot(QStringLiteral("MainForm"))->WriteString(QStringLiteral("FileName"), fileName);
    }
    QString SessionFileName() const
    {
        // The default is a text that no file has as its path, which keeps a missing value apart
        // from a stored empty name.
        return GetFormSessionKnot(QStringLiteral("MainForm"))->ReadString(u"FileName", QStringLiteral("<none>"));
    }
    QStringList RecentFileNames() const
    {
        // The names come in the order the knots are stored. An entry without a name would show up
        // as an empty string and is not skipped, so a comparison with the expected list would
        // notice it.
        QStringList names;
        for (const TKnot* knot = Global().RecentFilesFile()->Knot()->FirstKnot(); knot; knot = knot->NextKnot())
            names << knot->ReadString(u"FileName", QString());
        return names;
    }

    TFakeDialogServices m_dialogs;
    TFakeSaveQuestion m_question;
    QStringList m_errors;
    // Declared after m_errors because it writes there: members are destroyed in reverse order, so
    // the handler goes before the list it fills. Errors the program reports become texts here, and
    // a test that expects none checks that the list is empty.
    TScopedExceptionHandler m_recordErrors{[this](std::exception_ptr error) { m_errors << ExceptionMessage(error); }};
    std::vector<int> m_waits;
};

TEST_F(MainFrmTest, OpensATableAndClosesItRememberingItsFile)
{
    TMainForm& form = MakeForm({"Title=Birds app"});
    const QString fileName = TableFile();
    // The file is put on the recent list beforehand. The empty list after opening therefore proves
    // that opening takes the entry off, not merely that nothing was ever added.
    Global().RecentFilesFile()->Knot()->AddKnot(QStringLiteral("File"))->WriteString(QStringLiteral("FileName"), fileName);

    ASSERT_TRUE(form.OpenTable(fileName));
    ASSERT_NE(form.Table(), nullptr);
    EXPECT_EQ(form.Table()->Sources().All().Count(), 2);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("birds \u2014 Birds app"));
    EXPECT_TRUE(RecentFileNames().isEmpty()) << "an open table is no recent file";
    EXPECT_TRUE(Action("f_Close")->isEnabled());
    EXPECT_FALSE(Action("f_Save")->isEnabled()) << "nothing to save yet";

    EXPECT_TRUE(form.CloseTable());
    EXPECT_EQ(form.Table(), nullptr);
    EXPECT_TRUE(m_question.questions.isEmpty()) << "an unmodified table closes without a question";
    EXPECT_EQ(RecentFileNames(), QStringList{fileName});
    EXPECT_EQ(SessionFileName(), fileName);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Birds app"));
    EXPECT_FALSE(Action("f_Close")->isEnabled());
    EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join('\n').toStdString();
}

TEST_F(MainFrmTest, TheSaveQuestionDecidesWhetherAModifiedTableCloses)
{
    struct Case {
        TMsgBoxResult answer;
        bool closes;
        bool saved;
    };
    // Cancel keeps the table and the file as they were, No closes without writing, and Yes closes
    // after writing. Each pass builds a new window and writes birds.csv afresh, so no case sees
    // the result of another.
    for (const Case& c : {Case{idCancel, false, false}, Case{idNo, true, false}, Case{idYes, true, true}}) {
        TMainForm& form = MakeForm();
        const QString fileName = TableFile();
        ASSERT_TRUE(form.OpenTable(fileName));
        Modify();
        EXPECT_TRUE(Action("f_Save")->isEnabled());
        m_question.answers = {c.answer};
        // Destroying the window of the previous pass may have asked a question of its own;
        // clearing the list lets the check below count only the question from this close.
        m_question.questions.clear();

        EXPECT_EQ(form.CloseTable(), c.closes) << c.answer;
        EXPECT_EQ(m_question.questions, QStringList{LoadMessageFmt(2073, {"birds"})});
        EXPECT_EQ(form.Table() == nullptr, c.closes);
        EXPECT_EQ(ReadFileBytes(fileName).contains("Wren"), c.saved) << c.answer;
        m_form.reset(); // answers the close of its destruction with Cancel: the table still goes
    }
}

TEST_F(MainFrmTest, SavingAnUntitledOrReadOnlyTableAsksForANameAndACancelKeepsItOpen)
{
    TMainForm& form = MakeForm();
    auto table = std::make_unique<TTable>();
    table->InitNew();
    // A table set directly has no file name, so the title falls back to the untitled text. The
    // application name comes from message 3000 here, since no Title argument was given.
    form.SetTable(std::move(table));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("(Untitled) \u2014 ") + LoadMessage(3000));

    // Cancelling the name keeps the table and refuses the close.
    m_question.answers = {idYes};
    // Yes to the save question leads to the save dialog, for which no file answer is queued yet.
    // That counts as a cancel, and the close is given up as a whole and does not lose the table.
    EXPECT_FALSE(form.CloseTable());
    ASSERT_EQ(m_dialogs.fileDialogs.size(), 1u);
    EXPECT_EQ(m_dialogs.fileDialogs[0].Kind, fdkSave);
    EXPECT_NE(form.Table(), nullptr);

    // A name saves it there; the window follows the new name.
    const QString fileName = m_dir.filePath(QStringLiteral("fresh.csv"));
    AnswerFileDialog({fileName});
    Action("f_Save")->trigger();
    EXPECT_TRUE(QFileInfo::exists(fileName));
    EXPECT_FALSE(form.Table()->UndoRedo().Modified());
    EXPECT_EQ(form.windowTitle().section(' ', 0, 0), "fresh");
    EXPECT_FALSE(Action("f_Save")->isEnabled());

    // A read-only table always goes through the name, even with a file of its own.
    const QString locked = TableFile();
    TTable holder; // holds the write lock, as another program would
    // The holder has to open the file before the window does. The window then finds the write lock
    // taken and opens the table read-only.
    holder.Open(locked, QString(), false);
    ASSERT_TRUE(form.OpenTable(locked));
    ASSERT_TRUE(form.Table()->ReadOnly());
    EXPECT_TRUE(form.windowTitle().endsWith(QStringLiteral(" [") + LoadMessage(3237) + ']'));
    EXPECT_FALSE(Action("f_Save")->isEnabled());
    EXPECT_FALSE(Action("t_Import")->isEnabled());
    EXPECT_TRUE(Action("f_SaveAs")->isEnabled());
    // Read-only concerns the file, not the records in memory: the table still accepts an insert
    // and then counts as modified, which is what makes the close below ask.
    Modify();
    m_dialogs.fileDialogs.clear();
    const QString copy = m_dir.filePath(QStringLiteral("copy.csv"));
    AnswerFileDialog({copy});
    m_question.answers = {idYes};
    EXPECT_TRUE(form.CloseTable());
    // One save dialog appears although the table already has a file name. The new record goes to
    // the copy, and the locked file keeps its old content.
    EXPECT_EQ(m_dialogs.fileDialogs.size(), 1u);
    EXPECT_TRUE(ReadFileBytes(copy).contains("Wren"));
    EXPECT_FALSE(ReadFileBytes(locked).contains("Wren"));
}

TEST_F(MainFrmTest, AFailedSaveKeepsTheTableAndRefusesToCloseTheWindow)
{
    TMainForm& form = MakeForm();
    const QString fileName = TableFile();
    ASSERT_TRUE(form.OpenTable(fileName));
    form.Table()->InsertRecord(0, {QStringLiteral("x"), QStringLiteral("Wren")});
    m_question.answers = {idYes};
    QCloseEvent close;
    {
        // The write fault lasts only for this block. The checks and the second close after it run
        // without the fault.
        const TSafeFileWriteFault diskFull(0, fileName);
        QApplication::sendEvent(&form, &close);
    }

    // A Qt event starts out accepted, so a refusal here means that the window ignored it
    // explicitly. Sending the event directly, and not calling close(), is what lets the test read
    // that flag.
    EXPECT_FALSE(close.isAccepted());
    ASSERT_NE(form.Table(), nullptr);
    EXPECT_TRUE(form.Table()->UndoRedo().Modified());
    EXPECT_EQ(m_errors.size(), 1);
    EXPECT_FALSE(ReadFileBytes(fileName).contains("Wren"));

    // Answered Do not Save, the window closes.
    m_question.answers = {idNo};
    // A new event is needed because the first one still carries the refusal.
    QCloseEvent again;
    QApplication::sendEvent(&form, &again);
    EXPECT_TRUE(again.isAccepted());
    EXPECT_EQ(form.Table(), nullptr);
}

TEST_F(MainFrmTest, AFileThatCannotBeOpenedIsReportedAndLeavesNoTable)
{
    TMainForm& form = MakeForm();
    // A table is opened first so that the null check below means something: the window gives up
    // its old table before it tries the new file, and a failed open does not bring it back.
    ASSERT_TRUE(form.OpenTable(TableFile()));
    EXPECT_FALSE(form.OpenTable(m_dir.filePath(QStringLiteral("missing.csv"))));
    EXPECT_EQ(form.Table(), nullptr) << "the previous table was closed first";
    ASSERT_EQ(m_errors.size(), 1);
    EXPECT_TRUE(m_errors[0].contains("missing.csv")) << m_errors[0].toStdString();
}

TEST_F(MainFrmTest, AProtectedTableOpensOnlyWithItsPassword)
{
    TMainForm& form = MakeForm();
    const QString fileName = ProtectedFile(QStringLiteral("Secret"));
    const auto answer = PasswordAnswer;
    {
        // The answer must be set up before OpenTable, which does not return while the prompt is
        // up. Its own block limits it to this one prompt, so the next attempt gets a fresh answer.
        TModalAnswer prompt(answer(nullptr));
        EXPECT_FALSE(form.OpenTable(fileName));
        EXPECT_TRUE(prompt.Answered());
    }
    EXPECT_TRUE(m_ui.messageBoxes.empty()) << "a cancelled prompt says nothing";
    EXPECT_TRUE(m_waits.empty());
    // Forgets the cursor changes so far, so that the hourglass found below must come from the
    // attempt with the wrong password.
    m_ui.cursorChanges.clear();
    {
        // Differs from the real password only in the case of its first letter, so this also shows
        // that case counts.
        TModalAnswer prompt(answer("secret"));
        EXPECT_FALSE(form.OpenTable(fileName));
    }
    // Exactly one pause of 200 milliseconds was requested. It was recorded and not slept through,
    // so the test loses no time on it.
    EXPECT_EQ(m_waits, std::vector<int>{200});
    ASSERT_EQ(m_ui.messageBoxes.size(), 1u);
    EXPECT_TRUE(m_ui.messageBoxes[0].text.startsWith(LoadMessage(3233)));
    EXPECT_EQ(m_ui.messageBoxes[0].flags & mbIconMask, unsigned(mbIconError));
    EXPECT_NE(std::find(m_ui.cursorChanges.begin(), m_ui.cursorChanges.end(), crHourGlass), m_ui.cursorChanges.end())
        << "the pause shows the busy cursor";
    EXPECT_EQ(form.Table(), nullptr);
    {
        TModalAnswer prompt(answer("Secret"));
        ASSERT_TRUE(form.OpenTable(fileName));
    }
    EXPECT_EQ(form.Table()->Password(), "Secret");
    EXPECT_EQ(form.Table()->Sources().All().Count(), 1);
    // A wrong or cancelled password is an ordinary answer: it is told in a message box or not at
    // all, and does not reach the exception handler.
    EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join('\n').toStdString();
}

// A save that set, changed or removed the password was killed once its journal was written, or
// between its renames. The window settles it before it probes the file and asks: it asks for
// the password that save gave (nothing once it was removed), and the table opens whole at the
// first try.
TEST_F(MainFrmTest, AKilledPasswordSaveIsSettledBeforeThePasswordIsAsked)
{
    TMainForm& form = MakeForm();
    const struct {
        const char* name;
        const char* oldPassword;
        const char* newPassword;
    } changes[] = {{"set", "", "Other"}, {"changed", "Secret", "Other"}, {"removed", "Secret", ""}};
    for (const auto& change : changes) {
        for (const bool firstRenamed : {false, true}) {
            SCOPED_TRACE(std::string(change.name) + (firstRenamed ? ", first file renamed" : ", journal written"));
            // The table of the previous pass must be closed before its file is written again. In
            // the first pass nothing is open, and the call still returns true.
            ASSERT_TRUE(form.CloseTable());
            const QString fileName = ProtectedFile(QString::fromLatin1(change.oldPassword));
            ASSERT_NO_FATAL_FAILURE(KillPasswordSave(fileName, QString::fromLatin1(change.newPassword), firstRenamed));
            // After a removed password no prompt should come. The answer installed for that case
            // would cancel one, so a prompt that came anyway would fail the checks and not leave
            // the test hanging.
            const bool asked = *change.newPassword != 0;
            TModalAnswer prompt(PasswordAnswer(asked ? change.newPassword : nullptr));
            ASSERT_TRUE(form.OpenTable(fileName)) << m_errors.join('\n').toStdString();
            EXPECT_EQ(prompt.Answered(), asked);
            EXPECT_EQ(form.Table()->Password(), change.newPassword);
            ASSERT_EQ(form.Table()->Sources().All().Count(), 1);
            // All six passes expect the new record, even those where neither file had been
            // renamed. An interrupted save with a written journal is therefore carried forward,
            // not rolled back to the record a, b, c.
            EXPECT_EQ(form.Table()->Sources().All()[0]->Values().ToStringList(), QStringList({"x", "y", "z"}));
            EXPECT_TRUE(m_ui.messageBoxes.empty());
            EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join('\n').toStdString();
        }
    }
}

// A protected file cut short inside its signature or header is said to be damaged before any
// password is asked, and is never opened as plain text.
TEST_F(MainFrmTest, AProtectedFileCutShortIsDamagedNotPlain)
{
    TMainForm& form = MakeForm();
    const QString fileName = ProtectedFile(QStringLiteral("Secret"));
    const QByteArray whole = ReadFileBytes(fileName);
    for (const int size : {20, 33, 46}) {
        SCOPED_TRACE(size);
        WriteFileBytes(fileName, whole.left(size));
        // Errors add up over the passes, and the check below expects exactly one.
        m_errors.clear();
        TModalAnswer prompt(PasswordAnswer(nullptr));
        EXPECT_FALSE(form.OpenTable(fileName));
        EXPECT_FALSE(prompt.Answered()) << "no password opens it";
        EXPECT_EQ(form.Table(), nullptr);
        EXPECT_EQ(m_errors, QStringList{LoadMessageFmt(3361, {fileName})});
        // Refusing the file must leave its bytes alone, so that what remains of it can still be
        // recovered by other means.
        EXPECT_EQ(ReadFileBytes(fileName), whole.left(size));
    }
}

TEST_F(MainFrmTest, AProtectedTableOfTheOldFormatIsRefusedWithAnExplanation)
{
    TMainForm& form = MakeForm();
    // The length is given explicitly, so the signature is taken in full and does not end at a zero
    // byte. The 64 filler bytes added below give it a body, so the file is recognised by its start
    // and not by being too short.
    QByteArray bytes(TProtecter::kOldSignature, TProtecter::kOldSignatureSize);
    const QString fileName = WriteTable(QStringLiteral("old.csv"), bytes + QByteArray(64, 'x'));
    EXPECT_FALSE(form.OpenTable(fileName));
    ASSERT_EQ(m_ui.messageBoxes.size(), 1u);
    EXPECT_EQ(m_ui.messageBoxes[0].caption, LoadMessage(3234));
    EXPECT_EQ(m_ui.messageBoxes[0].flags & mbIconMask, unsigned(mbIconWarning));
    // Two blank lines mean that the explanation has three paragraphs.
    EXPECT_EQ(m_ui.messageBoxes[0].text.count(QStringLiteral("\n\n")), 2);
    EXPECT_EQ(form.Table(), nullptr);
}

TEST_F(MainFrmTest, AReadOnlyTableIsAnnouncedUnlessTheCommandLineAskedForIt)
{
    struct Case {
        const char* argument;
        bool inform;
        bool notice;
    };
    // The notice needs both the option switched on and no Read argument. The second case takes
    // away the option, the third adds the argument, and in both the table still opens read-only,
    // just without a message.
    for (const Case& c : {Case{"", true, true}, Case{"", false, false}, Case{"Read", true, false}}) {
        // An empty argument becomes an empty list, since passing it on would hand the window one
        // argument with no text.
        TMainForm& form = MakeForm(QString::fromLatin1(c.argument).isEmpty() ? QStringList() : QStringList{c.argument});
        Options().Other().InformReadOnly().SetValue(c.inform);
        const QString fileName = TableFile();
        TTable holder;
        holder.Open(fileName, QString(), false);
        m_ui.messageBoxes.clear();
        ASSERT_TRUE(form.OpenTable(fileName));
        EXPECT_TRUE(form.Table()->ReadOnly());
        ASSERT_EQ(m_ui.messageBoxes.size(), c.notice ? 1u : 0u) << c.argument << c.inform;
        if (c.notice) {
            EXPECT_TRUE(m_ui.messageBoxes[0].text.startsWith(fileName + '\n' + LoadMessage(3236)));
            EXPECT_EQ(m_ui.messageBoxes[0].flags & mbIconMask, unsigned(mbIconInformation));
        }
        // Closes the window's table while the holder still has the lock, before the next pass
        // writes birds.csv again.
        form.CloseTable();
    }
}

TEST_F(MainFrmTest, ADropOpensTheFirstLocalFileOnceTheDropHasReturned)
{
    TMainForm& form = MakeForm();
    EXPECT_TRUE(form.acceptDrops());
    const QString first = TableFile();
    const QString second = WriteTable(QStringLiteral("fish.csv"), "Cod\r\n");
    // The web address comes first and is passed over, so the choice falls on the first local file,
    // not on the first URL. The later files are ignored, even the one given twice.
    EXPECT_TRUE(Drop({QUrl(QStringLiteral("https://example.org/birds.csv")), QUrl::fromLocalFile(first),
                      QUrl::fromLocalFile(second), QUrl::fromLocalFile(second)}));
    EXPECT_EQ(form.Table(), nullptr) << "nothing opens inside the drop";
    // The open is a deferred call: a busy machine may run it later than a few milliseconds.
    QTest::qWaitFor([&] { return form.Table() != nullptr; }, 5000);
    ASSERT_NE(form.Table(), nullptr) << m_errors.join('\n').toStdString();
    EXPECT_EQ(form.Table()->FileName(), first);

    // A name longer than 1024 characters is taken whole.
    QString folder = m_dir.path();
    // Six folder names of 200 characters, each with its slash, add 1206 characters to the path.
    // That passes 1024 while each single name stays under the usual limit of 255.
    for (int i = 0; i < 6; ++i) folder += QLatin1Char('/') + QString(200, QChar(u'a' + i));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString deep = folder + QStringLiteral("/deep.csv");
    WriteFileBytes(deep, "Jay\r\n");
    ASSERT_GT(deep.size(), 1024);
    EXPECT_TRUE(Drop({QUrl::fromLocalFile(deep)}));
    QTest::qWaitFor([&] { return form.Table()->FileName() == deep; }, 5000);
    EXPECT_EQ(form.Table()->FileName(), deep);

    // A drag without a local file is refused.
    EXPECT_FALSE(Drop({QUrl(QStringLiteral("https://example.org/fish.csv"))}));
    // Nothing should happen here, so there is no condition to wait for. The short wait gives an
    // open that was wrongly deferred the time to run and be noticed.
    QTest::qWait(20);
    EXPECT_EQ(form.Table()->FileName(), deep);
}

TEST_F(MainFrmTest, TheStartUpTableComesFromTheCommandLineElseFromTheStartMode)
{
    const QString fileName = TableFile();
    struct Case {
        bool argument;
        int startMode;
        QString remembered;
        bool opens;
    };
    const QString missing = m_dir.filePath(QStringLiteral("gone.csv"));
    // In order: a file argument wins although mode 2 opens nothing by itself; mode 2 ignores the
    // remembered file; mode 1 opens it; and mode 1 with a file that is gone opens nothing, without
    // a message or an error.
    for (const Case& c : {Case{true, 2, QString(), true}, Case{false, 2, fileName, false},
                          Case{false, 1, fileName, true}, Case{false, 1, missing, false}}) {
        MakeForm(c.argument ? QStringList{fileName} : QStringList(), [&] { Remember(c.remembered); });
        // Setting the mode after the window is built is still early enough, because the start-up
        // open waits for the event loop and reads the option then.
        Options().Main().StartMode().SetValue(c.startMode);
        EXPECT_EQ(m_form->Table(), nullptr) << "the start-up table opens from the event loop";
        // Where it opens, a busy machine may run the deferred call later than a few milliseconds.
        QTest::qWaitFor([&] { return m_form->Table() != nullptr; }, c.opens ? 5000 : 20);
        EXPECT_EQ(m_form->Table() != nullptr, c.opens) << c.argument << c.startMode << c.remembered.toStdString();
        EXPECT_TRUE(m_ui.messageBoxes.empty());
        EXPECT_TRUE(m_errors.isEmpty());
    }
}

// A recent-files file that start-up found damaged is told once the window runs, in the
// language the settings chose.
TEST_F(MainFrmTest, WhatStartUpKeptAsideIsToldInTheChosenLanguage)
{
    MakeForm();
    Options().Language().SetValue(QStringLiteral("DEU"));
    DropForm(); // writes the settings
    // The folder may not exist yet, and writing the file below needs it.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(RecentFilesFile()).path()));
    WriteFileBytes(RecentFilesFile(), "\x01\x02<Quillery/>");
    // This second window reads the settings and the damaged file together, which is the situation
    // under test: the message has to wait until the language is known.
    MakeForm();
    QTest::qWaitFor([&] { return !m_ui.messageBoxes.empty(); }, 5000);
    ASSERT_EQ(m_ui.messageBoxes.size(), 1u);
    EXPECT_EQ(Localization().Language(), 1031);
    EXPECT_EQ(m_ui.messageBoxes[0].text,
              LoadMessageFmt(3362, {RecentFilesFile(), RecentFilesFile() + QStringLiteral(".damaged")}));
    // The comparison above would hold in any language, because both sides load the same message.
    // Looking for a German word proves that the text really was translated.
    EXPECT_TRUE(m_ui.messageBoxes[0].text.contains(QStringLiteral("beschädigt"))) << m_ui.messageBoxes[0].text.toStdString();
    EXPECT_EQ(m_ui.messageBoxes[0].flags & mbIconMask, unsigned(mbIconWarning));
}

// Ask, the start mode 0: the select-table dialog opens from the event loop with the
// remembered table as the current one, and opens what the user chooses there.
TEST_F(MainFrmTest, AskingAtStartUpShowsTheTablesWithTheRememberedOneCurrent)
{
    const QString birds = TableFile();
    WriteTable(QStringLiteral("fish.csv"), "Cod\r\n");
    struct Case {
        QString remembered;
        QString selected;
        bool bold;
        bool choose;
    };
    const QString fish = m_dir.filePath(QStringLiteral("fish.csv"));
    // With fish remembered, the dialog stands on fish in bold. With nothing remembered it stands
    // on birds, not bold. In the last case the dialog is cancelled and no table opens.
    for (const Case& c : {Case{fish, "fish", true, true}, Case{QString(), "birds", false, true},
                          Case{birds, "birds", true, false}}) {
        MakeForm({}, [&] { Remember(c.remembered); });
        Options().Main().StartMode().SetValue(0);
        Options().Main().WorkDir().SetValue({m_dir.path()});
        QString selected;
        bool bold = false;
        // Installed after the window is built, which is early enough because the dialog appears
        // only once the event loop runs. A failed assertion inside ends just this callback, not
        // the test.
        TModalAnswer answer([&](QWidget* modal) {
            auto* dialog = dynamic_cast<TWorkDirForm*>(modal);
            ASSERT_NE(dialog, nullptr);
            const QTreeWidgetItem* node = dialog->tv1()->Selected();
            ASSERT_NE(node, nullptr);
            selected = node->text(0);
            bold = dialog->tv1()->NodeBold(node);
            (c.choose ? dialog->bt1() : dialog->bt2())->click();
        });
        EXPECT_EQ(m_form->Table(), nullptr) << "the start-up table opens from the event loop";
        // Both conditions are needed: the answer is given while the dialog is still up, and the
        // table can be checked only when no modal window is left.
        ASSERT_TRUE(TestInput::WaitFor([&] { return answer.Answered() && !QApplication::activeModalWidget(); }));
        EXPECT_EQ(selected, c.selected) << c.remembered.toStdString();
        EXPECT_EQ(bold, c.bold) << c.remembered.toStdString();
        const QString expected = c.choose ? m_dir.filePath(c.selected + ".csv") : QString();
        EXPECT_EQ(m_form->Table() ? m_form->Table()->FileName() : QString(), expected) << c.remembered.toStdString();
    }
    EXPECT_TRUE(m_ui.messageBoxes.empty());
    EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join('\n').toStdString();
}

// F4 lists the tables with the open one current; a table that does not open (a refused
// password) keeps the list up for another choice. Without a table the remembered one is
// current.
TEST_F(MainFrmTest, F4SelectsATableAndARefusedOneKeepsTheListOpen)
{
    TMainForm& form = MakeForm();
    const QString birds = TableFile();
    const QString fish = WriteTable(QStringLiteral("fish.csv"), "Cod\r\n");
    ProtectedFile(QStringLiteral("pw"));
    Options().Main().WorkDir().SetValue({m_dir.path()});
    ASSERT_TRUE(form.OpenTable(birds));
    form.show();
    // The window is shown and made active so that the F4 shortcut can reach it.
    QApplication::setActiveWindow(&form);

    QStringList steps;
    TModalAnswer answer([&](QWidget* modal) {
        auto* dialog = dynamic_cast<TWorkDirForm*>(modal);
        ASSERT_NE(dialog, nullptr);
        TTreeViewEx* tree = dialog->tv1();
        // The star records bold, so "birds*" says that the open table is both selected and marked
        // as current.
        steps << tree->Selected()->text(0) + (tree->NodeBold(tree->Selected()) ? "*" : "");
        dialog->ed1()->setText(QStringLiteral("se"));
        {
            // The prompt for secret.csv opens inside the key press below, while the list is still
            // up, so its answer has to be nested here. It notes which kind of dialog came before
            // it rejects it.
            TModalAnswer password([&](QWidget* prompt) {
                steps << (dynamic_cast<TWorkDirForm*>(prompt) ? "list" : "password");
                static_cast<QDialog*>(prompt)->reject();
            });
            TestInput::KeyClick(dialog->ed1(), Qt::Key_Return);
        }
        steps << (dialog->isVisible() ? "still open" : "closed");
        // The same dialog is used for the second choice: "f" leads to fish.csv, which opens and
        // ends the dialog.
        dialog->ed1()->setText(QStringLiteral("f"));
        TestInput::KeyClick(dialog->ed1(), Qt::Key_Return);
    });
    // Returns only after the list has closed, so the three recorded steps are complete when they
    // are compared.
    QTest::keyClick(&form, Qt::Key_F4);
    EXPECT_EQ(steps, QStringList({"birds*", "password", "still open"}));
    ASSERT_NE(form.Table(), nullptr);
    EXPECT_EQ(form.Table()->FileName(), fish);

    form.CloseTable();
    TModalAnswer cancel([&](QWidget* modal) {
        auto* dialog = dynamic_cast<TWorkDirForm*>(modal);
        ASSERT_NE(dialog, nullptr);
        // No table is open any more, so fish can be selected only because closing it made it the
        // remembered one.
        steps << dialog->tv1()->Selected()->text(0);
        TestInput::KeyClick(dialog->ed1(), Qt::Key_Escape);
    });
    Action("f_WorkDir")->trigger();
    EXPECT_EQ(steps.last(), "fish");
    EXPECT_EQ(form.Table(), nullptr);
    EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join('\n').toStdString();
}

TEST_F(MainFrmTest, TheGridTakesTheCheckedSectionsAndTheRememberedShare)
{
    TInstalledHost host;
    TMainForm& form = MakeForm();
    // Written after the window exists: the share is read when a table opens, not when the window
    // is built.
    GetFormSessionKnot(QStringLiteral("MainForm"))->WriteFloat(QStringLiteral("SectionSize"), 0.25);
    Action("v_SectionBottom")->setChecked(true); // as remembered; the command needs a table
    ASSERT_TRUE(form.OpenTable(TableFile()));
    auto* grid = dynamic_cast<TGrid*>(form.Table()->Grid());
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->parentWidget(), form.findChild<QWidget*>(QStringLiteral("pn1")));
    EXPECT_EQ(grid->SectionLayout(), slBottom);
    EXPECT_DOUBLE_EQ(grid->SectionRatio(), 0.25);
    EXPECT_TRUE(Action("v_SectionRight")->isVisible());
    Action("v_SectionRight")->trigger();
    EXPECT_EQ(grid->SectionLayout(), slRight);
    // Changes the share on the grid itself. The window must fetch it from there on closing, before
    // the grid is gone, for 0.75 to replace the 0.25 in the session.
    grid->SetSectionRatio(0.75);
    form.CloseTable();
    EXPECT_DOUBLE_EQ(GetFormSessionKnot(QStringLiteral("MainForm"))->ReadFloat(u"SectionSize", 0, 0, 1), 0.75);
    EXPECT_FALSE(Action("v_SectionRight")->isVisible());
}

TEST_F(MainFrmTest, ALanguageSwitchRecaptionsTheOpenTablesTabs)
{
    TInstalledHost host;
    TMainForm& form = MakeForm();
    ASSERT_TRUE(form.OpenTable(TableFile()));
    auto* grid = dynamic_cast<TGrid*>(form.Table()->Grid());
    ASSERT_NE(grid, nullptr);
    const struct {
        LANGID Language;
        QStringList Tabs;
    } cases[] = {
        {1031, {"Alle: 2", "Suchergebnisse", "Merkliste"}},
        {1025, {u"الكل: 2"_qs, u"نتائج البحث"_qs, u"المختارة"_qs}},
        {1033, {"All: 2", "Search Results", "Chosen"}},
    };
    // The table stays open throughout, so its existing tabs have to be given new captions. The
    // count of 2 comes from the two records and must survive each switch.
    for (const auto& c : cases) {
        Localization().SetLanguage(c.Language);
        EXPECT_EQ(grid->MainTabs()->Tabs(), c.Tabs) << c.Language;
    }
    // The language belongs to the whole process, so it is reset for the tests that run after this
    // one.
    Localization().SetLanguage(0);
}

TEST_F(MainFrmTest, ANewTableTakesThePlaceOfTheOpenOneOnceThatIsClosed)
{
    TMainForm& form = MakeForm();
    ASSERT_TRUE(form.OpenTable(TableFile()));
    Modify();
    // One answer for each click in the dialog: Cancel stops the first attempt and leaves the
    // dialog up, and No lets the second drop the changes and go on.
    m_question.answers = {idCancel, idNo};
    int asked = 0;
    TModalAnswer answer([&](QWidget* modal) {
        auto* newForm = dynamic_cast<TNewForm*>(modal);
        ASSERT_NE(newForm, nullptr);
        // Each line names a column, so "Seen" becomes the caption of the column with index 1.
        newForm->mm1()->setPlainText(QStringLiteral("Bird\nSeen"));
        newForm->bt1()->click(); // Cancel to the save question: the dialog stays
        asked = int(m_question.questions.size());
        newForm->bt1()->click();
    });
    Action("f_New")->trigger();
    EXPECT_EQ(asked, 1);
    ASSERT_NE(form.Table(), nullptr);
    EXPECT_TRUE(form.Table()->FileName().isEmpty());
    EXPECT_TRUE(form.Table()->UndoRedo().Modified());
    EXPECT_EQ(form.Table()->Sources().Columns()[1]->Caption(), "Seen");
    EXPECT_TRUE(Action("f_Save")->isEnabled()) << "a new table starts modified";
}

TEST_F(MainFrmTest, TheRecentFilesMenuListsClosedTablesAndReopensThem)
{
    TMainForm& form = MakeForm();
    const QString birds = TableFile();
    const QString fish = WriteTable(QStringLiteral("fish.csv"), "Cod\r\n");
    form.OpenTable(birds);
    // Opening the second table closes the first, which is how birds gets onto the recent list.
    // Closing fish afterwards puts it in front, so the menu shows the latest closed table first.
    form.OpenTable(fish);
    form.CloseTable();
    auto* miFile = form.findChild<QMenu*>(QStringLiteral("miFile"));
    QStringList captions;
    QAction* birdsItem = nullptr;
    bool between = false;
    for (QAction* item : miFile->actions()) {
        // Two named actions mark the start and end of the recent files within the File menu. Only
        // the items between them are collected, so other commands do not disturb the comparison.
        if (item->objectName() == "miRecentFirst") between = true;
        else if (item->objectName() == "miRecentLast") between = false;
        else if (between) {
            captions << item->text();
            if (item->text() == "birds") birdsItem = item;
        }
    }
    EXPECT_EQ(captions, QStringList({"fish", "birds"}));
    ASSERT_NE(birdsItem, nullptr);
    birdsItem->trigger();
    // The reopening may come from the event loop, so it gets some time before the table is
    // checked.
    QTest::qWait(100);
    ASSERT_NE(form.Table(), nullptr);
    EXPECT_EQ(form.Table()->FileName(), birds);
    EXPECT_EQ(RecentFileNames(), QStringList{fish});
}

TEST_F(MainFrmTest, TheOpenDialogOffersTheTableFormats)
{
    TMainForm& form = MakeForm();
    const QString fileName = TableFile();
    AnswerFileDialog({fileName});
    Action("f_Open")->trigger();
    ASSERT_EQ(m_dialogs.fileDialogs.size(), 1u);
    EXPECT_EQ(m_dialogs.fileDialogs[0].Filter,
              "All supported formats (*.csv, *.tsv, *.tab, *.psv, *.txt)|*.csv;*.tsv;*.tab;*.psv;*.txt|"
              "Comma separated values (*.csv)|*.csv|Tab separated values (*.tsv, *.tab)|*.tsv;*.tab|"
              "Pipe separated values (*.psv)|*.psv|Text (*.txt)|*.txt|All Files (*.*)|*.*");
    ASSERT_NE(form.Table(), nullptr);

    // Save As offers each format on its own, csv first.
    m_dialogs.fileDialogs.clear();
    Action("f_SaveAs")->trigger();
    ASSERT_EQ(m_dialogs.fileDialogs.size(), 1u);
    EXPECT_EQ(m_dialogs.fileDialogs[0].DefaultExt, "csv");
    EXPECT_EQ(m_dialogs.fileDialogs[0].FileName, fileName) << "the table's own name is proposed";
}

TEST_F(MainFrmTest, ImportAddsTheRecordsOfEveryChosenFileAndClearsTheHistory)
{
    TMainForm& form = MakeForm();
    ASSERT_TRUE(form.OpenTable(TableFile()));
    Modify();
    ASSERT_TRUE(form.Table()->UndoRedo().CanUndo());
    // The current source is moved away from All, so that finding All current afterwards shows that
    // the import switched to it.
    form.Table()->Sources().SetCurrent(TTableSources::siChosen);
    const QString one = WriteTable(QStringLiteral("one.csv"), "Kite;Day\r\nOwl;Night\r\n");
    const QString two = WriteTable(QStringLiteral("two.tsv"), "Swift\tDay\tFast\r\n");
    AnswerFileDialog({one, two});
    Action("t_Import")->trigger();

    TTable& table = *form.Table();
    // Two records from birds.csv, one from Modify, two from the first file and one from the second
    // make six. The second "Owl;Night" is counted as well, so duplicates are not merged.
    EXPECT_EQ(table.Sources().All().Count(), 6);
    EXPECT_EQ(table.Sources().Columns().RealCount(), 3) << "the second file's third field became a column";
    EXPECT_FALSE(table.UndoRedo().CanUndo());
    EXPECT_TRUE(table.UndoRedo().Modified());
    EXPECT_EQ(table.Sources().Current(), TTableSources::siAll);
    ASSERT_EQ(m_ui.messageBoxes.size(), 1u);
    // The message counts only the imported records, 2 + 1 = 3, however many were in the table
    // before.
    EXPECT_TRUE(m_ui.messageBoxes[0].text.startsWith(LoadMessage(3241).replace("%s", "3")));
}

TEST_F(MainFrmTest, AnImportStopsAtAFileThatFailsKeepingWhatCameBefore)
{
    TMainForm& form = MakeForm();
    ASSERT_TRUE(form.OpenTable(TableFile()));
    const QString one = WriteTable(QStringLiteral("one.csv"), "Kite;Day\r\n");
    AnswerFileDialog({one, m_dir.filePath(QStringLiteral("missing.csv"))});
    Action("t_Import")->trigger();
    // The two original records and the one from the first file stay. The failure of the second
    // file does not undo the import before it.
    EXPECT_EQ(form.Table()->Sources().All().Count(), 3);
    EXPECT_EQ(m_errors.size(), 1);
    EXPECT_TRUE(m_ui.messageBoxes.empty()) << "no count after a failure";
}

TEST_F(MainFrmTest, TheWindowRemembersItsToolbarAndSections)
{
    MakeForm();
    // The old window must be gone before its knot is replaced, because it writes its state there
    // when it is destroyed and would overwrite the values under test.
    m_form.reset();
    GetFormSessionKnot(QStringLiteral("MainForm"))->LoadFromString(
        QStringLiteral("<MainForm ShowToolBar=\"N\" Sections=\"2\"/>"));
    // Built directly and not through MakeForm, so the window starts from the knot exactly as it
    // was just loaded.
    m_form = std::make_unique<TMainForm>();
    EXPECT_FALSE(Action("v_ToolBar")->isChecked());
    // The window is never shown, so isVisible would be false in any case. isHidden tells whether
    // the toolbar itself was switched off.
    EXPECT_TRUE(m_form->findChild<QToolBar*>(QStringLiteral("tbr1"))->isHidden());
    EXPECT_TRUE(Action("v_SectionRight")->isChecked());
    Action("v_ToolBar")->trigger();
    // Moves from the right layout, stored as 2, to the bottom one, stored as 1, so the value read
    // back must have been written by this window.
    Action("v_SectionBottom")->setChecked(true);
    m_form.reset();
    const TKnot* knot = GetFormSessionKnot(QStringLiteral("MainForm"));
    EXPECT_TRUE(knot->ReadBool(u"ShowToolBar", false));
    EXPECT_EQ(knot->ReadInteger(u"Sections", 0, 0, 0), 1);
}

// Another program changed the data file meanwhile: No to replacing it saves the table under
// the name the save dialog gives, and the other program's file stays as it wrote it.
TEST_F(MainFrmTest, ASaveOverAnotherProgramsChangeCanGoUnderAnotherName)
{
    TMainForm& form = MakeForm();
    ASSERT_TRUE(form.OpenTable(TableFile()));
    Modify();
    const QString fileName = form.Table()->FileName();
    // Rewrites the file behind the window's back after it was opened, so the save finds content
    // that is not what the table was read from.
    WriteFileBytes(fileName, "Edited;Elsewhere\r\n");
    const QString copy = m_dir.filePath(QStringLiteral("copy.csv"));
    // No refuses to replace the other program's file. It does not abandon the save: the save
    // dialog follows, and its answer is queued next.
    m_ui.messageBoxAnswers = {idNo};
    AnswerFileDialog({copy});
    Action("f_Save")->trigger();
    ASSERT_EQ(m_ui.messageBoxes.size(), 1u);
    EXPECT_TRUE(m_ui.messageBoxes[0].text.contains(fileName)) << m_ui.messageBoxes[0].text.toStdString();
    ASSERT_EQ(m_dialogs.fileDialogs.size(), 1u);
    EXPECT_EQ(m_dialogs.fileDialogs[0].Kind, fdkSave);
    EXPECT_EQ(ReadFileBytes(fileName), "Edited;Elsewhere\r\n");
    EXPECT_TRUE(ReadFileBytes(copy).contains("Wren"));
    // The table now belongs to the copy, so a later save goes there and leaves the file of the
    // other program alone.
    EXPECT_EQ(form.Table()->FileName(), copy);
    EXPECT_FALSE(form.Table()->UndoRedo().Modified());
    EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join(u'\n').toStdString();
}

} // namespace
