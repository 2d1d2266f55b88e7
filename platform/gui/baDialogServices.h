#pragma once

#include "cuKnotTypes.h"

#include <QColor>
#include <QString>
#include <QStringList>

// The desktop's common dialogs (open and save, font, colour) and the clipboard's plain text,
// behind one interface. The program uses the Qt implementation, which is the default; tests
// install a scripted double (tests/support/fakedialogservices.h) so that no test blocks on a
// modal window.

enum TFileDialogKind {
    fdkOpen,      // one existing file
    fdkOpenMulti, // one or more existing files
    fdkSave,      // one file name to save under; an existing file is confirmed first
};

struct TFileDialogRequest {
    TFileDialogKind Kind = fdkOpen;
    QString Title; // empty: the dialog's own
    // Entries "Text|*.a;*.b", joined by '|' (the Qt layer shows them in its own form).
    QString Filter;
    int FilterIndex = 1; // the entry selected at first, counted from 1
    QString FileName;    // the proposed file: a name or a path
    QString InitialDir;  // empty: the proposed file's folder, else the current folder
    QString DefaultExt;  // without dot; saving adds it to a name typed without extension
};

struct TFileDialogResult {
    QStringList Files;   // full paths; one unless the kind is fdkOpenMulti
    int FilterIndex = 1; // the entry selected when the user confirmed, counted from 1
};

class TDialogServices {
public:
    virtual ~TDialogServices() = default;

    // Runs the file dialog modally; true and the choice when the user confirmed.
    virtual bool ExecuteFileDialog(const TFileDialogRequest& request, TFileDialogResult& result) = 0;
    // The font dialog preset to font; on confirmation font takes the choice (its colour and
    // character set stay).
    virtual bool ExecuteFontDialog(TFontSpec& font) = 0;
    // The colour dialog preset to color; on confirmation color takes the choice.
    virtual bool ExecuteColorDialog(QColor& color) = 0;

    // The clipboard's plain text (empty when it holds none).
    virtual QString ClipboardText() = 0;
    virtual void SetClipboardText(const QString& text) = 0;
};

// The services in use: the installed ones, else the Qt implementation.
TDialogServices& DialogServices();
// Installs services (not owned; they must outlive their use); null goes back to Qt's.
void SetDialogServices(TDialogServices* services);

// The dialogs and the clipboard of Qt Widgets, modal over the active window.
class TQtDialogServices : public TDialogServices {
public:
    bool ExecuteFileDialog(const TFileDialogRequest& request, TFileDialogResult& result) override;
    bool ExecuteFontDialog(TFontSpec& font) override;
    bool ExecuteColorDialog(QColor& color) override;
    QString ClipboardText() override;
    void SetClipboardText(const QString& text) override;
};

// Qt's name filters for filter entries "Text|*.a;*.b": "Text (*.a *.b)". A list of patterns
// in parentheses that ends the text (as in "Text (*.a, *.b)") gives way to the patterns Qt
// reads; "*.*", all files on the desktop the entries come from, becomes "*". An entry
// without patterns is left out.
QStringList QtNameFilters(const QString& filter);
