#pragma once

#include "baDialogServices.h"

#include <QFileDialog>
#include <QFrame>
#include <QImage>
#include <QString>

class QLabel;

// The picture panel of the preview: the picture stretched proportionally and centred, or its
// caption when there is none. A picture that cannot be drawn shows "Invalid image" instead of
// raising from the paint.
class TSilentPaintPanel : public QFrame {
public:
    explicit TSilentPaintPanel(QWidget* parent = nullptr);

    const QImage& Image() const { return m_image; }
    void SetImage(const QImage& image);
    const QString& Caption() const { return m_caption; }
    void SetCaption(const QString& caption);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void PaintContent();

    QImage m_image;
    QString m_caption;
};

// Qt's own open dialog (not the desktop's, which cannot host a pane) with a picture preview at
// the right of its controls, showing the file under the cursor with its size.
class TOpenPicDialog : public QFileDialog {
public:
    explicit TOpenPicDialog(QWidget* parent = nullptr);

    QFrame* PreviewPanel() const { return m_previewPanel; }
    QLabel* PictureLabel() const { return m_pictureLabel; }
    TSilentPaintPanel* PaintPanel() const { return m_paintPanel; }
    const QString& LastFileName() const { return m_lastFileName; }

    // The file under the cursor changed: its picture when it is a regular file that loads,
    // else "(None)".
    void SelectionChanged(const QString& fileName);

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ClearPreview();
    void ShowNone();

    QFrame* m_previewPanel;
    QLabel* m_pictureLabel;
    TSilentPaintPanel* m_paintPanel;
    QString m_lastFileName;
};

// The filter entries ("Text|*.a;*.b") of the picture formats the program reads, "All
// pictures" first.
QString PictureFilter();

// The open dialog of a file row of the record card: the picture dialog for a picture column
// (its formats, then all files), else the plain open dialog of all files; both start in the
// current folder, on fileName when it is not empty. True with the chosen file's full path in
// fileName when the user chose one.
bool ExecuteOpenFileDialog(QWidget* parent, bool picture, QString& fileName);
// Runs the picture dialog modally over the request's filter, folder and file.
bool ExecutePictureDialog(QWidget* parent, const TFileDialogRequest& request, TFileDialogResult& result);
