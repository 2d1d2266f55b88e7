#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

#include <memory>

class QPlainTextEdit;
class QPushButton;
class TColumns;
class TColumnsView;
class TRecord;
class TRecords;
class TSources;
class TSourcesView;

namespace Ui {
class PrintForm;
}

// The print dialog: a record list of the table, or the one record being printed, and the
// columns to print (their ToPrint flags). Printing writes the list as the print page into a
// new file and prints that page; the files stay until the program ends, so that nothing
// still reading them loses them.
class TPrintForm : public QDialog {
public:
    explicit TPrintForm(QWidget* parent = nullptr);
    // Remembers the window's position.
    ~TPrintForm() override;

    // Either sources (their visible lists and their columns) or one record over columns.
    void Setup(TSources* sources, TRecord* record, const QString& title, TColumns* columns);

    TSourcesView* tvSource() const;
    QPlainTextEdit* mm1() const;
    TColumnsView* tv1() const;
    QPushButton* bt1() const;
    QPushButton* bt2() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormCreate();
    void bt1Click();
    // Writes the records as the print page into a new print file; returns its name.
    QString WritePrintFile(const TRecords& records) const;

    bool m_shown = false; // only a placement the user saw is remembered
    std::unique_ptr<Ui::PrintForm> m_ui;
    QString m_title;
    TRecord* m_record = nullptr;
};

// The dialog over the lists and columns of the table.
void ExecutePrint(TSources& sources, const QString& title);
// The dialog for one record of the table; the print lays it out as a card.
void ExecutePrintRecord(TRecord& record, TColumns& columns, const QString& title);

// The folder new print files go to: the user's documents folder (the installed edition makes
// it when missing; the portable one, which writes nothing outside its folder but the temporary
// files it removes, never does), else the program's own temporary folder; with a trailing '/'.
QString PrintFolder();
// The print files made in this run, oldest first.
const QStringList& PrintTempFiles();
// Deletes every print file of the run, ignoring failures; called once at the program's end.
void DeletePrintTempFiles();
// Deletes the print files in the documents folder that runs which were killed left: owner-only
// pages of the program's names that no live process holds. A missing folder is not made.
void RemoveStalePrintFiles();
