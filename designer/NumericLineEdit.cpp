#include "designer/NumericLineEdit.h"

#include "db/Variant.h"
#include "util/ui/modZURSTAT.h"

#include <QKeyEvent>
#include <QTimer>

void NumericLineEdit::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    QTimer::singleShot(0, this, [this] { SelectAllText(this); });
}

void NumericLineEdit::keyPressEvent(QKeyEvent* event) {
    const QString text = event->text();
    // A key that types a character (not a control key: arrows, Delete,
    // Ctrl+C) passes only as one of the characters the filter keeps; a
    // character beyond ASCII ("é", "²", a full-width digit) is dropped too.
    const bool typesCharacter = !text.isEmpty() && text.at(0).unicode() >= 32 && text.at(0).unicode() != 127;
    if (typesCharacter) {
        std::int16_t key = 0;
        if (text.size() == 1 && text.at(0).unicode() < 127) key = static_cast<std::int16_t>(text.at(0).unicode());
        NumericKeyPress(key);
        if (key == 0) {
            event->ignore();
            return;
        }
    }
    QLineEdit::keyPressEvent(event);
}

void SelectAllLineEdit::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    QTimer::singleShot(0, this, [this] { SelectAllText(this); });
}

bool ShowsAsSet(const QLineEdit& box, const std::string& value) {
    return box.text() == QString::fromStdString(value).left(box.maxLength()) &&
           dao::CharLength(value) <= static_cast<std::size_t>(box.maxLength());
}
