#pragma once

#include "baPainterStyles.h"
#include "baStyledPainter.h"

#include <QDialog>
#include <QList>
#include <QTreeWidget>

#include <memory>

class QAction;
class QComboBox;
class QPushButton;
class QStackedWidget;
class QGroupBox;
class TProperty;
class TPropertyAssocEvents;
class TPropertyAssociator;

namespace Ui {
class OptionsForm;
}

// A tree of the toolbar page: what it drags names the tree it comes from, so that a drop
// knows whether it copies a tool or moves one.
class TToolTree : public QTreeWidget {
public:
    explicit TToolTree(QWidget* parent = nullptr);

    static const QString kMimeType;

protected:
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QList<QTreeWidgetItem*>& items) const override;
};

// The options dialog: eleven pages chosen from a tree, every control bound to one option;
// Apply and OK write them all at once and announce the change. The toolbar page arranges the
// toolbar's tools from the main window's commands.
class TOptionsForm : public QDialog {
public:
    // actions: the main window's commands, in list order.
    explicit TOptionsForm(const QList<QAction*>& actions, QWidget* parent = nullptr);
    ~TOptionsForm() override;

    QTreeWidget* tv1() const;
    QStackedWidget* ntb1() const;
    QGroupBox* gbMain() const;
    TToolTree* tvL() const;
    TToolTree* tvR() const;
    QComboBox* cbLanguage() const;
    QPushButton* bt1() const;
    QPushButton* btApply() const;
    TPropertyAssociator& pv1() const { return *m_pv1; }

    // The tool of a node of either tree: the action's name, empty for a separator.
    static QString ToolName(const QTreeWidgetItem* node);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void FillPageTree();
    void FillLanguages();
    void Bind();
    void BindColors();
    void SetUpColorPainter();
    void FillToolTrees();
    void AddToolNode(QTreeWidget* tree, QAction* action);
    void CopyToolNode(QTreeWidget* tree, const QTreeWidgetItem* source, int index);

    void tv1Change();
    void btApplyClick();
    void bt1Click();
    void cb60Click();
    void ce60ButtonClick(QObject* sender);
    void ApplyLanguage(TPropertyAssocEvents* sender, TProperty* property);
    // The tree a drag comes from (one of the two), with its selected node; null otherwise.
    TToolTree* DragSource(const QMimeData* data) const;
    void DropOn(TToolTree* target, TToolTree* source, QPoint pos);

    std::unique_ptr<Ui::OptionsForm> m_ui;
    std::unique_ptr<TPropertyAssociator> m_pv1;
    TPushStyler stStdBtn;
    TStyledPainter ptrColorBtn;
    QList<QAction*> m_actions;
};

// Shows the options dialog modally over the owner.
void ExecuteOptions(const QList<QAction*>& actions, QWidget* owner);

// The index of the first item whose language code is exactly code; -1 when none is.
int IndexOfLanguageCode(const QComboBox* items, const QString& code);
