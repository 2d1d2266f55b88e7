#pragma once

#include "baDialogServices.h"

#include <functional>
#include <optional>
#include <vector>

// Dialog services for tests: installs itself for its lifetime, records every request and
// answers from scripted values. Nothing is ever shown; the clipboard is a string of its own.
class TFakeDialogServices : public TDialogServices {
public:
    TFakeDialogServices() { SetDialogServices(this); }
    ~TFakeDialogServices() override { SetDialogServices(nullptr); }

    // Scripted answers: a missing one cancels the dialog. onFileDialog, when set, answers
    // file dialogs instead of fileAnswer (it may look at the request).
    std::optional<TFileDialogResult> fileAnswer;
    std::function<bool(const TFileDialogRequest&, TFileDialogResult&)> onFileDialog;
    std::optional<TFontSpec> fontAnswer;
    std::optional<QColor> colorAnswer;
    QString clipboard;

    // Recorded calls: the request, or the preset font or colour.
    std::vector<TFileDialogRequest> fileDialogs;
    std::vector<TFontSpec> fontDialogs;
    std::vector<QColor> colorDialogs;

    bool ExecuteFileDialog(const TFileDialogRequest& request, TFileDialogResult& result) override
    {
        fileDialogs.push_back(request);
        if (onFileDialog) return onFileDialog(request, result);
        if (!fileAnswer) return false;
        result = *fileAnswer;
        return true;
    }
    bool ExecuteFontDialog(TFontSpec& font) override
    {
        fontDialogs.push_back(font);
        if (!fontAnswer) return false;
        font = *fontAnswer;
        return true;
    }
    bool ExecuteColorDialog(QColor& color) override
    {
        colorDialogs.push_back(color);
        if (!colorAnswer) return false;
        color = *colorAnswer;
        return true;
    }
    QString ClipboardText() override { return clipboard; }
    void SetClipboardText(const QString& text) override { clipboard = text; }
};
