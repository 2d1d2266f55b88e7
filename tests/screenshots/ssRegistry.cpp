#include "ssRegistry.h"

std::vector<TScreenshotEntry>& ScreenshotEntries()
{
    // Built on first use: registrations are static objects of other files.
    static std::vector<TScreenshotEntry> entries;
    return entries;
}

TScreenshot::TScreenshot(const QString& name, QSize size, std::function<std::unique_ptr<QWidget>()> make,
    std::function<void(QWidget&)> afterShow)
{
    ScreenshotEntries().push_back({name, size, std::move(make), std::move(afterShow)});
}
