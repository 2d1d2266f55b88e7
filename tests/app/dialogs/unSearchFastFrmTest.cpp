/*
 * Checks the quick search dialog together with the history it keeps. Two plain functions are
 * tested first without a window: AddToHistory, which puts a searched text in front, and
 * HistoryStep, which picks the entry for a page key. The form tests then write a history into the
 * session settings, build a form that reads it, and look at its box or at what OK stored. The last
 * tests run the dialog modally through ExecuteQuickSearch, where the text goes in and out by the
 * same variable.
 */
#include "unSearchFastFrm.h"

#include "appTestSupport.h"
#include "baComEdit.h"
#include "cuKnot.h"
#include "cuProperties.h"
#include "modalanswer.h"
#include "testinput.h"
#include "unSearchDialogs.h"

#include <QPushButton>
#include <QTest>

namespace {

using namespace TestInput;

QStringList Numbered(int count)
{
    QStringList texts;
    for (int i = 0; i < count; ++i) texts << QStringLiteral("text %1").arg(i);
    return texts;
}

TEST(QuickSearchHistory, TheSearchedTextComesFirstOnceAndTheHistoryKeepsThirtyTwo)
{
    struct TCase {
        const char* name;
        QStringList history;
        QString text;
        QStringList expected;
    };
    // The history is already at its limit, so the new entry pushes out the last one, "text 31",
    // and 31 of the old ones remain.
    QStringList full = Numbered(32);
    QStringList fullAfter = QStringList{"new"} + full.mid(0, 31);
    const TCase cases[] = {
        {"into an empty history", {}, "Smith", {"Smith"}},
        {"an entry in another case moves up", {"a", "SMITH", "b"}, "Smith", {"Smith", "a", "b"}},
        {"the 33rd entry goes", full, "new", fullAfter},
        {"an empty text changes nothing", {"a", "b"}, "", {"a", "b"}},
    };
    for (const TCase& c : cases) EXPECT_EQ(AddToHistory(c.history, c.text), c.expected) << c.name;
}

// Back means towards the newest entry at index 0, forward towards the oldest. At either end the
// index stays where it is, and a text that is not in the history gives 0 in both directions.
TEST(QuickSearchHistory, PageKeysStepWithinTheEntriesWithoutWrappingAround)
{
    const QStringList history{"newest", "middle", "oldest"};
    struct TCase {
        const char* text;
        bool back;
        int expected;
    };
    const TCase cases[] = {
        {"middle", true, 0}, {"middle", false, 2}, {"NEWEST", true, 0}, {"oldest", false, 2},
        {"elsewhere", true, 0}, {"elsewhere", false, 0},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(HistoryStep(history, QString::fromLatin1(c.text), c.back), c.expected) << c.text << c.back;
    // With no entries there is no index to give, so callers must expect -1.
    EXPECT_EQ(HistoryStep({}, QStringLiteral("x"), true), -1);
}

class SearchFastFormTest : public TAppTest {
protected:
    SearchFastFormTest() : m_global(MakeGlobal()) {}

    // Tests and forms meet in this settings node, found by the name of the form, so a history
    // written here is what the next form reads.
    TKnot& Session() const { return *GetFormSessionKnot(QStringLiteral("SearchFastForm")); }
    // The fallback text distinguishes a history that was never stored from one stored empty.
    QString StoredHistory() const { return Session().ReadString(u"History", QStringLiteral("<none>")); }

    std::unique_ptr<TGlobal> m_global;
};

TEST_F(SearchFastFormTest, TheBoxOffersTheStoredHistoryOnlyWhileTheOptionIsOn)
{
    // The second entry contains a comma, which shows that the stored form keeps such an entry
    // whole.
    Session().WriteString(QStringLiteral("History"), StringsToCommaText({"Berlin", "Rome, Italy"}));
    {
        // The form is never shown in this test: the items and options are in place once it is
        // constructed. For this reason each change of an option below is followed by a new form.
        TSearchFastForm form;
        EXPECT_EQ(form.windowTitle(), "Find");
        EXPECT_EQ(form.bt1()->text(), "OK");
        EXPECT_EQ(form.ce1()->Items(), (QStringList{"Berlin", "Rome, Italy"}));
        EXPECT_EQ(form.ce1()->EditKind(), ekDropDown);
        EXPECT_EQ(form.ce1()->Options(), TComEditOptions(eoAllowDropDown));
    }
    Options().Card().AutoDropDown().SetValue(true);
    Options().Card().HideButtons().SetValue(true);
    {
        TSearchFastForm form;
        EXPECT_EQ(form.ce1()->Options(), eoAllowDropDown | eoDropDownByTyping | eoHideButton);
    }
    // The history stays in the settings and is only no longer offered: the box has no items and
    // becomes a simple edit.
    Options().Search().StoreQuickSearchHistory().SetValue(false);
    TSearchFastForm form;
    EXPECT_TRUE(form.ce1()->Items().isEmpty());
    EXPECT_EQ(form.ce1()->EditKind(), ekSimple);
}

TEST_F(SearchFastFormTest, PageKeysShowHistoryEntriesWhileTheListIsClosed)
{
    Session().WriteString(QStringLiteral("History"), StringsToCommaText({"newest", "middle", "oldest"}));
    TSearchFastForm form;
    form.show();
    TComEdit* edit = form.ce1();
    edit->setFocus();
    edit->setText(QStringLiteral("typed"));
    // The typed text is not in the history, so the first step lands on the newest entry. Of the
    // three that follow, one reaches "middle", one "oldest", and the last changes nothing.
    KeyClick(edit, Qt::Key_PageDown);
    EXPECT_EQ(edit->text(), "newest");
    KeyClick(edit, Qt::Key_PageDown);
    KeyClick(edit, Qt::Key_PageDown);
    KeyClick(edit, Qt::Key_PageDown);
    EXPECT_EQ(edit->text(), "oldest");
    // The entry is shown selected, so that typing would replace it.
    EXPECT_EQ(edit->selectedText(), "oldest");
    KeyClick(edit, Qt::Key_PageUp);
    EXPECT_EQ(edit->text(), "middle");
}

TEST_F(SearchFastFormTest, OnlyTheHeightIsFixedAndTheControlsFollowTheWidth)
{
    TSearchFastForm form;
    form.show();
    const int height = form.height();
    // The extra 40 pixels must be refused while the new width is accepted.
    form.resize(500, height + 40);
    EXPECT_EQ(form.height(), height);
    // The left margin of the box is taken as the gap for all the distances below, so no pixel
    // value is fixed here.
    const int gap = form.ce1()->x();
    EXPECT_EQ(form.ce1()->width(), 500 - 2 * gap);
    // QRect::right is the last pixel inside the rectangle, left + width - 1, and bottom works
    // likewise. This explains each -1.
    EXPECT_EQ(form.bt2()->geometry().right(), 500 - gap - 1);
    EXPECT_EQ(form.bt2()->geometry().bottom(), height - gap - 1);
    EXPECT_EQ(form.bt1()->geometry().right(), form.bt2()->x() - gap - 1);
}

TEST_F(SearchFastFormTest, OKStoresTheTextFirstInTheHistoryAndAnEmptyTextNothing)
{
    Session().WriteString(QStringLiteral("History"), StringsToCommaText({"a", "Smith"}));
    {
        TSearchFastForm form;
        form.ce1()->setText(QString());
        form.bt1()->click();
        EXPECT_EQ(form.result(), QDialog::Accepted);
        // An empty text still closes the dialog with OK but leaves the stored history as it was.
        EXPECT_EQ(StoredHistory(), "a,Smith");
    }
    TSearchFastForm form;
    form.ce1()->setText(QStringLiteral("smith"));
    form.bt1()->click();
    // The entry "Smith" is replaced by "smith" in front, so the history keeps two entries.
    EXPECT_EQ(CommaTextToStrings(StoredHistory()), (QStringList{"smith", "a"}));
}

TEST_F(SearchFastFormTest, TheProgramsQuickSearchGivesTheTextOnlyWhenConfirmed)
{
    TQtSearchDialogs dialogs;
    EXPECT_EQ(&SearchDialogs(), &dialogs);

    QString text = QStringLiteral("old");
    TModalAnswer answer1([](QWidget* modal) {
        auto* form = dynamic_cast<TSearchFastForm*>(modal);
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->ce1()->text(), "old");
        // The box opened with the caller's text, and the new one reaches the caller only through
        // the OK click.
        form->ce1()->setText(QStringLiteral("new"));
        form->bt1()->click();
    });
    EXPECT_TRUE(::ExecuteQuickSearch(text));
    EXPECT_EQ(text, "new");

    TModalAnswer answer2([](QWidget* modal) {
        static_cast<TSearchFastForm&>(*modal).ce1()->setText(QStringLiteral("other"));
        static_cast<TSearchFastForm&>(*modal).bt2()->click();
    });
    EXPECT_FALSE(::ExecuteQuickSearch(text));
    // The second dialog was cancelled after "other" was typed, so the variable keeps the text of
    // the first.
    EXPECT_EQ(text, "new");
}

// The box opens with the last text selected: what the user types replaces it.
TEST_F(SearchFastFormTest, TypingReplacesTheTextTheBoxOpensWith)
{
    TQtSearchDialogs dialogs;
    QString text = QStringLiteral("name1");
    TModalAnswer answer([](QWidget* modal) {
        auto* form = dynamic_cast<TSearchFastForm*>(modal);
        ASSERT_NE(form, nullptr);
        // The keys go to the box without selecting anything first. Were the old text not selected,
        // the result would contain parts of both names.
        QTest::keyClicks(form->ce1(), QStringLiteral("name2"));
        form->bt1()->click();
    });
    EXPECT_TRUE(::ExecuteQuickSearch(text));
    EXPECT_EQ(text, "name2");
}

} // namespace
