#pragma once
// What the window tests under a real window manager share (Xvfb and openbox,
// started by tests/app/run-under-window-manager.sh; skipped elsewhere).
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

namespace vtest {

inline bool HaveWindowManager() {
    return QGuiApplication::platformName() == QLatin1String("xcb") &&
           !qEnvironmentVariableIsEmpty("VARNELLO_WINDOW_MANAGER");
}

// Runs the event loop for `ms` milliseconds.
inline void PumpFor(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Waits until the window manager has framed the window and its frame has
// stood still for a while (a loaded machine answers late).
inline bool WaitFramed(QWidget& w) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 15000 && !(w.isVisible() && w.frameGeometry() != w.geometry())) PumpFor(20);
    QRect last = w.frameGeometry();
    QElapsedTimer still;
    still.start();
    while (t.elapsed() < 20000 && still.elapsed() < 400) {
        PumpFor(20);
        if (w.frameGeometry() != last) {
            last = w.frameGeometry();
            still.restart();
        }
    }
    return w.frameGeometry() != w.geometry();
}

// A picture of the whole screen as `fileName` in $VARNELLO_SCREENSHOT_DIR,
// when that is set.
inline void KeepPicture(const QString& fileName) {
    const QString dir = qEnvironmentVariable("VARNELLO_SCREENSHOT_DIR");
    if (!dir.isEmpty()) QGuiApplication::primaryScreen()->grabWindow(0).save(QDir(dir).filePath(fileName));
}

} // namespace vtest
