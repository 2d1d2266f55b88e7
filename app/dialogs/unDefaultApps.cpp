/*
 * Finds the desktop's default program for a MIME type and starts it with a file.
 * DefaultAppTemplate gets the command from the replacement lookup if one is set, otherwise from
 * GIO; ExpandAppTemplate puts the file in, and OpenWithDefaultApp starts the result. An empty list
 * stands for "no application" all the way through.
 */
#include "unDefaultApps.h"

#include "cuUserInterface.h"

#include <QUrl>

// GLib's headers name a member "signals", which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <gio/gio.h>
#pragma pop_macro("signals")

#include <memory>

namespace {

template <typename T>
struct TGObjectDeleter {
    void operator()(T* object) const { g_object_unref(object); }
};

QStringList DesktopTemplate(const QString& mimeType)
{
    // GIO hands over a reference that the caller must release, which the deleter does on every
    // return path.
    const std::unique_ptr<GAppInfo, TGObjectDeleter<GAppInfo>> app(
        g_app_info_get_default_for_type(mimeType.toUtf8().constData(), FALSE));
    if (!app) return {};
    // The string belongs to app and must not be freed or used after it.
    const char* commandLine = g_app_info_get_commandline(app.get());
    if (!commandLine) return {};
    // Desktop entries quote their arguments by the rules GLib's parser reads; no shell runs.
    gchar** argv = nullptr;
    // Parsing fails on an unmatched quote, for example; argv is then not allocated, so only the
    // success path frees it.
    if (!g_shell_parse_argv(commandLine, nullptr, &argv, nullptr)) return {};
    QStringList command;
    for (gchar** arg = argv; *arg; ++arg) command.append(QString::fromUtf8(*arg));
    g_strfreev(argv);
    return command;
}

TAppTemplateLookup& Lookup()
{
    // One instance shared by the setter and DefaultAppTemplate, created on first use; an empty
    // function selects the desktop's lookup.
    static TAppTemplateLookup lookup;
    return lookup;
}

bool IsFileCode(const QString& arg)
{
    return arg == QLatin1String("%f") || arg == QLatin1String("%F") || arg == QLatin1String("%u") ||
           arg == QLatin1String("%U");
}

// A field code other than those of the file: icon, name, entry location and the deprecated ones.
bool IsOtherCode(const QString& arg)
{
    return arg.size() == 2 && arg[0] == u'%' && arg[1] != u'%';
}

} // namespace

QStringList DefaultAppTemplate(const QString& mimeType)
{
    return Lookup() ? Lookup()(mimeType) : DesktopTemplate(mimeType);
}

QStringList ExpandAppTemplate(const QStringList& command, const QString& fileName)
{
    QStringList result;
    bool fileGiven = false;
    for (const QString& arg : command) {
        if (IsFileCode(arg)) {
            const bool url = arg.compare(QLatin1String("%u"), Qt::CaseInsensitive) == 0;
            result.append(url ? QUrl::fromLocalFile(fileName).toString(QUrl::FullyEncoded) : fileName);
            fileGiven = true;
        } else if (!IsOtherCode(arg)) {
            QString plain = arg;
            result.append(plain.replace(QLatin1String("%%"), QLatin1String("%")));
        }
    }
    if (!fileGiven) result.append(fileName);
    return result;
}

bool HasDefaultApp(const QString& mimeType)
{
    return !DefaultAppTemplate(mimeType).isEmpty();
}

bool OpenWithDefaultApp(const QString& mimeType, const QString& fileName)
{
    const QStringList command = DefaultAppTemplate(mimeType);
    // takeFirst below needs a non-empty list, so a missing application has to leave here.
    if (command.isEmpty()) return false;
    QStringList arguments = ExpandAppTemplate(command, fileName);
    const QString program = arguments.takeFirst();
    return UserInterface().StartProgram(program, arguments);
}

void SetAppTemplateLookup(TAppTemplateLookup lookup)
{
    Lookup() = std::move(lookup);
}
