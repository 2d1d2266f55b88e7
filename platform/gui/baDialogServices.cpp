/*
 * Runs the file, font and colour dialogs and the clipboard through Qt Widgets, unless other
 * services are installed in g_services. For files, the request is translated into Qt's terms, the
 * dialog runs modally, and the result is filled only after confirmation; cancelling leaves the
 * caller's data untouched. Filter entries pass through QtNameFilters, and the list it returns
 * serves twice: to preset the filter and to turn the selected one back into an index.
 */
#include "baDialogServices.h"

#include "baFonts.h"
#include "baQtUserInterface.h"

#include <QApplication>
#include <QClipboard>
#include <QColorDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QRegularExpression>

#include <algorithm>

namespace {

TDialogServices* g_services = nullptr;

bool IsPattern(QStringView item)
{
    return item.contains(u'*') || item.contains(u'?');
}

// The text of an entry without a trailing "(*.a, *.b)": Qt reads its patterns from the last
// parentheses, so the patterns it gets are appended anew.
QString TextWithoutPatterns(const QString& text)
{
    const QString trimmed = text.trimmed();
    const qsizetype open = trimmed.lastIndexOf(u'(');
    if (!trimmed.endsWith(u')') || open < 0) return trimmed;
    // The length leaves out both parentheses: in "Text (*.a)" open is 5 and the size 10, so mid(6,
    // 3) gives "*.a".
    const QString inside = trimmed.mid(open + 1, trimmed.size() - open - 2);
    const QStringList items = inside.split(QRegularExpression(QStringLiteral("[,; ]+")), Qt::SkipEmptyParts);
    // "Text (*.a, *.b)" is cut to "Text", but "Report (final)" stays whole because "final" has no
    // wildcard. The empty test is needed since all_of is true for an empty list; it keeps "Text
    // ()" whole.
    if (items.isEmpty() || !std::all_of(items.begin(), items.end(), [](const QString& item) { return IsPattern(item); }))
        return trimmed;
    return trimmed.left(open).trimmed();
}

QStringList QtPatterns(const QString& patterns)
{
    QStringList result;
    for (const QString& pattern : patterns.split(u';')) {
        const QString trimmed = pattern.trimmed();
        if (trimmed.isEmpty()) continue;
        result.append(trimmed == QStringLiteral("*.*") ? QStringLiteral("*") : trimmed);
    }
    // An entry with an empty pattern part, such as "Text|", still becomes a filter, "Text (*)".
    if (result.isEmpty()) result.append(QStringLiteral("*"));
    return result;
}

QFileDialog::FileMode FileModeOf(TFileDialogKind kind)
{
    switch (kind) {
    case fdkOpenMulti: return QFileDialog::ExistingFiles;
    // AnyFile lets the user name a file that does not exist yet; the existing-file modes would
    // refuse it.
    case fdkSave: return QFileDialog::AnyFile;
    default: return QFileDialog::ExistingFile;
    }
}

} // namespace

TDialogServices& DialogServices()
{
    // Built on the first call, even while other services are installed.
    static TQtDialogServices qt;
    return g_services ? *g_services : qt;
}

void SetDialogServices(TDialogServices* services)
{
    g_services = services;
}

QStringList QtNameFilters(const QString& filter)
{
    QStringList result;
    if (filter.isEmpty()) return result;
    const QStringList parts = filter.split(u'|');
    // A text without its pattern part at the end is no entry.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString text = TextWithoutPatterns(parts[i]);
        const QString patterns = QtPatterns(parts[i + 1]).join(u' ');
        // The two-argument arg() fills both places in one pass, so a "%2" inside the text is not
        // replaced.
        result.append(text.isEmpty() ? QStringLiteral("(%1)").arg(patterns)
                                     : QStringLiteral("%1 (%2)").arg(text, patterns));
    }
    return result;
}

bool TQtDialogServices::ExecuteFileDialog(const TFileDialogRequest& request, TFileDialogResult& result)
{
    QFileDialog dialog(QApplication::activeWindow(), request.Title);
    dialog.setAcceptMode(request.Kind == fdkSave ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(FileModeOf(request.Kind));
    const QStringList filters = QtNameFilters(request.Filter);
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        // The index counts from 1, so 2 picks filters[1]; value() answers an index out of range,
        // such as 0, with the first filter.
        dialog.selectNameFilter(filters.value(request.FilterIndex - 1, filters.first()));
    }
    dialog.setDefaultSuffix(request.DefaultExt);
    if (!request.InitialDir.isEmpty()) dialog.setDirectory(request.InitialDir);
    if (!request.FileName.isEmpty()) dialog.selectFile(request.FileName);
    TArrowWhileModal arrow;
    if (dialog.exec() != QDialog::Accepted) return false;
    result.Files = dialog.selectedFiles();
    // indexOf gives -1 when there are no filters or none matches; the sum is then 0 and qMax
    // raises it to 1.
    result.FilterIndex = qMax(int(filters.indexOf(dialog.selectedNameFilter())) + 1, 1);
    return true;
}

bool TQtDialogServices::ExecuteFontDialog(TFontSpec& font)
{
    TArrowWhileModal arrow;
    bool confirmed = false;
    const QFont chosen = QFontDialog::getFont(&confirmed, FontSpecToQFont(font), QApplication::activeWindow());
    // The flag decides, because getFont returns a usable font on cancel too.
    if (confirmed) font = QFontToFontSpec(chosen, font);
    return confirmed;
}

bool TQtDialogServices::ExecuteColorDialog(QColor& color)
{
    TArrowWhileModal arrow;
    const QColor chosen = QColorDialog::getColor(color, QApplication::activeWindow());
    // A cancelled dialog returns an invalid colour.
    if (!chosen.isValid()) return false;
    color = chosen;
    return true;
}

QString TQtDialogServices::ClipboardText()
{
    return QGuiApplication::clipboard()->text();
}

void TQtDialogServices::SetClipboardText(const QString& text)
{
    QGuiApplication::clipboard()->setText(text);
}
