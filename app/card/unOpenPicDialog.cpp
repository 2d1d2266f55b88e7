/*
 * Offers an open dialog for files and, for pictures, a file dialog with a preview pane beside it.
 * A change of the current file runs through SelectionChanged, which loads the picture and hands it
 * to the paint panel, or shows "(None)" if nothing loads. The panel only stores the image and
 * caption and schedules a repaint; drawing happens later in its paint event. The filter text is
 * built from one table of formats, and the modal functions turn a request into a dialog and the
 * choice into a result.
 */
#include "unOpenPicDialog.h"

#include "baDialogServices.h"
#include "baExceptionGuard.h"
#include "cuUtils.h"
#include "unPicturesStorage.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QToolTip>
#include <QVBoxLayout>

namespace {

// The formats the picture loader reads, by their usual extensions.
struct TPictureFormat {
    const char* name;
    // Parted by single spaces, because PictureFilter splits the text there; a doubled space would
    // give an empty pattern.
    const char* patterns;
};
constexpr TPictureFormat kPictureFormats[] = {
    {"BMP", "*.bmp"},
    {"GIF", "*.gif"},
    {"Icons and cursors", "*.ico *.cur"},
    {"JPEG", "*.jpg *.jpeg *.jpe *.jfif"},
    {"PNG", "*.png"},
    {"Targa", "*.tga"},
    {"TIFF", "*.tif *.tiff"},
};

const QString kNone = QStringLiteral("(None)");
const QString kAllFilesFilter = QStringLiteral("All files (*.*)|*.*");
constexpr int kPreviewWidth = 200;
constexpr int kPreviewBorder = 6;
// The preview starts a little lower than the dialog's controls, level with the folder list.
constexpr int kPreviewTopOffset = 4;

// The largest rectangle with the image's proportions that fits the bounds, centred in them. Small
// images are enlarged too. A 400x200 image in a 180x180 area becomes 180x90, placed 45 pixels
// below the top.
QRect ProportionalRect(QSize image, const QRect& bounds)
{
    const QSize size = image.scaled(bounds.size(), Qt::KeepAspectRatio);
    return QRect(bounds.x() + (bounds.width() - size.width()) / 2, bounds.y() + (bounds.height() - size.height()) / 2,
                 size.width(), size.height());
}

} // namespace

// One pass builds both the entry of each format and the pattern list of the combined entry, which
// can only be put in front once the loop is done. Commas part the patterns the user reads,
// semicolons those the dialog uses: "*.ico *.cur" becomes "Icons and cursors (*.ico,
// *.cur)|*.ico;*.cur".
QString PictureFilter()
{
    QStringList allPatterns;
    QStringList entries;
    for (const TPictureFormat& format : kPictureFormats) {
        const QStringList patterns = QString::fromLatin1(format.patterns).split(u' ');
        allPatterns.append(patterns);
        entries.append(QStringLiteral("%1 (%2)|%3")
                           .arg(QString::fromLatin1(format.name), patterns.join(QStringLiteral(", ")),
                                patterns.join(u';')));
    }
    entries.prepend(QStringLiteral("All pictures (%1)|%2")
                        .arg(allPatterns.join(QStringLiteral(", ")), allPatterns.join(u';')));
    return entries.join(u'|');
}

// ---- TSilentPaintPanel ----

TSilentPaintPanel::TSilentPaintPanel(QWidget* parent) : QFrame(parent)
{
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
}

void TSilentPaintPanel::SetImage(const QImage& image)
{
    m_image = image;
    update();
}

void TSilentPaintPanel::SetCaption(const QString& caption)
{
    m_caption = caption;
    update();
}

void TSilentPaintPanel::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    try {
        PaintContent();
    } catch (...) {
        // A picture that cannot be drawn must not end the dialog.
        m_image = QImage();
        m_caption = QStringLiteral("Invalid image");
        // With the image dropped, the repaint scheduled here draws only the caption, so the same
        // failure does not come back with each paint.
        update();
    }
}

void TSilentPaintPanel::PaintContent()
{
    QPainter painter(this);
    const QRect inside = contentsRect();
    if (!m_image.isNull() && !inside.isEmpty()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(ProportionalRect(m_image.size(), inside), m_image);
    }
    if (!m_caption.isEmpty()) painter.drawText(inside, Qt::AlignCenter | Qt::TextWordWrap, m_caption);
}

// ---- TOpenPicDialog ----

TOpenPicDialog::TOpenPicDialog(QWidget* parent) : QFileDialog(parent)
{
    // Must come before the layout is asked for below: only Qt's own dialog has a grid that can
    // take the pane.
    setOption(QFileDialog::DontUseNativeDialog);
    m_previewPanel = new QFrame(this);
    m_previewPanel->setObjectName(QStringLiteral("PreviewPanel"));
    m_previewPanel->setFixedWidth(kPreviewWidth);
    auto* layout = new QVBoxLayout(m_previewPanel);
    layout->setContentsMargins(kPreviewBorder, kPreviewBorder + kPreviewTopOffset, kPreviewBorder, kPreviewBorder);
    m_pictureLabel = new QLabel(m_previewPanel);
    m_pictureLabel->setObjectName(QStringLiteral("PictureLabel"));
    m_pictureLabel->setTextFormat(Qt::PlainText);
    layout->addWidget(m_pictureLabel);
    m_paintPanel = new TSilentPaintPanel(m_previewPanel);
    m_paintPanel->setObjectName(QStringLiteral("PaintPanel"));
    layout->addWidget(m_paintPanel, 1);
    // The column count is the index of the first free column, so the pane lands right of
    // everything and spans all rows.
    if (auto* grid = qobject_cast<QGridLayout*>(this->layout()))
        grid->addWidget(m_previewPanel, 0, grid->columnCount(), grid->rowCount(), 1);
    connect(this, &QFileDialog::currentChanged, this, Guarded([this](const QString& path) { SelectionChanged(path); }));
    ClearPreview();
}

void TOpenPicDialog::ClearPreview()
{
    // Forgetting the name lets the same file load again when it is next selected; ShowNone keeps
    // the name, so a file without a preview is not tried twice in a row.
    m_lastFileName.clear();
    m_pictureLabel->clear();
    m_paintPanel->SetImage(QImage());
    m_paintPanel->SetCaption(kNone);
}

void TOpenPicDialog::ShowNone()
{
    m_pictureLabel->setText(QStringLiteral("Picture:"));
    m_paintPanel->SetImage(QImage());
    m_paintPanel->SetCaption(kNone);
}

void TOpenPicDialog::SelectionChanged(const QString& fileName)
{
    if (fileName == m_lastFileName) return;
    // Remembered before loading, so a file that fails to load also counts as seen.
    m_lastFileName = fileName;
    // Only a regular file is read: a FIFO or a device would block the dialog or never end.
    if (!QFileInfo(fileName).isFile()) return ShowNone();
    QImage picture;
    try {
        picture = LoadPictureFile(fileName);
    } catch (const std::exception&) {
        // Not a picture the program reads: the preview shows none, without a message.
    }
    if (picture.isNull()) return ShowNone();
    m_pictureLabel->setText(QStringLiteral(" (%1x%2)").arg(picture.width()).arg(picture.height()));
    m_paintPanel->SetImage(picture);
    m_paintPanel->SetCaption(QString());
}

void TOpenPicDialog::showEvent(QShowEvent* event)
{
    Guard([this] { ClearPreview(); });
    QFileDialog::showEvent(event);
}

void TOpenPicDialog::done(int result)
{
    // Runs for accepting and cancelling alike, so a tooltip still open does not outlast the
    // dialog.
    QFileDialog::done(result);
    QToolTip::hideText();
}

// ---- The card's open dialog ----

bool ExecuteOpenFileDialog(QWidget* parent, bool picture, QString& fileName)
{
    TFileDialogRequest request;
    request.Filter = picture ? PictureFilter() + u'|' + kAllFilesFilter : kAllFilesFilter;
    request.FileName = fileName;
    request.InitialDir = QDir::currentPath();
    TFileDialogResult result;
    if (!(picture ? ExecutePictureDialog(parent, request, result) : DialogServices().ExecuteFileDialog(request, result))
        || result.Files.isEmpty())
        return false;
    // Reached only after a choice; on cancel or an empty result the caller's name stays as it was.
    fileName = result.Files.constFirst();
    return true;
}

bool ExecutePictureDialog(QWidget* parent, const TFileDialogRequest& request, TFileDialogResult& result)
{
    TOpenPicDialog dialog(parent);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters(QtNameFilters(request.Filter));
    dialog.setDirectory(request.InitialDir);
    // A relative name is resolved against the current folder, not against the request's initial
    // folder.
    if (!request.FileName.isEmpty()) dialog.selectFile(AbsoluteFileName(request.FileName, QDir::currentPath()));
    if (dialog.exec() != QDialog::Accepted) return false;
    result.Files = dialog.selectedFiles();
    return true;
}
