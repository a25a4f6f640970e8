#pragma once
// The designer's text box for numbers: it selects its whole text when it
// receives the focus, and of the typed characters it keeps only digits,
// ".", "-" and backspace (other keys are dropped; pasted text is not
// filtered, so the value is checked where it is used).
#include <QLineEdit>

#include <string>

class NumericLineEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit NumericLineEdit(QWidget* parent = nullptr) : QLineEdit(parent) {}

protected:
    void focusInEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

// A plain text box that selects its whole text when it receives the focus.
class SelectAllLineEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit SelectAllLineEdit(QWidget* parent = nullptr) : QLineEdit(parent) {}

protected:
    void focusInEvent(QFocusEvent* event) override;
};

// True when the box holds `value` as setting it there shows it, and the
// value has no more characters than the box's maxLength(). A box keeps at
// most maxLength() of Qt's text units, and a character beyond the basic
// plane (an emoji) takes two of them, so a stored text of no more characters
// than its column holds may be shown cut; left as shown, the box stands for
// the whole stored text, which is kept. (A longer text, which its column
// cannot take back, is shown and kept cut.)
bool ShowsAsSet(const QLineEdit& box, const std::string& value);
