/*
 * Asks for the database to open and, for a secured database, the workgroup file, user ID and
 * password. The combo is filled from the main window's four recent-file menu entries; each entry's
 * tag holds /WG, /UID and /PWD switches, and choosing an entry fills the security boxes from its
 * tag. GetInfo runs the dialog modally, then saves the Save Password choice in the settings, and
 * only after that lets the window close. Until then any close goes through Cancel, which blanks
 * every field and sets m_UserCanceled. Callers read the results through Database, Workgroup,
 * UserID, Password and SecuredDatabase after GetInfo returns.
 */
#include "app/frmOpenDatabase.h"

#include "app/AppGlobals.h"
#include "app/MDIMain.h"
#include "app/QActionMRUItem.h"
#include "app/modApplication.h"
#include "app/modHelp.h"
#include "app/modOpenDatabase.h"
#include "errors/ErrorGlobals.h"
#include "errors/ProcGuard.h"
#include "util/CCommandArgs.h"
#include "util/CMRU.h"
#include "util/ui/modZURSTAT.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

// Appended to both "cannot locate" messages in cmdOK_Click.
const QString kCheckPath = QStringLiteral(
    "Be sure that you have typed the path to the database correctly, or use the Browse button to locate the database");

// The switches of a recent entry's tag.
struct TagSwitches {
    QString workgroup; // "WG" value ("WG" itself when the switch has none)
    QString user;
    QString password;
};

// The tag is split on "/" switches. Each field holds whatever CCommandArgs gives for its key.
TagSwitches ParseTag(const QString& tag) {
    CCommandArgs args;
    args.SetDelim("/");
    args.SetTestString(tag.toStdString());
    args.Parse();
    return {QString::fromStdString(args.Item(std::string("WG"))), QString::fromStdString(args.Item(std::string("UID"))),
            QString::fromStdString(args.Item(std::string("PWD")))};
}

// A switch value equal to its own name counts as empty.
QString Plain(const QString& value, const char* key) {
    // A tag whose /WG switch has no value yields the text "WG", which this turns into an empty
    // box.
    return value == QLatin1String(key) ? QString() : value;
}

// CBool of a settings text: True/False in any letter case, or a number
// (not 0 is True). Anything else fails.
bool TextToBool(const QString& text, bool& ok) {
    // " true " gives true, "0" gives false, and "2.5" gives true, each with ok set. "yes" sets ok
    // to false, and the caller then ignores the result.
    const QString t = text.trimmed();
    ok = true;
    if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    const double number = t.toDouble(&ok);
    return ok && number != 0.0;
}

QPushButton* EllipsisButton(QWidget* parent, const char* name) {
    // A single ellipsis character at a fixed 28 pixels keeps each browse button small beside its
    // box.
    auto* button = new QPushButton(QString(QChar(0x2026)), parent);
    button->setObjectName(QString::fromLatin1(name));
    QFont font(QStringLiteral("Arial"));
    button->setFont(font);
    button->setFixedWidth(28);
    return button;
}

} // namespace

frmOpenDatabase::frmOpenDatabase(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmOpenDatabase"));
    setWindowTitle(QStringLiteral("Open Scenario Database"));
    setModal(true);
    // A modal dialog keeps the main window's F1 from it: the contents.
    InstallHelpKey(this, 0);

    m_Label4 = new QLabel(QStringLiteral("&Database to Analyze:"), this);
    m_Label4->setObjectName(QStringLiteral("Label4"));
    m_cboDatabase = new QComboBox(this);
    m_cboDatabase->setObjectName(QStringLiteral("cboDatabase"));
    // Editable, so a path can be typed. NoInsert keeps typed text out of the list, which therefore
    // holds only the recent entries and browsed files.
    m_cboDatabase->setEditable(true);
    m_cboDatabase->setInsertPolicy(QComboBox::NoInsert);
    m_cboDatabase->setMinimumWidth(340);
    // The label's mnemonic moves the focus to the combo, and likewise for each buddy set below.
    m_Label4->setBuddy(m_cboDatabase);
    m_cmdBrowseDatabase = EllipsisButton(this, "cmdBrowseDatabase");

    m_chkSecurity = new QCheckBox(QStringLiteral("Secured Database"), this);
    m_chkSecurity->setObjectName(QStringLiteral("chkSecurity"));

    m_fraSecurity = new QFrame(this);
    m_fraSecurity->setObjectName(QStringLiteral("fraSecurity"));
    m_fraSecurity->setFrameShape(QFrame::StyledPanel);
    m_lblWorkgroup = new QLabel(QStringLiteral("&Workgroup Security Database:"), m_fraSecurity);
    m_lblWorkgroup->setObjectName(QStringLiteral("lblWorkgroup"));
    m_txtWorkgroup = new QLineEdit(m_fraSecurity);
    m_txtWorkgroup->setObjectName(QStringLiteral("txtWorkgroup"));
    m_lblWorkgroup->setBuddy(m_txtWorkgroup);
    m_cmdBrowseWorkgroup = EllipsisButton(m_fraSecurity, "cmdBrowseWorkgroup");
    m_lblUserid = new QLabel(QStringLiteral("&User ID:"), m_fraSecurity);
    m_lblUserid->setObjectName(QStringLiteral("lblUserid"));
    m_txtUserID = new QLineEdit(m_fraSecurity);
    m_txtUserID->setObjectName(QStringLiteral("txtUserID"));
    m_lblUserid->setBuddy(m_txtUserID);
    m_Label3 = new QLabel(QStringLiteral("&Password:"), m_fraSecurity);
    m_Label3->setObjectName(QStringLiteral("Label3"));
    m_txtPassword = new QLineEdit(m_fraSecurity);
    m_txtPassword->setObjectName(QStringLiteral("txtPassword"));
    m_txtPassword->setEchoMode(QLineEdit::Password);
    m_Label3->setBuddy(m_txtPassword);
    m_chkSavePassword = new QCheckBox(QStringLiteral("Save Pass&word"), m_fraSecurity);
    m_chkSavePassword->setObjectName(QStringLiteral("chkSavePassword"));

    m_cmdOK = new QPushButton(QStringLiteral("&OK"), this);
    m_cmdOK->setObjectName(QStringLiteral("cmdOK"));
    // OK answers Enter; a button that has the focus answers it itself, as a
    // click would (every button here presses on Enter).
    m_cmdOK->setDefault(true);
    m_cmdCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    m_cmdCancel->setObjectName(QStringLiteral("cmdCancel"));

    auto* security = new QGridLayout(m_fraSecurity);
    security->addWidget(m_lblWorkgroup, 0, 0, 1, 2);
    security->addWidget(m_txtWorkgroup, 1, 0);
    security->addWidget(m_cmdBrowseWorkgroup, 1, 1);
    security->addWidget(m_lblUserid, 2, 0, 1, 2);
    security->addWidget(m_txtUserID, 3, 0);
    security->addWidget(m_Label3, 4, 0, 1, 2);
    security->addWidget(m_txtPassword, 5, 0);
    security->addWidget(m_chkSavePassword, 6, 0, 1, 2);

    auto* databaseRow = new QHBoxLayout;
    databaseRow->addWidget(m_cboDatabase, 1);
    databaseRow->addWidget(m_cmdBrowseDatabase);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_cmdOK);
    buttons->addWidget(m_cmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_Label4);
    layout->addLayout(databaseRow);
    layout->addWidget(m_chkSecurity);
    layout->addWidget(m_fraSecurity);
    layout->addLayout(buttons);

    setTabOrder(m_cboDatabase, m_cmdBrowseDatabase);
    setTabOrder(m_cmdBrowseDatabase, m_chkSecurity);
    setTabOrder(m_chkSecurity, m_txtWorkgroup);
    setTabOrder(m_txtWorkgroup, m_cmdBrowseWorkgroup);
    setTabOrder(m_cmdBrowseWorkgroup, m_txtUserID);
    setTabOrder(m_txtUserID, m_txtPassword);
    setTabOrder(m_txtPassword, m_chkSavePassword);
    setTabOrder(m_chkSavePassword, m_cmdOK);
    setTabOrder(m_cmdOK, m_cmdCancel);

    // activated fires only when the user picks an entry. Entries chosen in code go through
    // SelectEntry, which calls cboDatabase_Click itself.
    connect(m_cboDatabase, qOverload<int>(&QComboBox::activated), this, [this](int) { cboDatabase_Click(); });
    connect(m_chkSecurity, &QCheckBox::toggled, this, [this] { EnableSecurityFields(); });
    connect(m_cmdBrowseDatabase, &QPushButton::clicked, this, [this] { cmdBrowseDatabase_Click(); });
    connect(m_cmdBrowseWorkgroup, &QPushButton::clicked, this, [this] { cmdBrowseWorkgroup_Click(); });
    connect(m_cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    connect(m_cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
    // The filter selects a box's whole text when the box gets the focus.
    for (QLineEdit* box : {m_txtWorkgroup, m_txtUserID, m_txtPassword})
        box->installEventFilter(this);

    // Sets the enabled state to match the unchecked box first. If Form_Load's selection checks the
    // box, the toggled signal runs this again.
    EnableSecurityFields();
    // Runs from the constructor, so the combo is already filled when a caller calls SetDatabase.
    Form_Load();
}

void frmOpenDatabase::Form_Load() {
    ProcGuard proc(gErr, "frmOpenDatabase:Form_Load");
    try {
        PopulateMRUCombo();
        bool checked = false;
        try {
            bool ok = false;
            // Without a settings object, the value reads as "False".
            const QString text =
                QString::fromStdString(gSettings ? gSettings->ReadEntry("SavePassword", "False") : std::string("False"));
            const bool value = TextToBool(text, ok);
            // A value that cannot be read leaves the box unchecked rather than raising an error.
            checked = ok && value;
        } catch (...) {
            checked = false;
        }
        m_chkSavePassword->setChecked(checked);
    } catch (...) {
        proc.HandleError();
    }
}

void frmOpenDatabase::PopulateMRUCombo() {
    ProcGuard proc(gErr, "frmOpenDatabase:PopulateMRUCombo");
    try {
        MDIMain* frame = TheMDIMain();
        if (!frame)
            return;
        // Only menu slots 1 to 4 are read. A slot that is missing or hidden holds no entry and is
        // skipped.
        for (int i = 1; i <= 4; ++i) {
            QAction* item = frame->mnuFileMRU(i);
            if (!item || !item->isVisible())
                continue;
            const QString path =
                QString::fromStdString(CMRU::PathOfCaption(QActionMRUItem::CaptionOf(*item).toStdString())).trimmed();
            const TagSwitches tag = ParseTag(item->data().toString());
            // The item data is 0 when the tag's workgroup reads "WG" (the switch with no value)
            // and -1 for anything else; cboDatabase_Click checks Secured Database only for -1.
            AddItemDataComboBox(m_cboDatabase, path, tag.workgroup == QLatin1String("WG") ? 0 : -1);
        }
        if (m_cboDatabase->count() > 0)
            SelectEntry(0);
    } catch (...) {
        proc.HandleError();
    }
}

void frmOpenDatabase::SelectEntry(int index) {
    {
        // The index changes with the combo's signals blocked, and the fill runs directly
        // afterwards, so it does not depend on the combo's signals.
        const QSignalBlocker block(m_cboDatabase);
        m_cboDatabase->setCurrentIndex(index);
    }
    cboDatabase_Click();
}

void frmOpenDatabase::cboDatabase_Click() {
    const int index = m_cboDatabase->currentIndex();
    if (index < 0)
        return;
    // A -1 entry checks the box, and its toggled signal then enables the workgroup and user parts.
    m_chkSecurity->setChecked(m_cboDatabase->itemData(index).toInt() == -1);

    MDIMain* frame = TheMDIMain();
    if (!frame)
        return;
    const QString text = m_cboDatabase->currentText();
    // The entry's tag is found again by comparing each menu entry's full path, exactly and
    // case-sensitively, with the combo text. A path that matches no menu entry leaves the text
    // boxes as they were.
    for (int i = 1; i <= 4; ++i) {
        QAction* item = frame->mnuFileMRU(i);
        if (!item ||
            QString::fromStdString(CMRU::PathOfCaption(QActionMRUItem::CaptionOf(*item).toStdString())) != text)
            continue;
        const TagSwitches tag = ParseTag(item->data().toString());
        // The workgroup and user come from the tag only for a secured entry. The password is taken
        // from the tag in either case.
        if (m_chkSecurity->isChecked()) {
            m_txtWorkgroup->setText(Plain(tag.workgroup, "WG"));
            m_txtUserID->setText(Plain(tag.user, "UID"));
        } else {
            m_txtWorkgroup->clear();
            m_txtUserID->clear();
        }
        m_txtPassword->setText(Plain(tag.password, "PWD"));
        return;
    }
}

void frmOpenDatabase::EnableSecurityFields() {
    const bool on = m_chkSecurity->isChecked();
    // The password box and Save Password stay enabled either way; only the workgroup and user
    // parts follow the check.
    for (QWidget* w : std::initializer_list<QWidget*>{m_lblWorkgroup, m_txtWorkgroup, m_cmdBrowseWorkgroup, m_lblUserid,
                                                     m_txtUserID})
        w->setEnabled(on);
}

QString frmOpenDatabase::Database() const {
    return m_cboDatabase->currentText();
}

void frmOpenDatabase::SetDatabase(const QString& name) {
    if (name.isEmpty())
        return;
    for (int i = 0; i < m_cboDatabase->count(); ++i) {
        // Names are compared without regard to case. A name that is not listed changes nothing;
        // ShowUnlistedDatabase handles that case.
        if (m_cboDatabase->itemText(i).compare(name, Qt::CaseInsensitive) == 0) {
            SelectEntry(i);
            return;
        }
    }
}

// Shows a path that is not among the entries: the index is -1 with the path as edit text, no
// entry's tag is applied, and any earlier password is cleared.
void frmOpenDatabase::ShowUnlistedDatabase(const QString& name, bool secured, const QString& workgroup,
                                           const QString& user) {
    {
        const QSignalBlocker block(m_cboDatabase);
        m_cboDatabase->setCurrentIndex(-1);
        m_cboDatabase->setEditText(name);
    }
    m_chkSecurity->setChecked(secured);
    m_txtWorkgroup->setText(workgroup);
    m_txtUserID->setText(user);
    m_txtPassword->clear();
}

QString frmOpenDatabase::Workgroup() const {
    return m_txtWorkgroup->text();
}

QString frmOpenDatabase::UserID() const {
    return m_txtUserID->text();
}

void frmOpenDatabase::SetUserID(const QString& user) {
    m_txtUserID->setText(user);
}

QString frmOpenDatabase::Password() const {
    return m_txtPassword->text();
}

void frmOpenDatabase::SetPassword(const QString& password) {
    m_txtPassword->setText(password);
}

bool frmOpenDatabase::SecuredDatabase() const {
    return m_chkSecurity->isChecked();
}

void frmOpenDatabase::cmdBrowseDatabase_Click() {
    const QString current = m_cboDatabase->currentText();
    // Browsing starts in the folder of the current text, or at the text itself when it has no
    // folder part.
    const dao::Variant dir = GetDirPartOfPath(dao::Variant(current.toStdString()));
    QString initial = dir.IsNull() ? QString() : QString::fromStdString(dir.ToString());
    if (initial.isEmpty())
        initial = current;
    QString chosen;
    // Any result but 0 leaves the dialog as it was.
    if (FileOpenDialog(chosen, this, initial, QString::fromLatin1(kDatabaseFileFilter)) != 0)
        return;
    // A browsed file is added with data 0, so selecting it clears Secured Database.
    if (m_cboDatabase->count() == 0) {
        AddItemDataComboBox(m_cboDatabase, chosen, 0);
        SelectEntry(0);
        return;
    }
    bool found = false;
    // A browsed path that is already listed is selected again instead of being added a second
    // time.
    for (int i = 0; i < m_cboDatabase->count(); ++i) {
        if (m_cboDatabase->itemText(i).compare(chosen, Qt::CaseInsensitive) == 0) {
            SelectEntry(i);
            found = true;
        }
    }
    if (!found)
        SelectEntry(AddItemDataComboBox(m_cboDatabase, chosen, 0));
}

void frmOpenDatabase::cmdBrowseWorkgroup_Click() {
    const QString current = m_txtWorkgroup->text();
    const dao::Variant dir = GetDirPartOfPath(dao::Variant(current.toStdString()));
    QString initial = dir.IsNull() ? QString() : QString::fromStdString(dir.ToString());
    if (initial.isEmpty())
        initial = current;
    QString chosen;
    if (FileOpenDialog(chosen, this, initial, QString::fromLatin1(kWorkgroupFileFilter)) == 0)
        m_txtWorkgroup->setText(chosen);
}

void frmOpenDatabase::cmdOK_Click() {
    // Both checks come before done(Accepted), so an accepted dialog names an existing database
    // file and, when secured, an existing workgroup file.
    if (!IsValidExistingFile(m_cboDatabase->currentText())) {
        ShowAppMessage(QStringLiteral("Cannot locate a database named '") + m_cboDatabase->currentText() +
                       QStringLiteral("'\n\n") + kCheckPath);
        m_cboDatabase->setFocus();
        return;
    }
    if (m_chkSecurity->isChecked() && !IsValidExistingFile(m_txtWorkgroup->text())) {
        ShowAppMessage(QStringLiteral("Cannot locate a workgroup database named '") + m_txtWorkgroup->text() +
                       QStringLiteral("'\n\n") + kCheckPath);
        m_txtWorkgroup->setFocus();
        return;
    }
    QDialog::done(QDialog::Accepted);
}

void frmOpenDatabase::cmdCancel_Click() {
    // Every field is blanked, so a caller reading Database, Workgroup, UserID or Password after a
    // cancel gets empty text.
    m_cboDatabase->setEditText(QString());
    m_txtWorkgroup->clear();
    m_txtUserID->clear();
    m_txtPassword->clear();
    m_UserCanceled = true;
    QDialog::done(QDialog::Rejected);
}

void frmOpenDatabase::reject() {
    // Escape calls reject; routing it through Cancel clears the fields and sets the flag in the
    // same way.
    cmdCancel_Click();
}

void frmOpenDatabase::closeEvent(QCloseEvent* event) {
    // Until GetInfo finishes, a close from the title bar acts as Cancel: the event is ignored, and
    // done(Rejected) ends exec instead.
    if (!m_unloadPermitted) {
        event->ignore();
        cmdCancel_Click();
        return;
    }
    QDialog::closeEvent(event);
}

bool frmOpenDatabase::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn) {
        if (auto* box = qobject_cast<QLineEdit*>(watched))
            SelectAllText(box);
    }
    return QDialog::eventFilter(watched, event);
}

void frmOpenDatabase::GetInfo() {
    // Reset on every call, so the flag describes only this showing of the dialog.
    m_UserCanceled = false;
    // A frame that starts maximized is shown at its normal size and
    // maximized by the window manager a moment later: centred on that normal
    // size the dialog would stand in a corner of the maximized frame. It is
    // centred on the room the maximized frame takes instead.
    if (const QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
        owner && owner->isMaximized() && !testAttribute(Qt::WA_Moved)) {
        if (const QScreen* screen = owner->screen()) {
            if (!testAttribute(Qt::WA_Resized))
                adjustSize();
            const QRect room = screen->availableGeometry();
            // On an available area of 0,0 to 1920 by 1040, the centre is (959, 519); a 400 by 300
            // dialog therefore goes to (759, 369).
            move(room.center() - QPoint(width() / 2, height() / 2));
        }
    }
    exec();
    if (gSettings)
        gSettings->WriteEntry("SavePassword", m_chkSavePassword->isChecked() ? "True" : "False");
    // From here on, closeEvent lets a close go through normally.
    m_unloadPermitted = true;
}
