#pragma once

#include <QDialog>
#include <QString>

#include <memory>

class QObject;
class QPushButton;
class TColumnsView;
class TRecords;
class TSources;
class TSourcesView;
class TTreeViewEx;

namespace Ui {
class ExportForm;
}

// The export dialog: one record list of the table, the columns to export (their ToExport
// flags) and one of the export formats, then the file to write. The format of the last
// export that went through is offered again next time.
class TExportForm : public QDialog {
public:
    explicit TExportForm(QWidget* parent = nullptr);
    ~TExportForm() override;

    // The lists and columns offered; title heads the HTML page.
    void Setup(TSources& sources, const QString& title);

    TSourcesView* tvSource() const;
    TTreeViewEx* tvFormat() const;
    TColumnsView* tv1() const;
    QPushButton* bt1() const;
    QPushButton* bt2() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormCreate();
    void FormShow();
    void tvFormatDblClick(QObject* sender);
    void bt1Click();
    // Asks for the file when the format needs one and writes the list; false when the user
    // cancelled the file dialog, which leaves everything as it was.
    bool DoExport(const TRecords& list);
    // The selected format's number; 0 when none is selected.
    int SelectedFormat() const;

    std::unique_ptr<Ui::ExportForm> m_ui;
    QString m_title;
    bool m_shown = false;
};

// Runs the export dialog over the table's lists.
void ExecuteExport(TSources& sources, const QString& title);

// The name the save dialog proposes: the file-name pattern with its date and time macros
// expanded for now, then the extension, without characters a file name cannot hold.
QString ProposedExportFileName(const QString& pattern, const QString& extension);
