/*
 * Opens help for the program: WinHelp hands a help file, command and topic to an installed
 * handler, or to the default one when none is set. The default one turns them into an address
 * through HelpUrl, reports a missing file or topic page in a message box, and opens the page
 * through OpenUrl. If nothing can show the page, it tells the user the page's path, at once or
 * when the desktop reports it later.
 */
#include "platform/ui/Help.h"

#include "platform/App.h"
#include "platform/MessageBox.h"
#include "platform/ui/DesktopServices.h"

#include <QDir>
#include <QFileInfo>

#include <utility>

namespace platform::ui {

namespace {

HelpHandler& Handler() {
    static HelpHandler handler;
    return handler;
}

bool DefaultWinHelp(const QString& helpFile, unsigned command, const QVariant& data) {
    // These commands have no page to show and count as done.
    if (command == HELP_QUIT || command == HELP_HELPONHELP || command == HELP_COMMAND)
        return true;
    // A page that is not there is said so, rather than handing the browser
    // an address that shows nothing.
    const QFileInfo info(helpFile);
    QString missing;
    if (helpFile.isEmpty()) {
        missing = QStringLiteral("No help file has been named.");
    } else if (info.isDir() && command == HELP_CONTEXT && data.toLongLong() != 0) {
        const QString page = QDir(info.absoluteFilePath()).filePath(QString::number(data.toLongLong()) + QStringLiteral(".html"));
        if (!QFileInfo::exists(page))
            missing = QStringLiteral("The help page for topic %1 cannot be found:\n%2").arg(data.toLongLong()).arg(page);
    }
    const QUrl url = HelpUrl(helpFile, command, data);
    // For a single help file, its own existence is checked.
    if (missing.isEmpty() && url.isLocalFile() && !QFileInfo::exists(url.toLocalFile()))
        missing = QStringLiteral("The help cannot be found:\n%1").arg(url.toLocalFile());
    if (!missing.isEmpty()) {
        MsgBox(missing.toStdString(), vbOKOnly | vbExclamation, platform::App::Title());
        return false;
    }
    // An empty address means HelpUrl does not handle this command.
    if (url.isEmpty())
        return false;
    // Nothing on this computer shows web pages (no browser, no desktop
    // handler): the user can still open the file himself. Where the desktop
    // only finds that out after a while, it is said then.
    const QString page = url.isLocalFile() ? QDir::toNativeSeparators(url.toLocalFile()) : url.toString();
    const auto unshown = [page] {
        MsgBox(QStringLiteral("The help cannot be shown: no web browser or other program that shows web pages "
                              "was found on this computer.\n\nThe help page is the file:\n%1")
                   .arg(page)
                   .toStdString(),
               vbOKOnly | vbExclamation, platform::App::Title());
    };
    // A refusal now is reported at once; a later failure arrives through the same lambda.
    if (!OpenUrl(url, unshown)) {
        unshown();
        return false;
    }
    return true;
}

} // namespace

QUrl HelpUrl(const QString& helpFile, unsigned command, const QVariant& data) {
    if (helpFile.isEmpty())
        return {};
    switch (command) {
    case HELP_CONTEXT:
    case HELP_CONTENTS:
    case HELP_FINDER:
    case HELP_KEY:
    case HELP_PARTIALKEY:
        break;
    default:
        return {};
    }
    const QFileInfo info(helpFile);
    // Topic 0 counts as no topic, so it opens the contents.
    const bool context = command == HELP_CONTEXT && data.toLongLong() != 0;
    if (info.isDir()) {
        const QDir dir(info.absoluteFilePath());
        if (context) {
            // In a help folder, topic 42 is the file 42.html, and a missing page gives index.html
            // instead.
            const QString page = dir.filePath(QString::number(data.toLongLong()) + QStringLiteral(".html"));
            if (QFileInfo::exists(page))
                return QUrl::fromLocalFile(page);
        }
        return QUrl::fromLocalFile(dir.filePath(QStringLiteral("index.html")));
    }
    QUrl url = QUrl::fromLocalFile(info.absoluteFilePath());
    if (context)
        url.setFragment(QStringLiteral("topic") + QString::number(data.toLongLong()));
    return url;
}

bool WinHelp(const QString& helpFile, unsigned command, const QVariant& data) {
    if (Handler())
        return Handler()(helpFile, command, data);
    return DefaultWinHelp(helpFile, command, data);
}

HelpHandler SetHelpHandler(HelpHandler handler) {
    // The previous handler is returned; an empty handler restores DefaultWinHelp.
    return std::exchange(Handler(), std::move(handler));
}

bool ShowApplicationHelp(int contextId) {
    const QString file = QString::fromStdString(platform::App::HelpFile());
    if (contextId != 0)
        return WinHelp(file, HELP_CONTEXT, contextId);
    return WinHelp(file, HELP_CONTENTS, 0);
}

} // namespace platform::ui
