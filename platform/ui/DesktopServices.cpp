#include "platform/ui/DesktopServices.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <utility>

namespace platform::ui {

namespace {

UrlOpener& Opener() {
    static UrlOpener opener;
    return opener;
}

bool HasScheme(const QString& text) {
    // "C:\x" and "/x" are paths; a scheme is two or more letters before ':'.
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    if (colon < 2)
        return false;
    for (qsizetype i = 0; i < colon; ++i) {
        const QChar c = text.at(i);
        if (!(c.isLetterOrNumber() || c == QLatin1Char('+') || c == QLatin1Char('-') || c == QLatin1Char('.')))
            return false;
    }
    return text.at(0).isLetter();
}

} // namespace

UrlOpener SetUrlOpener(UrlOpener opener) {
    return std::exchange(Opener(), std::move(opener));
}

bool OpenUrl(const QUrl& url) {
    if (!url.isValid() || url.isEmpty())
        return false;
    if (Opener())
        return Opener()(url);
    return QDesktopServices::openUrl(url);
}

bool OpenUrl(const QUrl& url, std::function<void()> unshown) {
    if (!url.isValid() || url.isEmpty())
        return false;
    if (Opener())
        return Opener()(url);
    // The desktop's handler starts xdg-open where there is one and calls that
    // success, though it finds no program for the page. The same command is
    // started here, and its end is watched instead of waited for.
    const QString xdgOpen = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (xdgOpen.isEmpty() || !unshown || !QCoreApplication::instance())
        return QDesktopServices::openUrl(url);
    auto* process = new QProcess(QCoreApplication::instance());
    process->setProgram(xdgOpen);
    process->setArguments({QString::fromLatin1(url.toEncoded())});
    // Its channels are the program's own, as a detached start leaves them:
    // no pipe to fill while a browser runs, none to break if it outlives us.
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->setInputChannelMode(QProcess::ForwardedInputChannel);
    QObject::connect(process, &QProcess::finished, process,
                     [process, unshown = std::move(unshown)](int code, QProcess::ExitStatus status) {
                         process->deleteLater();
                         constexpr int noMethodAvailable = 3;
                         if (status == QProcess::NormalExit && code == noMethodAvailable)
                             unshown();
                     });
    process->start();
    if (!process->waitForStarted()) {
        process->deleteLater();
        return false;
    }
    return true;
}

QUrl UrlFromShellText(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    if (HasScheme(t))
        return QUrl(t, QUrl::TolerantMode);
    return QUrl::fromLocalFile(QFileInfo(t).absoluteFilePath());
}

} // namespace platform::ui
