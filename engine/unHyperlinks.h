#pragma once

#include <QStringView>
#include <QtGlobal>

#include <vector>

// Link detection: the web addresses, e-mail addresses and file paths inside a cell text. The
// record lists draw the links and the HTML export turns them into anchors; opening a link is
// the business of the views. The table views run this for every cell they paint, so it looks
// at each character once, compiles nothing, and allocates nothing for a text without links.

// One link: its first character (1-based) and its length, in UTF-16 units of the text.
struct THyperlinkData {
    qsizetype Start = 0;
    qsizetype Length = 0;

    friend bool operator==(const THyperlinkData&, const THyperlinkData&) = default;
};

// The links of one text, in text order.
using THyperlinks = std::vector<THyperlinkData>;

// Appends the links of the text to links (callers pass it empty; a cleared array keeps its
// capacity, so reusing one across cells allocates nothing).
//   - When isFileColumn is set and the whole text names an existing file or folder (a relative
//     path is taken from the current folder, the open table's), it is one link.
//   - Otherwise the text is cut into tokens at the separators: the characters U+0000 to U+0021
//     (control characters, blank and '!'), '(', ')', ',', ';', '<' and '>'. A token is a link
//     when acceptWeb is set and IsUrl accepts it, or acceptEmails is set, the text's first '@'
//     is not its first character and IsEmail accepts the token.
void FindHyperlinks(QStringView text, bool acceptWeb, bool acceptEmails, THyperlinks& links,
                    bool isFileColumn);

// The token tests. Letters A-Z count as a-z, the only letters the rules name.
// A web address: "www." and at least two characters more; or one of the schemes http, https,
// ftp, file, news, nntp, gopher, telnet, wais, url, then ':' and two characters that are each
// '/' or '\', and at least one character more.
bool IsUrl(QStringView token);
// An e-mail address: at least 6 characters; the first '@' is not the first character; the
// part after it has its first '.' at its second character or later; both parts consist only of
// the letters a-z, the digits, '.', '-' and '_' (so a second '@' fails).
bool IsEmail(QStringView token);
