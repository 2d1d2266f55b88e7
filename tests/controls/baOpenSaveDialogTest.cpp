/*
 * Checks how a list of file types is turned into a filter string and a matching list of
 * extensions, and how the open and save calls pass these on and take the answer back. In a filter
 * string each entry is a caption, a bar and its patterns, and entries are joined by bars as well.
 * A fake service stands in for the real dialogs: fileAnswer holds what the user picks, no answer
 * meaning cancel, and fileDialogs collects the requests for inspection.
 */
#include "baAppCmpns.h"

#include "baException.h"
#include "fakedialogservices.h"

#include <gtest/gtest.h>

namespace {

void AddType(TFileFilters& filters, const QString& ext, const QString& text, bool forOpen = true,
             bool forSave = true)
{
    TFileFilter* item = filters.Add();
    item->SetFileExt(ext);
    item->SetText(text);
    item->SetUseForOpen(forOpen);
    item->SetUseForSave(forSave);
}

// The main window's list: per format one open-only "All supported formats" type, then the
// format's own.
void AddTableFormats(TFileFilters& filters)
{
    // tsv and tab share a caption, so merging puts both into one entry and saving without merging
    // keeps two.
    const std::pair<const char*, const char*> formats[] = {
        {"csv", "Comma separated values"}, {"tsv", "Tab separated values"}, {"tab", "Tab separated values"},
        {"psv", "Pipe separated values"},  {"txt", "Text"},
    };
    // The open-only type comes before the format's own, so when the five of them merge, the
    // combined entry stands where the first one was, at the top of the list.
    for (const auto& [ext, text] : formats) {
        AddType(filters, QString::fromLatin1(ext), QStringLiteral("All supported formats"), true, false);
        AddType(filters, QString::fromLatin1(ext), QString::fromLatin1(text));
    }
}

TEST(FileFilters, DefaultsOfANewType)
{
    TFileFilters filters;
    const TFileFilter* item = filters.Add();
    EXPECT_EQ(item->FileExt(), QStringLiteral("txt"));
    EXPECT_TRUE(item->Text().isEmpty());
    EXPECT_TRUE(item->UseForOpen());
    EXPECT_TRUE(item->UseForSave());
    EXPECT_EQ(filters.Count(), 1);
}

TEST(FileFilters, TheTableFormatsForOpeningAndSaving)
{
    TFileFilters filters;
    AddTableFormats(filters);
    QString filter;
    // The arguments are open or save, merge, All Files first, All Files last; a null list means
    // the extensions are not wanted.
    filters.BuildFilter(true, true, false, true, nullptr, filter);
    EXPECT_EQ(filter, QStringLiteral("All supported formats (*.csv, *.tsv, *.tab, *.psv, *.txt)|"
                                     "*.csv;*.tsv;*.tab;*.psv;*.txt|"
                                     "Comma separated values (*.csv)|*.csv|"
                                     "Tab separated values (*.tsv, *.tab)|*.tsv;*.tab|"
                                     "Pipe separated values (*.psv)|*.psv|"
                                     "Text (*.txt)|*.txt|"
                                     "All Files (*.*)|*.*"));
    QStringList extensions;
    // Saving drops the open-only types. Unmerged, each format's entry has one extension, so its
    // position leads to exactly that one.
    filters.BuildFilter(false, false, false, true, &extensions, filter);
    EXPECT_EQ(filter, QStringLiteral("Comma separated values (*.csv)|*.csv|"
                                     "Tab separated values (*.tsv)|*.tsv|"
                                     "Tab separated values (*.tab)|*.tab|"
                                     "Pipe separated values (*.psv)|*.psv|"
                                     "Text (*.txt)|*.txt|"
                                     "All Files (*.*)|*.*"));
    // One extension per filter entry, in the same order; All Files adds an empty one to keep the
    // lists in step.
    EXPECT_EQ(extensions, (QStringList{"csv", "tsv", "tab", "psv", "txt", ""}));
}

struct TBuildCase {
    const char* name;
    bool forOpen, merge, allFirst, allLast;
    QString filter;
    // For a merged entry this holds the first type's extension, so Data with csv and txt gives
    // csv.
    QStringList extensions;
};

TEST(FileFilters, BuildFilterCases)
{
    TFileFilters filters;
    AddType(filters, QStringLiteral("csv"), QStringLiteral("Data"));
    // Without a text the caption is the extension in capitals, TSV, while the pattern and the
    // extension list use it in lower case.
    AddType(filters, QStringLiteral("Tsv"), QString());
    AddType(filters, QStringLiteral("txt"), QStringLiteral("DATA"));
    // Save-only and with an extension already present: when saving, it joins the Data entry as a
    // second *.csv, as duplicates are not removed.
    AddType(filters, QStringLiteral("csv"), QStringLiteral("data"), false, true);
    const TBuildCase cases[] = {
        {"types of one text in any case merge under the first one's text", true, true, false, false,
         QStringLiteral("Data (*.csv, *.txt)|*.csv;*.txt|TSV (*.tsv)|*.tsv"), {"csv", "tsv"}},
        {"without merging each type is an entry", true, false, false, false,
         QStringLiteral("Data (*.csv)|*.csv|TSV (*.tsv)|*.tsv|DATA (*.txt)|*.txt"), {"csv", "tsv", "txt"}},
        {"saving takes the save types; all files first", false, true, true, false,
         QStringLiteral("All Files (*.*)|*.*|Data (*.csv, *.txt, *.csv)|*.csv;*.txt;*.csv|TSV (*.tsv)|*.tsv"),
         {"", "csv", "tsv"}},
        {"all files first and last", true, true, true, true,
         QStringLiteral("All Files (*.*)|*.*|Data (*.csv, *.txt)|*.csv;*.txt|TSV (*.tsv)|*.tsv|All Files (*.*)|*.*"),
         {"", "csv", "tsv", ""}},
    };
    for (const TBuildCase& c : cases) {
        QString filter;
        QStringList extensions;
        filters.BuildFilter(c.forOpen, c.merge, c.allFirst, c.allLast, &extensions, filter);
        EXPECT_EQ(filter, c.filter) << c.name;
        EXPECT_EQ(extensions, c.extensions) << c.name;
    }
}

TEST(FileFilters, NothingToOpenAndNoAllFilesGivesAnEmptyFilter)
{
    TFileFilters filters;
    AddType(filters, QStringLiteral("csv"), QString(), false, true);
    // Both outputs start with old content, which shows that the call replaces them instead of
    // appending, even when there is no entry to write.
    QString filter = QStringLiteral("old");
    QStringList extensions{QStringLiteral("old")};
    filters.BuildFilter(true, true, false, false, &extensions, filter);
    EXPECT_TRUE(filter.isEmpty());
    EXPECT_TRUE(extensions.isEmpty());
}

TEST(FileFilters, CopyingCopiesTheTypes)
{
    TFileFilters filters;
    AddType(filters, QStringLiteral("psv"), QStringLiteral("Pipes"), true, false);
    TOpenSaveDialog dialog;
    dialog.SetFileFilters(filters);
    // Changing the source after the assignment shows that the dialog keeps its own items and not
    // pointers to these.
    filters.Item(0)->SetText(QStringLiteral("Changed"));
    ASSERT_EQ(dialog.FileFilters().Count(), 1);
    const TFileFilter* copy = dialog.FileFilters().Item(0);
    EXPECT_EQ(copy->FileExt(), QStringLiteral("psv"));
    EXPECT_EQ(copy->Text(), QStringLiteral("Pipes"));
    EXPECT_TRUE(copy->UseForOpen());
    EXPECT_FALSE(copy->UseForSave());
}

class OpenSaveDialog : public testing::Test {
protected:
    void SetUp() override { AddTableFormats(m_dialog.FileFilters()); }

    TFakeDialogServices m_services;
    TOpenSaveDialog m_dialog;
};

TEST_F(OpenSaveDialog, OpenPresetsTheNameAndTakesTheChoice)
{
    m_dialog.SetTitle(QStringLiteral("Open"));
    m_dialog.SetFileName(QStringLiteral("/data/old.csv"));
    m_services.fileAnswer = TFileDialogResult{{QStringLiteral("/data/new.tsv")}, 3};
    EXPECT_TRUE(m_dialog.ExecuteOpen());
    EXPECT_EQ(m_dialog.FileName(), QStringLiteral("/data/new.tsv"));
    ASSERT_EQ(m_services.fileDialogs.size(), 1u);
    // Refers into the recorded list, which may grow with the next ExecuteOpen(), so it is not used
    // after that call.
    const TFileDialogRequest& request = m_services.fileDialogs[0];
    EXPECT_EQ(request.Kind, fdkOpen);
    EXPECT_EQ(request.Title, QStringLiteral("Open"));
    EXPECT_EQ(request.FileName, QStringLiteral("/data/old.csv"));
    EXPECT_EQ(request.FilterIndex, 1);
    EXPECT_TRUE(request.Filter.startsWith(QStringLiteral("All supported formats (")));
    EXPECT_TRUE(request.Filter.endsWith(QStringLiteral("|All Files (*.*)|*.*")));

    // No answer counts as cancel: the call returns false and the name from the earlier choice
    // stays.
    m_services.fileAnswer.reset();
    EXPECT_FALSE(m_dialog.ExecuteOpen());
    EXPECT_EQ(m_dialog.FileName(), QStringLiteral("/data/new.tsv"));
}

TEST_F(OpenSaveDialog, OpenManyFillsFilesAndLeavesTheFileName)
{
    m_dialog.SetFileName(QStringLiteral("/data/old.csv"));
    const QStringList chosen{QStringLiteral("/data/a.csv"), QStringLiteral("/data/b.txt")};
    m_services.fileAnswer = TFileDialogResult{chosen, 1};
    EXPECT_TRUE(m_dialog.ExecuteOpenMulti());
    EXPECT_EQ(m_dialog.Files(), chosen);
    EXPECT_EQ(m_dialog.FileName(), QStringLiteral("/data/old.csv"));
    ASSERT_EQ(m_services.fileDialogs.size(), 1u);
    EXPECT_EQ(m_services.fileDialogs[0].Kind, fdkOpenMulti);
    // Opening many files presets no name, although one is set on the dialog.
    EXPECT_TRUE(m_services.fileDialogs[0].FileName.isEmpty());

    m_services.fileAnswer.reset();
    EXPECT_FALSE(m_dialog.ExecuteOpenMulti());
    EXPECT_EQ(m_dialog.Files(), chosen);
}

TEST_F(OpenSaveDialog, SaveTakesTheFirstSaveExtensionAndAlwaysPresetsTheName)
{
    m_services.fileAnswer = TFileDialogResult{{QStringLiteral("/data/saved.csv")}, 1};
    EXPECT_TRUE(m_dialog.ExecuteSave());
    EXPECT_EQ(m_dialog.FileName(), QStringLiteral("/data/saved.csv"));
    ASSERT_EQ(m_services.fileDialogs.size(), 1u);
    const TFileDialogRequest& request = m_services.fileDialogs[0];
    EXPECT_EQ(request.Kind, fdkSave);
    // The default extension comes from the first type usable for saving; the open-only type before
    // it is skipped.
    EXPECT_EQ(request.DefaultExt, QStringLiteral("csv"));
    EXPECT_TRUE(request.FileName.isEmpty());
    EXPECT_TRUE(request.Filter.startsWith(QStringLiteral("Comma separated values (*.csv)|*.csv|")));
}

TEST_F(OpenSaveDialog, TheAllFilesEntryFollowsTheOptions)
{
    const QString all = QStringLiteral("All Files (*.*)|*.*");
    // osoDefaultFilterAll moves the entry to the front just for opening, and osoOpenNoAllFiles
    // wins over it.
    const std::pair<TOpenSaveOptions, std::pair<int, int>> cases[] = {
        // Where the entry stands when opening and when saving: 1 first, 2 last, 0 nowhere.
        {{}, {2, 2}},
        {osoDefaultFilterAll, {1, 2}},
        {osoOpenNoAllFiles | osoDefaultFilterAll, {0, 2}},
        {osoSaveNoAllFiles, {2, 0}},
    };
    for (const auto& [options, places] : cases) {
        m_dialog.SetOptions(options);
        // Emptied for each row, so index 0 is the open request and index 1 the save request.
        m_services.fileDialogs.clear();
        m_dialog.ExecuteOpen();
        m_dialog.ExecuteSave();
        ASSERT_EQ(m_services.fileDialogs.size(), 2u);
        for (int i = 0; i < 2; ++i) {
            const QString& filter = m_services.fileDialogs[std::size_t(i)].Filter;
            const int place = filter.startsWith(all) ? 1 : filter.endsWith(all) ? 2 : 0;
            EXPECT_EQ(place, i == 0 ? places.first : places.second) << int(options) << " " << i;
        }
    }
}

TEST_F(OpenSaveDialog, SaveWithNothingToOfferRaisesBeforeShowing)
{
    // A separate dialog, because the fixture's list has types for saving. Its csv type is for
    // opening and All Files is switched off, so the filter would be empty; the exception comes
    // before the service is asked.
    TOpenSaveDialog dialog;
    AddType(dialog.FileFilters(), QStringLiteral("csv"), QString(), true, false);
    dialog.SetOptions(osoSaveNoAllFiles);
    EXPECT_THROW(dialog.ExecuteSave(), Exception);
    EXPECT_TRUE(m_services.fileDialogs.empty());

    // All files alone is an entry: no default extension.
    dialog.SetOptions({});
    dialog.ExecuteSave();
    ASSERT_EQ(m_services.fileDialogs.size(), 1u);
    EXPECT_TRUE(m_services.fileDialogs[0].DefaultExt.isEmpty());
    EXPECT_EQ(m_services.fileDialogs[0].Filter, QStringLiteral("All Files (*.*)|*.*"));
}

} // namespace
