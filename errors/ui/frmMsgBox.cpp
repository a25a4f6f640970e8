/*
 * Shows a modal message form with a drawn chart picture, the style's icon on a light disc, a
 * read-only message area and up to eight response buttons. Show builds a form and sets its
 * caption, message, button set, icon and default button from one style value. ShowMessage then
 * fills the text, centres the form once, lays the chosen buttons out in a centred row, paints the
 * icon, fits the message area to its wrapped line count and runs the modal loop. A click on
 * buttons 1 to 7 records that index as the response and ends the dialog with it, while Help opens
 * a help topic and leaves the form open. Positions are kept in twips and turned into pixels by
 * PlaceTwips.
 */
#include "errors/ui/frmMsgBox.h"

#include "platform/MessageBox.h"
#include "platform/ui/CenterForm.h"
#include "platform/ui/Help.h"
#include "platform/ui/ScreenPointer.h"
#include "platform/ui/Twips.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPushButton>
#include <QStyle>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

using platform::ui::PixelsFromTwips;
using platform::ui::RoundTwips;

namespace {

// caption carries an & before its mnemonic letter; tabIndex, from 0 to 7, sets the button's place
// in the tab order and decides which shown button gets the first focus.
struct ButtonDesign {
    const char* caption;
    int tabIndex;
};

// Index 1 to 8: caption and tab index.
constexpr std::array<ButtonDesign, 9> kButtons{{
    {"", -1},
    {"&OK", 0},
    {"&Cancel", 1},
    {"&Abort", 2},
    {"&Retry", 5},
    {"&Ignore", 4},
    {"&Yes", 3},
    {"No", 7},
    {"&Help", 6},
}};

// The picture on the left of the form: a small chart on a blue panel.
QPixmap MessagePicture(int width, int height) {
    QPixmap pixmap(width, height);
    // A transparent fill keeps the corners outside the rounded panel see-through.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);

    QLinearGradient back(0, 0, 0, height);
    back.setColorAt(0.0, QColor(0x1c, 0x3f, 0x6e));
    back.setColorAt(1.0, QColor(0x5b, 0x8f, 0xc7));
    p.setPen(Qt::NoPen);
    p.setBrush(back);
    // The half-pixel inset and the width and height less one keep the panel's antialiased edge
    // inside the pixmap.
    p.drawRoundedRect(QRectF(0.5, 0.5, width - 1.0, height - 1.0), 6, 6);

    // Histogram bars, in the lower part: the icon of the message's kind
    // stands above them.
    const double base = height * 0.86;
    // The width is cut into nine slots, and bar i fills slot i + 1 less 2 pixels, so slots 0 and 8
    // stay empty as margins: for a width of 90, each slot is 10 wide and the bars start at x = 10,
    // 20, … 70, each 8 wide.
    const double barWidth = width / 9.0;
    const double heights[] = {0.06, 0.14, 0.24, 0.30, 0.22, 0.12, 0.05};
    p.setBrush(QColor(255, 255, 255, 150));
    for (int i = 0; i < 7; ++i) {
        const double h = heights[i] * height;
        p.drawRect(QRectF(barWidth * (i + 1), base - h, barWidth - 2, h));
    }
    // The bell curve over them.
    QPainterPath curve;
    for (int x = 0; x <= width - 16; ++x) {
        // u is the distance from the curve's centre in units of width / 6.5. For a width of 96,
        // the curve spans 80 pixels, so its ends lie at u = ±40 / 14.77 ≈ ±2.7, and its peak, 0.34
        // of the height above the base, stands above the tallest bar.
        const double u = (x - (width - 16) / 2.0) / (width / 6.5);
        const double y = base - 0.34 * height * std::exp(-0.5 * u * u);
        if (x == 0)
            curve.moveTo(8 + x, y);
        else
            curve.lineTo(8 + x, y);
    }
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Qt::white, 2.5));
    p.drawPath(curve);
    // Axis.
    p.setPen(QPen(Qt::white, 1.5));
    p.drawLine(QPointF(8, base), QPointF(width - 8, base));
    return pixmap;
}

} // namespace

frmMsgBox::frmMsgBox(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmMsgBox"));
    setWindowTitle(QStringLiteral("Set In Code"));
    // A fixed-size dialog with a title, a system menu and a close button, but no minimise or
    // maximise button.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(PixelsFromTwips(FormClientWidth), PixelsFromTwips(FormClientHeight));
    QFont formFont(QStringLiteral("Arial"));
    formFont.setPointSizeF(9.75);
    setFont(formFont);

    m_image = new QLabel(this);
    m_image->setObjectName(QStringLiteral("Image1"));
    PlaceTwips(m_image, ImageLeft, ImageTop, ImageWidth, ImageHeight);
    // The picture is drawn at the label's pixel size, so the label must be placed first.
    m_image->setPixmap(MessagePicture(m_image->width(), m_image->height()));

    // The standard icon of the message's kind, on the picture's upper part.
    m_iconImage = new QLabel(this);
    m_iconImage->setObjectName(QStringLiteral("imgIcon"));
    m_iconImage->setAlignment(Qt::AlignCenter);
    // The icon label spans the picture's width, IconTop below the picture's top, and is IconSize +
    // 8 high to match the disc that ShowIcon paints.
    m_iconImage->setGeometry(m_image->x(), m_image->y() + IconTop, m_image->width(), IconSize + 8);
    m_iconImage->setAttribute(Qt::WA_TranslucentBackground);

    m_txtMessage = new QTextEdit(this);
    m_txtMessage->setObjectName(QStringLiteral("txtMessage"));
    m_txtMessage->setReadOnly(true);
    m_txtMessage->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_txtMessage->setFocusPolicy(Qt::ClickFocus); // selectable, but no tab stop
    m_txtMessage->setFrameShape(QFrame::NoFrame);
    m_txtMessage->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_txtMessage->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_txtMessage->setLineWrapMode(QTextEdit::WidgetWidth);
    // With both scroll bars off, a long word with no break must still wrap, so it may wrap at any
    // character.
    m_txtMessage->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_txtMessage->setAcceptRichText(false);
    // A zero margin makes the text start at the area's edge; GetTextBoxLineCount copies this
    // margin when it counts lines.
    m_txtMessage->document()->setDocumentMargin(0);
    m_txtMessage->setFont(formFont);
    QPalette pal = m_txtMessage->palette();
    // The text area's base takes the button colour so that it blends with the form.
    pal.setColor(QPalette::Base, pal.color(QPalette::Button));
    m_txtMessage->setPalette(pal);
    m_txtMessage->setAutoFillBackground(true);
    // This placement is provisional: SizeMessageText later replaces the top and the height.
    PlaceTwips(m_txtMessage, MessageLeft, MessageTop, MessageWidth, MessageHeight);

    QFont buttonFont(QStringLiteral("MS Sans Serif"));
    buttonFont.setPointSizeF(8.25);
    for (int i = 1; i <= 8; ++i) {
        auto* button = new QPushButton(QString::fromLatin1(kButtons[i].caption), this);
        button->setObjectName(QStringLiteral("cmdResponse%1").arg(i));
        button->setFont(buttonFont);
        // With autoDefault, whichever button has the focus answers Enter.
        button->setAutoDefault(true);
        button->setVisible(false);
        PlaceTwips(button, 0, 0, ButtonWidth, ButtonHeight);
        // Each lambda captures its own index, so cmdResponse_Click learns which button was
        // clicked.
        connect(button, &QPushButton::clicked, this, [this, i] { cmdResponse_Click(i); });
        m_cmdResponse[i] = button;
    }
    // OK is the default until ArrangeButtons chooses among the shown buttons.
    m_cmdResponse[vbOK]->setDefault(true);

    // Tab order by the design tab indexes.
    std::array<int, 8> order{};
    for (int i = 1; i <= 8; ++i)
        order[static_cast<std::size_t>(kButtons[i].tabIndex)] = i;
    for (std::size_t k = 0; k + 1 < order.size(); ++k)
        setTabOrder(m_cmdResponse[order[k]], m_cmdResponse[order[k + 1]]);
}

int frmMsgBox::Show(QWidget* parent, const QString& caption, const QString& message, int style, bool doBeep) {
    frmMsgBox box(parent);
    box.setWindowTitle(caption);
    box.SetMessage(message);
    // A positive style with bits outside the button set is split into button set, icon and default
    // button. Any other style, including 0, is taken whole as the button set.
    if (style > 0 && (style & ~vbButtonSetMask) != 0) {
        box.SetStyle(style & vbButtonSetMask);
        box.SetIcon(style & vbIconMask);
        if (style & vbDefaultButtonMask)
            box.SetDefaultButton(DefaultButtonResult(style));
    } else {
        box.SetStyle(style);
    }
    box.SetDoBeep(doBeep);
    box.ShowMessage();
    // exec has returned by now; the response is whatever cmdResponse_Click stored.
    return box.Response();
}

QPushButton* frmMsgBox::ResponseButton(int index) const {
    // Indexes outside 1 to 8 give nullptr.
    if (index < 1 || index > 8)
        return nullptr;
    return m_cmdResponse[static_cast<std::size_t>(index)];
}

void frmMsgBox::PlaceTwips(QWidget* widget, double left, double top, double width, double height) {
    widget->setGeometry(PixelsFromTwips(left), PixelsFromTwips(top), PixelsFromTwips(width), PixelsFromTwips(height));
}

void frmMsgBox::Form_Load() {
    // ShowMessage calls this once, before it places the buttons and the icon.
    platform::ui::CenterOnOwner(this);
}

int frmMsgBox::IconShown() const {
    switch (m_icon) {
    case vbCritical:
    case vbQuestion:
    case vbExclamation:
    case vbInformation:
        return m_icon;
    default:
        // With no explicit icon, a Yes/No or Yes/No/Cancel message shows the question icon and
        // every other message the exclamation icon.
        return m_style == vbYesNo || m_style == vbYesNoCancel ? vbQuestion : vbExclamation;
    }
}

void frmMsgBox::ShowIcon() {
    // The warning pixmap serves for exclamation and for any other value IconShown returns.
    QStyle::StandardPixmap kind = QStyle::SP_MessageBoxWarning;
    switch (IconShown()) {
    case vbCritical: kind = QStyle::SP_MessageBoxCritical; break;
    case vbQuestion: kind = QStyle::SP_MessageBoxQuestion; break;
    case vbInformation: kind = QStyle::SP_MessageBoxInformation; break;
    default: break;
    }
    // On a light disc, so that every style's icon stands out on the panel.
    const qreal ratio = devicePixelRatioF();
    // The disc is sized in device pixels and tagged with the ratio, so it covers IconSize + 8
    // logical pixels and stays sharp on high-density screens.
    QPixmap disc(QSize(IconSize + 8, IconSize + 8) * ratio);
    disc.setDevicePixelRatio(ratio);
    disc.fill(Qt::transparent);
    QPainter p(&disc);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 215));
    p.drawEllipse(QRectF(0.5, 0.5, IconSize + 7.0, IconSize + 7.0));
    // The style's icon at the largest size it has up to IconSize, centred.
    const QPixmap icon = style()->standardIcon(kind, nullptr, this).pixmap(QSize(IconSize, IconSize), ratio);
    // The icon may be smaller than IconSize, so it is centred by halving the room left over: with
    // IconSize 32 and an icon of 24, the offset is (40 − 24) / 2 = 8.
    const QSizeF shown = QSizeF(icon.size()) / icon.devicePixelRatio();
    p.drawPixmap(QPointF((IconSize + 8 - shown.width()) / 2, (IconSize + 8 - shown.height()) / 2), icon);
    // The painter must end before the pixmap is handed to the label.
    p.end();
    m_iconImage->setPixmap(disc);
    m_iconImage->setProperty("IconKind", IconShown());
}

void frmMsgBox::ShowMessage() {
    // The text goes in first, because SizeMessageText counts the lines of what the area holds.
    m_txtMessage->setPlainText(m_message);
    if (!m_loaded) {
        m_loaded = true;
        // m_loaded makes the form centre itself only on the first ShowMessage.
        Form_Load();
    }
    ArrangeButtons();
    ShowIcon();
    SizeMessageText();
    if (m_doBeep)
        Beep();
    platform::ui::SetScreenMousePointer(platform::ui::vbDefault);
    // exec blocks until cmdResponse_Click calls done or the window is closed.
    exec();
}

std::array<bool, 9> frmMsgBox::ButtonsOfStyle(int style) {
    // Every flag starts false, so a style outside 0 to 5 marks no button.
    std::array<bool, 9> marked{};
    switch (style) {
    case 0: marked[vbOK] = true; break;
    case 1: marked[vbOK] = marked[vbCancel] = true; break;
    case 2: marked[vbAbort] = marked[vbRetry] = marked[vbIgnore] = true; break;
    case 3: marked[vbYes] = marked[vbNo] = marked[vbCancel] = true; break;
    case 4: marked[vbYes] = marked[vbNo] = true; break;
    case 5: marked[vbRetry] = marked[vbCancel] = true; break;
    default: break;
    }
    return marked;
}

frmMsgBox::ButtonRow frmMsgBox::ComputeButtonRow(double clientWidth, double clientHeight, double buttonWidth,
                                                 double buttonHeight, int count) {
    ButtonRow row{};
    // The step is the button width plus a 45-twip gap.
    row.step = RoundTwips(buttonWidth + 45);
    // The row of count steps is centred, and 45 is added back for the trailing gap. For example, a
    // client width of 6000, a button width of 1200 and two buttons give a step of 1245 and a left
    // edge of (6000 − 2490) / 2 + 45 = 1800.
    row.left = RoundTwips((clientWidth - static_cast<double>(count) * row.step) / 2 + 45);
    // The row sits 90 twips above the bottom of the client area.
    row.top = RoundTwips(clientHeight - buttonHeight - 90);
    return row;
}

frmMsgBox::ButtonRow frmMsgBox::ComputeButtonRow(int count) {
    return ComputeButtonRow(FormClientWidth, FormClientHeight, ButtonWidth, ButtonHeight, count);
}

frmMsgBox::TextPlacement frmMsgBox::ComputeMessagePlacement(int lineCount, int lineHeight) {
    const double textHeight = static_cast<double>(lineCount) * lineHeight;
    // This centres the text block vertically within the message area: with 3 lines of 240 twips,
    // the top is (MessageHeight − 720) / 2 + MessageTop.
    int top = RoundTwips((MessageHeight - textHeight) / 2 + MessageTop);
    if (top < 0)
        top = MessageTop;
    // The height is clipped to the area's height and truncated to a whole number of twips.
    const int height = static_cast<int>(std::min<double>(textHeight, MessageHeight));
    return TextPlacement{top, height};
}

void frmMsgBox::ArrangeButtons() {
    m_shown = {};
    for (int i = 1; i <= 8; ++i)
        m_cmdResponse[i]->setVisible(false);

    m_shown = ButtonsOfStyle(m_style);
    // A button set outside 0 to 5 would leave a modal window with no answer
    // to give; such a message gets the OK button.
    if (std::none_of(m_shown.begin(), m_shown.end(), [](bool b) { return b; }))
        m_shown[vbOK] = true;
    if (m_displayHelpButton)
        m_shown[HelpButton] = true;
    const int count = static_cast<int>(std::count(m_shown.begin(), m_shown.end(), true));

    const ButtonRow row = ComputeButtonRow(count);
    double left = row.left;
    m_firstFocus = nullptr;
    // 99 exceeds every tab index, so the shown button with the lowest tab index takes the first
    // focus: for Yes/No/Cancel that is Cancel, whose index of 1 beats Yes at 3 and No at 7.
    int bestTab = 99;
    for (int i = 1; i <= 8; ++i) {
        if (!m_shown[static_cast<std::size_t>(i)])
            continue;
        PlaceTwips(m_cmdResponse[i], left, row.top, ButtonWidth, ButtonHeight);
        m_cmdResponse[i]->setVisible(true);
        // Buttons run left to right in index order, whatever their tab order.
        left += row.step;
        if (kButtons[i].tabIndex < bestTab) {
            bestTab = kButtons[i].tabIndex;
            m_firstFocus = m_cmdResponse[i];
        }
    }
    // A default button named by the caller (No for a question whose Yes
    // destroys something) takes the focus and Enter.
    int defaultButton = vbOK;
    // The Help button cannot be named as default. A named button that is not shown is ignored, and
    // the default flag then goes to OK.
    if (m_defaultButton >= 1 && m_defaultButton <= 7 && m_shown[static_cast<std::size_t>(m_defaultButton)]) {
        defaultButton = m_defaultButton;
        m_firstFocus = m_cmdResponse[static_cast<std::size_t>(m_defaultButton)];
    }
    for (int i = 1; i <= 8; ++i)
        m_cmdResponse[i]->setDefault(i == defaultButton);
}

int frmMsgBox::GetTextBoxLineCount() const {
    // The count is taken on a separate document with the same font, margin, options and width, so
    // measuring leaves the shown text untouched.
    QTextDocument doc;
    doc.setDefaultFont(m_txtMessage->font());
    doc.setDocumentMargin(m_txtMessage->document()->documentMargin());
    doc.setDefaultTextOption(m_txtMessage->document()->defaultTextOption());
    doc.setPlainText(m_txtMessage->toPlainText());
    doc.setTextWidth(m_txtMessage->width() - 2 * m_txtMessage->frameWidth());
    doc.documentLayout(); // lays the blocks out
    int lines = 0;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next())
        lines += block.layout() ? std::max(1, block.layout()->lineCount()) : 1;
    return std::max(1, lines);
}

int frmMsgBox::LineHeightTwips() const {
    // The height of a line as the message area lays it out: a font whose
    // leading is negative (many at 144 dots per inch) has a line spacing below
    // its height, and lines of that spacing cut the foot of the last line.
    const QFontMetricsF metrics(m_txtMessage->font());
    // Lines are measured in pixels, then multiplied by TwipsPerPixel and rounded.
    return RoundTwips(std::max(metrics.lineSpacing(), metrics.height()) * platform::TwipsPerPixel);
}

void frmMsgBox::SizeMessageText() {
    const TextPlacement place = ComputeMessagePlacement(GetTextBoxLineCount(), LineHeightTwips());
    // Only the top and the height change; the left edge and the width stay fixed.
    PlaceTwips(m_txtMessage, MessageLeft, place.top, MessageWidth, place.height);
    // Moving the cursor to the start makes the area show the first line.
    m_txtMessage->moveCursor(QTextCursor::Start);
}

void frmMsgBox::cmdResponse_Click(int index) {
    if (index >= 1 && index <= 7) {
        m_response = index;
        // done(index) makes exec return the same index that Response reports.
        done(index);
        return;
    }
    if (index == HelpButton)
        platform::ui::ShowApplicationHelp(m_helpID);
}

void frmMsgBox::keyPressEvent(QKeyEvent* event) {
    // No button is the cancel button: Escape does not answer the message.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // Accepting the key keeps QDialog from rejecting the dialog on Escape.
        event->accept();
        return;
    }
    // F1 opens the message's help topic, the contents when it has none (the
    // message is modal: the main window's F1 does not reach it).
    if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
        event->accept();
        cmdResponse_Click(HelpButton);
        return;
    }
    QDialog::keyPressEvent(event);
}

void frmMsgBox::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The focus goes to the button ArrangeButtons chose: the default, or else the button with the
    // lowest tab index.
    if (m_firstFocus)
        m_firstFocus->setFocus(Qt::TabFocusReason);
}
