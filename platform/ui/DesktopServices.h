#pragma once
// Documents, folders, web and mail addresses are handed to the desktop's
// default handler. The handler can be replaced (tests record the addresses
// instead of starting a browser or a mail program).
#include <QUrl>

#include <functional>

namespace platform::ui {

using UrlOpener = std::function<bool(const QUrl& url)>;

// Installs the opener; an empty function goes back to the desktop's handler
// (QDesktopServices::openUrl). Returns the previous one.
UrlOpener SetUrlOpener(UrlOpener opener);

// True when the address was handed over.
bool OpenUrl(const QUrl& url);

// As OpenUrl, for a page the user asked to see, and `unshown` is called later
// when the desktop found nothing to show it. xdg-open is started for the page
// as the desktop's handler would be, and watched without waiting for it: it
// may keep running as long as the browser it started. Its status 3 ("no
// method available") calls `unshown`; any other status, or no xdg-open at
// all (the desktop's handler then answers at once), calls nothing.
bool OpenUrl(const QUrl& url, std::function<void()> unshown);

// A text as the shell takes it: an address with a scheme ("http:", "mailto:",
// "file:") stays an address; anything else is a path of the local file
// system, made absolute against the current folder.
QUrl UrlFromShellText(const QString& text);

} // namespace platform::ui
