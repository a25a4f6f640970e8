#include "app/QActionMRUItem.h"

#include <QAction>
#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeySequence>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace {

// The whole caption, where the menu shows a shortened one.
constexpr const char* kWholeCaption = "MRUCaption";

// The caption as the menu shows it. A menu entry wider than the screen runs
// past its edge, and the database's own name with it (a path of some seventy
// characters on a 1024-pixel screen at 200 %): such a path gives up letters
// from its middle instead.
QString ShownCaption(const QAction& action, const QString& caption) {
    const auto* menu = qobject_cast<const QWidget*>(action.parent());
    const QScreen* screen = menu ? menu->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return caption;
    const QFontMetrics metrics = menu ? menu->fontMetrics() : QFontMetrics(QApplication::font("QMenu"));
    const qsizetype dot = caption.indexOf(QStringLiteral(". "));
    const QString number = dot < 0 ? QString() : caption.left(dot + 2);
    const QString path = QString::fromStdString(CMRU::PathOfCaption(caption.toStdString()));
    // Less the number, the column of the menu's shortcut keys and its frame,
    // margins and check column.
    int keys = 0;
    if (menu)
        for (const QAction* other : menu->actions())
            keys = std::max(keys, metrics.horizontalAdvance(other->shortcut().toString(QKeySequence::NativeText)));
    const int room = screen->availableGeometry().width() - metrics.horizontalAdvance(number) - keys -
                     12 * metrics.averageCharWidth();
    QString shown = metrics.elidedText(path, Qt::ElideMiddle, std::max(room, 0));
    if (shown == path)
        return caption;
    shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return number + shown;
}

} // namespace

QActionMRUItem::QActionMRUItem(QAction* action) : m_action(action) {}

QString QActionMRUItem::CaptionOf(const QAction& action) {
    const QVariant whole = action.property(kWholeCaption);
    return whole.isValid() ? whole.toString() : action.text();
}

void QActionMRUItem::SetVisible(bool visible) {
    if (m_action)
        m_action->setVisible(visible);
}

bool QActionMRUItem::Visible() const {
    return m_action && m_action->isVisible();
}

void QActionMRUItem::SetCaption(const std::string& caption) {
    if (!m_action)
        return;
    const QString whole = QString::fromStdString(caption);
    m_action->setProperty(kWholeCaption, whole);
    m_action->setText(ShownCaption(*m_action, whole));
}

std::string QActionMRUItem::Caption() const {
    return m_action ? CaptionOf(*m_action).toStdString() : std::string();
}

void QActionMRUItem::SetTag(const std::string& tag) {
    if (m_action)
        m_action->setData(QString::fromStdString(tag));
}

std::string QActionMRUItem::Tag() const {
    return m_action ? m_action->data().toString().toStdString() : std::string();
}
