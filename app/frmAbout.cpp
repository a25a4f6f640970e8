/*
 * Shows the program's about box: the constructor builds an icon, a large bold title, a version
 * line and OK and Help buttons, and Form_Load fills in the texts, sizes the box and centres it.
 * Form_Load must run after construction, because the two labels stay empty until then. The title
 * comes from the application's title, and the version comes from the settings, or from the product
 * version named by the code generator when the settings give none. OK accepts the box, and Help
 * opens the same topic that F1 opens.
 */
#include "app/frmAbout.h"

#include "app/AppGlobals.h"
#include "app/frmGenerateCode.h"
#include "app/modHelp.h"
#include "errors/ErrorGlobals.h"
#include "errors/ProcGuard.h"
#include "platform/App.h"
#include "platform/ui/CenterForm.h"

#include <QApplication>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

frmAbout::frmAbout(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmAbout"));
    InstallHelpKey(this, HelpContextID);

    auto* imgAbout = new QLabel(this);
    imgAbout->setObjectName(QStringLiteral("imgAbout"));
    // The style's standard information icon, drawn at 48 by 48 pixels, follows the current style
    // rather than a bundled picture.
    imgAbout->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(48, 48));
    m_lblTitle = new QLabel(this);
    m_lblTitle->setObjectName(QStringLiteral("lblTitle"));
    QFont big = m_lblTitle->font();
    // The title is 1.6 times the label's default point size and bold: a 9 pt font becomes 14.4 pt.
    big.setPointSizeF(big.pointSizeF() * 1.6);
    big.setBold(true);
    m_lblTitle->setFont(big);
    m_lblVersion = new QLabel(this);
    m_lblVersion->setObjectName(QStringLiteral("lblVersion"));
    auto* cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    auto* cmdHelp = new QPushButton(QStringLiteral("Help"), this);
    cmdHelp->setObjectName(QStringLiteral("cmdHelp"));
    // OK answers Enter and Escape; Help, when it has the focus, answers
    // Enter itself, as a click would.

    auto* texts = new QVBoxLayout;
    texts->addWidget(m_lblTitle);
    texts->addWidget(m_lblVersion);
    texts->addStretch();
    auto* top = new QHBoxLayout;
    top->addWidget(imgAbout, 0, Qt::AlignTop);
    top->addLayout(texts, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdHelp);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(buttons);
    // A floor on the width, so that a short title and version still give a box of a usable width.
    setMinimumWidth(360);

    // OK is both the default and the cancel button: Esc ends the box as
    // QDialog does, Enter presses OK.
    connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    connect(cmdHelp, &QPushButton::clicked, this, [this] { cmdHelp_Click(); });
}

void frmAbout::Form_Load() {
    ProcGuard proc(gErr, "frmAbout:Form_Load");
    try {
        // The box is sized to its contents first, so CenterForm centres it at its final size
        // rather than at its default size.
        adjustSize();
        platform::ui::CenterForm(this);
        const QString title = QString::fromStdString(platform::App::Title());
        setWindowTitle(QStringLiteral("About ") + title);
        m_lblTitle->setText(title);
        // Nothing installed the setting: the version is the one this program
        // is, as the code it generates names it.
        const std::string version = gSettingsVersion ? gSettingsVersion->ReadEntry("Version", "") : std::string();
        // An empty Version entry counts as no entry, so a blank setting still shows the built-in
        // product version rather than an empty line.
        m_lblVersion->setText(QStringLiteral("Product Version: ") +
                              QString::fromStdString(version.empty() ? std::string(frmGenerateCode::ProductVersion)
                                                                     : version));
    } catch (...) {
        // A failure while reading the settings or setting the texts goes to the error handler, and
        // the steps after it do not run.
        proc.HandleError();
    }
}

void frmAbout::cmdOK_Click() {
    ProcGuard proc(gErr, "frmAbout:cmdOK_Click");
    // Closes the box with the Accepted result.
    accept();
}

void frmAbout::cmdHelp_Click() {
    ProcGuard proc(gErr, "frmAbout:cmdHelp_Click");
    // Opens the same help topic that the F1 key installed in the constructor opens.
    ShowHelpTopic(HelpContextID);
}
