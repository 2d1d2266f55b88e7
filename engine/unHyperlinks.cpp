#include "unHyperlinks.h"

#include "unValues.h"

#include <QFileInfo>
#include <QString>

namespace {

constexpr QStringView kWebPrefix = u"www.";
// The smallest web address of the form "www." + host: the prefix and two characters.
constexpr qsizetype kMinWebLength = 6;
constexpr qsizetype kMinEmailLength = 6;
constexpr QStringView kSchemes[] = {u"http", u"https",  u"ftp",    u"file", u"news",
                                    u"nntp", u"gopher", u"telnet", u"wais", u"url"};

bool IsSeparator(QChar c)
{
    switch (c.unicode()) {
    case u'(':
    case u')':
    case u',':
    case u';':
    case u'<':
    case u'>':
        return true;
    default:
        return c.unicode() <= u'!';
    }
}

bool IsSlash(QChar c)
{
    return c == u'/' || c == u'\\';
}

bool StartsWithAZ(QStringView text, QStringView prefix)
{
    return text.size() >= prefix.size() && SameTextAZ(text.first(prefix.size()), prefix);
}

// "scheme:" followed by two slashes (either kind) and at least one more character. The
// punctuation is looked at first: it turns ordinary words away soonest.
bool HasScheme(QStringView token, QStringView scheme)
{
    const qsizetype colon = scheme.size();
    return token.size() > colon + 3 && token[colon] == u':' && IsSlash(token[colon + 1])
           && IsSlash(token[colon + 2]) && StartsWithAZ(token, scheme);
}

bool IsEmailChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'.'
           || u == u'-' || u == u'_';
}

bool AllEmailChars(QStringView part)
{
    for (QChar c : part)
        if (!IsEmailChar(c)) return false;
    return true;
}

bool NamesExistingFile(QStringView text)
{
    return QFileInfo::exists(text.toString());
}

// Whether a token is a link of an accepted kind. Only a token with an '@' can be an e-mail
// address; the caller knows that from its own pass, which spares a second look at the others.
bool IsLink(QStringView token, bool acceptWeb, bool acceptEmails, bool hasAt)
{
    return (acceptWeb && IsUrl(token)) || (acceptEmails && hasAt && IsEmail(token));
}

} // namespace

void FindHyperlinks(QStringView text, bool acceptWeb, bool acceptEmails, THyperlinks& links, bool isFileColumn)
{
    if (text.isEmpty()) return;
    if (isFileColumn && NamesExistingFile(text)) {
        links.push_back({1, text.size()});
        return;
    }
    // E-mail addresses are looked for only when the text's first '@' is not its first
    // character, so "@note joe@ab.cd" holds no e-mail link.
    acceptEmails = acceptEmails && text.indexOf(u'@') > 0;
    if (!acceptWeb && !acceptEmails) return;
    const qsizetype size = text.size();
    qsizetype i = 0;
    while (i < size) {
        while (i < size && IsSeparator(text[i])) ++i;
        const qsizetype start = i;
        bool hasAt = false;
        for (; i < size && !IsSeparator(text[i]); ++i) hasAt = hasAt || text[i] == u'@';
        if (i > start && IsLink(text.sliced(start, i - start), acceptWeb, acceptEmails, hasAt))
            links.push_back({start + 1, i - start});
    }
}

bool IsUrl(QStringView token)
{
    if (token.size() >= kMinWebLength && StartsWithAZ(token, kWebPrefix)) return true;
    for (QStringView scheme : kSchemes)
        if (HasScheme(token, scheme)) return true;
    return false;
}

bool IsEmail(QStringView token)
{
    if (token.size() < kMinEmailLength) return false;
    const qsizetype at = token.indexOf(u'@');
    if (at < 1) return false;
    const QStringView local = token.first(at);
    const QStringView domain = token.sliced(at + 1);
    return domain.indexOf(u'.') >= 1 && AllEmailChars(local) && AllEmailChars(domain);
}
