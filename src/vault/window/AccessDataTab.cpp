/*
 * Builds the access-data tab on the host page: a toolbar, context-menu entries, the user ID,
 * password and remark fields, and a place for the screenshot, with the record list moved into a
 * splitter below them. The fields are bound to the access record through links, and commands are
 * handed to TAccessDataRules. The password box never writes its field: the rules read the three
 * control texts through callbacks, and the leave rule runs when the box loses focus or when
 * EndAccessDataInput is called. Revealing, copying and opening a sealed picture each ask for the
 * master password through the shared TVaultState and wipe the clear text after use. Copies go
 * through a TClipboardGuard, and state changes of the two data sources set which controls are
 * enabled and how long a password may be.
 */
#include "vault/window/AccessDataTab.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QShortcut>
#include <QVBoxLayout>

#include "platform/window/icons/ImageListMain.h"
#include "platform/core/Dialogs.h"
#include "platform/window/KeyHints.h"
#include "records/window/TabFrame.h"
#include "store/core/Enabling.h"
#include "store/window/DataLinks.h"
#include "store/core/DataModule.h"
#include "store/window/Looks.h"
#include "store/core/Shell.h"
#include "platform/window/SecretClipboard.h"
#include "vault/core/SecretCopy.h"
#include "vault/window/GeneratorWindow.h"
#include "vault/window/RevealWindows.h"
#include "vault/core/Secrets.h"
#include "vault/core/VaultKeys.h"
#include "vault/window/VaultWidgets.h"

TAccessDataTab::TAccessDataTab(TDataModule1 &dm, TShell &shell, TVaultState &state, const TAccessDataHost &host,
                               QObject *parent)
    : QObject(parent), dm_(dm), shell_(shell), state_(state), host_(host),
      rules_(std::make_unique<TAccessDataRules>(dm, shell, state)),
      clipboard_(std::make_unique<TQtSecretClipboard>()) {
    setObjectName(QStringLiteral("AccessDataTab"));
    // The guard is a child of this object, yet the destructor deletes it explicitly.
    guard_ = new vault::TClipboardGuard(*clipboard_, this);
    // The status line must not go on promising a clearing that has happened;
    // a newer message stays.
    connect(guard_, &vault::TClipboardGuard::TimeCleared, this, [this] {
        // The status line is replaced only while it still shows the text this tab wrote when it
        // copied.
        if (shell_.CurrentStatusMessage() == copiedStatus_) shell_.StatusMessage(vault::ClearedStatusText());
    });
    BuildControls();
    // The hook reads the controls, not the fields: during a master password
    // change they show the record being saved.
    // The before-save hook takes the texts of the three input controls.
    rules_->UserIdText = [this] { return userIdLink_->ControlText(); };
    rules_->PasswordText = [this] { return passwordLink_->ControlText(); };
    rules_->RemarkText = [this] { return remarkLink_->ControlText(); };

    connect(dm_.DataSourceZugangsdaten, &TDataSource::StateChange, this, &TAccessDataTab::DataSourceZugangsdatenStateChange);
    connect(dm_.DataSourceQueryZugangsdaten, &TDataSource::StateChange, this,
            &TAccessDataTab::DataSourceZugangsdatenStateChange);
    // One call at start-up sets the controls for the dataset's current state before any change is
    // signalled.
    DataSourceZugangsdatenStateChange();
}

TAccessDataTab::~TAccessDataTab() {
    // The guard clears what is still ours before its clipboard goes.
    delete guard_;
    guard_ = nullptr;
}

void TAccessDataTab::BuildControls() {
    QWidget *page = host_.Page;
    auto *pageLayout = qobject_cast<QVBoxLayout *>(page->layout());
    if (!pageLayout) pageLayout = new QVBoxLayout(page);
    // The grid leaves the page layout here; further down it is reparented into the vertical
    // splitter below the input panel.
    pageLayout->removeWidget(host_.Grid);

    ToolBarZugangsdaten = new QToolBar(page);
    ToolBarZugangsdaten->setObjectName(QStringLiteral("ToolBarZugangsdaten"));
    ToolBarZugangsdaten->setFixedHeight(29);
    const tabframe::TButtons made = tabframe::BuildToolBar(
        ToolBarZugangsdaten, {{{"BtnInsertZugangsdaten", QStringLiteral("Zugangsdaten hinzufügen")},
                               {"BtnEditZugangsdaten", QStringLiteral("Zugangsdaten bearbeiten")},
                               {"BtnZugangsdatenAbbrechen", QStringLiteral("Bearbeitung/Erfassung abbrechen")},
                               {"BtnDeleteZugangsdaten", QStringLiteral("Zugangsdaten löschen")}}});
    BtnInsertZugangsdaten = made.Insert;
    BtnEditZugangsdaten = made.Edit;
    BtnZugangsdatenAbbrechen = made.Cancel;
    BtnDeleteZugangsdaten = made.Delete;
    // Each toolbar button's status tip repeats its tooltip.
    for (QAction *a : {BtnInsertZugangsdaten, BtnEditZugangsdaten, BtnZugangsdatenAbbrechen, BtnDeleteZugangsdaten})
        a->setStatusTip(a->toolTip());
    tabframe::InstallKeys(host_.Page, made, host_.Grid);
    ToolBarZugangsdaten->addSeparator();
    BtnKennwortKopieren = new QAction(ImageListMain::Icon(ImageListMain::MasterPassword), QStringLiteral("Kennwort kopieren"), this);
    BtnKennwortKopieren->setObjectName(QStringLiteral("BtnKennwortKopieren"));
    BtnKennwortKopieren->setToolTip(QStringLiteral("Kennwort kopieren"));
    BtnKennwortKopieren->setStatusTip(QStringLiteral("Kennwort kopieren"));
    ToolBarZugangsdaten->addAction(BtnKennwortKopieren);
    ToolBarZugangsdaten->addSeparator();
    connect(BtnKennwortKopieren, &QAction::triggered, this, &TAccessDataTab::BtnKennwortKopierenClick);
    // Ctrl+B is a page shortcut with WidgetWithChildrenShortcut context, so it works from any
    // control inside the tab. BtnKennwortKopierenClick makes its own checks because the shortcut
    // ignores the button's enabled state.
    const QKeySequence copyPasswordKey(Qt::CTRL | Qt::Key_B);
    auto *copyPassword = new QShortcut(copyPasswordKey, host_.Page);
    copyPassword->setContext(Qt::WidgetWithChildrenShortcut);
    connect(copyPassword, &QShortcut::activated, this, &TAccessDataTab::BtnKennwortKopierenClick);
    keyhints::NameKeys(BtnKennwortKopieren, keyhints::KeyText(copyPasswordKey));
    // Strg+C on the list copies the user ID, which is no secret.
    auto *copyUser = new QShortcut(QKeySequence::Copy, host_.Grid);
    copyUser->setContext(Qt::WidgetShortcut);
    connect(copyUser, &QShortcut::activated, this, &TAccessDataTab::CopyUserId);
    connect(BtnInsertZugangsdaten, &QAction::triggered, this, &TAccessDataTab::BtnInsertZugangsdatenClick);
    connect(BtnEditZugangsdaten, &QAction::triggered, this, &TAccessDataTab::BtnEditZugangsdatenClick);
    connect(BtnZugangsdatenAbbrechen, &QAction::triggered, this, &TAccessDataTab::BtnZugangsdatenAbbrechenClick);
    connect(BtnDeleteZugangsdaten, &QAction::triggered, this, &TAccessDataTab::BtnDeleteZugangsdatenClick);

    // The context menu runs a command only while its tool button is enabled:
    // no record without a project, and no second edit start.
    auto whileEnabled = [](QAction *button) {
        return [button] {
            if (button->isEnabled()) button->trigger();
        };
    };
    const QList<QAction *> entries = tabframe::AddPopupEntries(
        host_.PopupMenu, {{{"Zugangsdatenhinzufgen1", QStringLiteral("Zugangsdaten hinzufügen"), whileEnabled(BtnInsertZugangsdaten)},
                           {"Zugangsdatenbearbeiten1", QStringLiteral("Zugangsdaten bearbeiten"), whileEnabled(BtnEditZugangsdaten)},
                           {"Zugangsdatenlschen1", QStringLiteral("Zugangsdaten löschen"), whileEnabled(BtnDeleteZugangsdaten)},
                           {"Bearbeitungabbrechen3", QStringLiteral("Bearbeitung abbrechen"), whileEnabled(BtnZugangsdatenAbbrechen)}}});
    Zugangsdatenhinzufgen1 = entries[0];
    Zugangsdatenbearbeiten1 = entries[1];
    Zugangsdatenlschen1 = entries[2];
    Bearbeitungabbrechen3 = entries[3];
    // This entry is not wrapped in whileEnabled. It is enabled and disabled together with
    // BtnKennwortKopieren in DataSourceZugangsdatenStateChange.
    Kennwortkopieren1 = host_.PopupMenu->addAction(ImageListMain::Icon(ImageListMain::MasterPassword), QStringLiteral("Kennwort kopieren"));
    Kennwortkopieren1->setObjectName(QStringLiteral("Kennwortkopieren1"));
    Kennwortkopieren1->setShortcut(copyPasswordKey);
    Kennwortkopieren1->setShortcutVisibleInContextMenu(true);
    // The page's shortcut runs the key; the entry only shows it.
    Kennwortkopieren1->setShortcutContext(Qt::WidgetShortcut);
    connect(Kennwortkopieren1, &QAction::triggered, this, &TAccessDataTab::BtnKennwortKopierenClick);

    // Input area: details at the left, the screenshot's place at the right.
    SplitterZugangsdaten = new QSplitter(Qt::Vertical, page);
    SplitterZugangsdaten->setObjectName(QStringLiteral("SplitterZugangsdaten"));
    SplitterZugangsdaten->setChildrenCollapsible(false);
    PanelZugangsdatenEingabe = new QWidget(SplitterZugangsdaten);
    PanelZugangsdatenEingabe->setObjectName(QStringLiteral("PanelZugangsdatenEingabe"));
    auto *input = new QHBoxLayout(PanelZugangsdatenEingabe);
    input->setContentsMargins(0, 0, 0, 0);
    SplitterZugangsdatenImage = new QSplitter(Qt::Horizontal, PanelZugangsdatenEingabe);
    SplitterZugangsdatenImage->setObjectName(QStringLiteral("SplitterZugangsdatenImage"));
    SplitterZugangsdatenImage->setChildrenCollapsible(false);
    input->addWidget(SplitterZugangsdatenImage);

    PanelZugangsdatenDetails = new QWidget(SplitterZugangsdatenImage);
    PanelZugangsdatenDetails->setObjectName(QStringLiteral("PanelZugangsdatenDetails"));
    auto *details = new QVBoxLayout(PanelZugangsdatenDetails);
    details->setContentsMargins(8, 6, 8, 4);
    details->setSpacing(2);
    auto label = [this](const char *name, const QString &text) {
        auto *l = new QLabel(text, PanelZugangsdatenDetails);
        l->setObjectName(QString::fromLatin1(name));
        return l;
    };
    Label5 = label("Label5", QStringLiteral("UserID (max. 40 Zeichen)"));
    DBEditUserID = new QLineEdit(PanelZugangsdatenDetails);
    DBEditUserID->setObjectName(QStringLiteral("DBEditUserID"));
    DBEditUserID->setToolTip(QStringLiteral("Geben Sie die UserID (Benutzerkennung) des Zugangs ein"));
    // The user ID box caps input at 40 characters, as its label says.
    DBEditUserID->setMaxLength(40);
    DBEditUserID->setFixedWidth(169);
    Label6 = label("Label6", QStringLiteral("Kennwort (max. 40 Zeichen, wird nach dem Sichern verschlüsselt)"));
    DBEditKennwort = new QLineEdit(PanelZugangsdatenDetails);
    DBEditKennwort->setObjectName(QStringLiteral("DBEditKennwort"));
    DBEditKennwort->setToolTip(QStringLiteral("Geben Sie das Kennwort des Zugangs ein"));
    DBEditKennwort->setFixedWidth(385);
    // The box shows stored forms of up to 76 characters; typing stops at 40.
    passwordLimit_ = new vaultui::TTypedLengthValidator(DBEditKennwort, 40);
    DBEditKennwort->setValidator(passwordLimit_);
    // The filter watches the box's focus-out so that the leave rule runs when the user moves on.
    DBEditKennwort->installEventFilter(this);
    SpeedButtonDecrypt = new QToolButton(PanelZugangsdatenDetails);
    SpeedButtonDecrypt->setObjectName(QStringLiteral("SpeedButtonDecrypt"));
    SpeedButtonDecrypt->setToolTip(QStringLiteral("Hiermit wird das gespeicherte kennwort entschlüsselt"));
    SpeedButtonDecrypt->setIcon(ImageListMain::Icon(ImageListMain::MasterPassword));
    SpeedButtonDecrypt->setIconSize(QSize(16, 16));
    SpeedButtonDecrypt->setFixedSize(35, 32);
    SpeedButtonDecrypt->setFocusPolicy(Qt::NoFocus);
    SpeedButtonDecrypt->setAutoRaise(true);
    // Hiding the button must not move the fields below it.
    QSizePolicy keep = SpeedButtonDecrypt->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    SpeedButtonDecrypt->setSizePolicy(keep);
    connect(SpeedButtonDecrypt, &QToolButton::clicked, this, &TAccessDataTab::SpeedButtonDecryptClick);
    // The button takes no focus; F3 reveals from anywhere in the tab (a line
    // edit keeps Ctrl+E, the end of the line, on some desktops).
    const QKeySequence revealKey(Qt::Key_F3);
    auto *reveal = new QShortcut(revealKey, host_.Page);
    reveal->setContext(Qt::WidgetWithChildrenShortcut);
    connect(reveal, &QShortcut::activated, this, [this] {
        // Like the menu entries, F3 acts only while the button is shown and enabled, so a hidden
        // button cannot be triggered by key.
        if (SpeedButtonDecrypt->isVisible() && SpeedButtonDecrypt->isEnabled()) SpeedButtonDecrypt->click();
    });
    keyhints::NameKeys(SpeedButtonDecrypt, keyhints::KeyText(revealKey));
    BtnKennwortErzeugen = new QToolButton(PanelZugangsdatenDetails);
    BtnKennwortErzeugen->setObjectName(QStringLiteral("BtnKennwortErzeugen"));
    BtnKennwortErzeugen->setText(QStringLiteral("Kennwort erzeugen"));
    BtnKennwortErzeugen->setToolTip(QStringLiteral("Ein starkes Kennwort erzeugen"));
    BtnKennwortErzeugen->setFocusPolicy(Qt::TabFocus);
    // The same retain-when-hidden policy keeps the remark row's layout still when the generator
    // button disappears outside editing.
    BtnKennwortErzeugen->setSizePolicy(keep);
    connect(BtnKennwortErzeugen, &QToolButton::clicked, this, &TAccessDataTab::BtnKennwortErzeugenClick);
    const QKeySequence generateKey(Qt::CTRL | Qt::Key_G);
    auto *generate = new QShortcut(generateKey, host_.Page);
    generate->setContext(Qt::WidgetWithChildrenShortcut);
    connect(generate, &QShortcut::activated, this, [this] {
        if (BtnKennwortErzeugen->isVisible() && BtnKennwortErzeugen->isEnabled()) BtnKennwortErzeugen->click();
    });
    keyhints::NameKeys(BtnKennwortErzeugen, keyhints::KeyText(generateKey));
    Label16 = label("Label16", QStringLiteral("Bemerkung"));
    DBMemoBemerkung = new QPlainTextEdit(PanelZugangsdatenDetails);
    DBMemoBemerkung->setObjectName(QStringLiteral("DBMemoBemerkung"));
    DBMemoBemerkung->setFixedSize(449, 97);
    // Tab moves the focus out of the remark instead of inserting a tab character.
    DBMemoBemerkung->setTabChangesFocus(true);

    details->addWidget(Label5);
    details->addWidget(DBEditUserID);
    details->addSpacing(6);
    details->addWidget(Label6);
    auto *passwordRow = new QHBoxLayout;
    passwordRow->setSpacing(4);
    passwordRow->addWidget(DBEditKennwort);
    passwordRow->addWidget(SpeedButtonDecrypt);
    passwordRow->addStretch(1);
    details->addLayout(passwordRow);
    details->addSpacing(2);
    // The generator's button sits right under the end of the password box:
    // beside it, the row would squeeze the screenshot panel.
    auto *remarkRow = new QWidget(PanelZugangsdatenDetails);
    // The row is exactly as wide as the password row's fixed parts: 385 + 4 + 35 = 424 pixels,
    // which puts the generator button under the decrypt button's right edge.
    remarkRow->setFixedWidth(DBEditKennwort->width() + passwordRow->spacing() + SpeedButtonDecrypt->width());
    auto *remarkLayout = new QHBoxLayout(remarkRow);
    remarkLayout->setContentsMargins(0, 0, 0, 0);
    remarkLayout->addWidget(Label16, 0, Qt::AlignBottom);
    // Screen readers find a label only beside its field: named here.
    DBMemoBemerkung->setAccessibleName(Label16->text());
    remarkLayout->addStretch(1);
    remarkLayout->addWidget(BtnKennwortErzeugen);
    details->addWidget(remarkRow);
    details->addWidget(DBMemoBemerkung);
    details->addStretch(1);
    Label5->setBuddy(DBEditUserID);
    Label6->setBuddy(DBEditKennwort);
    Label16->setBuddy(DBMemoBemerkung);
    QWidget::setTabOrder(DBEditUserID, DBEditKennwort);
    QWidget::setTabOrder(DBEditKennwort, DBMemoBemerkung);

    // The screenshot panel's place; the picture commands fill it.
    PanelZugangsdatenImage = new QWidget(SplitterZugangsdatenImage);
    PanelZugangsdatenImage->setObjectName(QStringLiteral("PanelZugangsdatenImage"));
    PanelZugangsdatenImage->setMinimumWidth(60);
    PanelZugangsdatenImage->setAutoFillBackground(true);
    SetGridLook(PanelZugangsdatenImage);
    QPalette imagePalette = PanelZugangsdatenImage->palette();
    imagePalette.setColor(QPalette::Window, Cl3DLight());
    PanelZugangsdatenImage->setPalette(imagePalette);
    SplitterZugangsdatenImage->addWidget(PanelZugangsdatenDetails);
    SplitterZugangsdatenImage->addWidget(PanelZugangsdatenImage);
    // When the splitter grows, the details get the extra width and the screenshot panel keeps its
    // size.
    SplitterZugangsdatenImage->setStretchFactor(0, 1);
    SplitterZugangsdatenImage->setStretchFactor(1, 0);
    SplitterZugangsdatenImage->setSizes({600, 285});

    host_.Grid->setParent(SplitterZugangsdaten);
    SplitterZugangsdaten->addWidget(PanelZugangsdatenEingabe);
    SplitterZugangsdaten->addWidget(host_.Grid);
    SplitterZugangsdaten->setStretchFactor(0, 0);
    SplitterZugangsdaten->setStretchFactor(1, 1);
    SplitterZugangsdaten->setSizes({228, 300});
    // With tab navigation off, Tab leaves the grid instead of moving between its cells.
    host_.Grid->setTabKeyNavigation(false);

    pageLayout->addWidget(ToolBarZugangsdaten);
    pageLayout->addWidget(SplitterZugangsdaten, 1);

    // The links are created last because they need the controls built above.
    userIdLink_ = new TDBEditLink(DBEditUserID, dm_.DataSourceZugangsdaten, QStringLiteral("USERID"));
    // The box shows the stored form; a typed password never enters the
    // record: the before-save hook enciphers it from the box.
    passwordLink_ = new TDBEditLink(DBEditKennwort, dm_.DataSourceZugangsdaten, QStringLiteral("KENNWORT"));
    passwordLink_->SetWritesField(false);
    remarkLink_ = new TDBMemoLink(DBMemoBemerkung, dm_.DataSourceZugangsdaten, QStringLiteral("BESCHREIBUNG"));
    // A stored form is longer than the box: show its beginning, not its end.
    auto showStart = [this] {
        if (!DBEditKennwort->hasFocus()) DBEditKennwort->setCursorPosition(0);
    };
    // DBEditKennwort is the context object, so these connections end when the box is destroyed.
    connect(dm_.DataSourceZugangsdaten, &TDataSource::DataChange, DBEditKennwort, showStart);
    connect(dm_.DataSourceZugangsdaten, &TDataSource::StateChange, DBEditKennwort, showStart);
}

bool TAccessDataTab::eventFilter(QObject *watched, QEvent *event) {
    // The filter only watches; it never consumes the event.
    if (watched == DBEditKennwort && event->type() == QEvent::FocusOut) {
        // A menu or another window taking over is no leaving of the box.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            DBEditKennwortValueValidate(DBEditKennwort->text());
    }
    return QObject::eventFilter(watched, event);
}

bool TAccessDataTab::TabShown() const {
    // The tab counts as shown only if the page control exists, has this page selected and the page
    // is visible.
    return host_.PageControl && host_.PageControl->currentWidget() == host_.Page && host_.Page->isVisible();
}

// --- commands ---------------------------------------------------------------------

void TAccessDataTab::BtnInsertZugangsdatenClick() { links::Guard([this] { rules_->Add(); }); }

void TAccessDataTab::BtnEditZugangsdatenClick() {
    // Edit receives the box's current text, which at that moment is the record's stored form.
    links::Guard([this] { rules_->Edit(DBEditKennwort->text()); });
}

void TAccessDataTab::BtnZugangsdatenAbbrechenClick() { links::Guard([this] { rules_->Cancel(); }); }

void TAccessDataTab::BtnDeleteZugangsdatenClick() {
    // Delete errors are caught here and shown by the shell.
    try {
        rules_->Delete();
    } catch (const std::exception &e) {
        shell_.ShowError(e);
    }
}

void TAccessDataTab::DBEditKennwortValueValidate(const QString &text) {
    // leaveRuns_ counts runs of the leave rule, so EndAccessDataInput can tell whether a focus
    // move already ran it.
    ++leaveRuns_;
    rules_->PasswordBoxLeft(text);
}

// Finishes input before a save. Example: leaveRuns_ is 3 when the focus leaves the password box.
// The focus-out filter raises it to 4, and nothing more is run. In an inactive window the focus
// moves silently, the count stays at 3, and the rule is run directly.
void TAccessDataTab::EndAccessDataInput() {
    if (!TabShown()) {
        // The remark field cannot take the focus on a hidden tab; the leave
        // rule is all the focus move would have run.
        DBEditKennwortValueValidate(DBEditKennwort->text());
        return;
    }
    // This is the window's focus widget, so it is known even while the window is inactive.
    const bool inPasswordBox = DBEditKennwort->window()->focusWidget() == DBEditKennwort;
    const int runs = leaveRuns_;
    DBMemoBemerkung->setFocus(Qt::OtherFocusReason);
    // An inactive window moves its focus without telling the widgets.
    if (inPasswordBox && leaveRuns_ == runs) DBEditKennwortValueValidate(DBEditKennwort->text());
}

bool TAccessDataTab::DecipherCurrent(QString &clear) {
    // What is revealed is the record's stored form, never what is being typed.
    if (rules_->StoredForm().isEmpty()) {
        TDialogs::Current().MessageBox(QStringLiteral("Für diesen Eintrag ist noch kein Kennwort gespeichert."),
                                       QStringLiteral("Hinweis"), TMsgIcon::None, mbOK);
        return false;
    }
    // The entry is wiped when this scope ends, whichever way it leaves.
    QString entry = AskMasterPassword();
    secure::TWipeOnExit wipeEntry(entry);
    try {
        // A false result means a wrong master password, while an exception means a failure of
        // another kind; both make the method return false.
        if (!rules_->Decipher(*host_.Digest, entry, clear)) {
            WrongMasterPassword();
            return false;
        }
    } catch (const std::exception &e) {
        shell_.ShowError(e);
        return false;
    }
    return true;
}

void TAccessDataTab::SpeedButtonDecryptClick() {
    QString clear;
    if (!DecipherCurrent(clear)) return;
    // The swap moves the clear text into the shared state without copying it, for the reveal
    // window to read.
    state_.KlartextKennwort.swap(clear);
    if (TfrmKennwort *shown = host_.Kennwort ? host_.Kennwort() : nullptr) {
        // The reveal window copies through this tab, so its copies also get the guard's timed
        // clearing and the log line.
        shown->CopyPassword = [this](const QString &clear) { CopyPassword(clear); };
        TDialogs::Current().ShowModal(shown);
    }
    // The shared clear text is wiped after the window closes, and also when no window could be
    // made.
    secure::Wipe(state_.KlartextKennwort);
}

void TAccessDataTab::BtnKennwortKopierenClick() {
    // Ctrl+B and the menu entry can fire with no projects or no open dataset, so this check comes
    // first.
    if (!dm_.ProjekteVorhanden || !dm_.IBDataSetZugangsdaten->Active()) return;
    QString clear;
    if (!DecipherCurrent(clear)) return;
    secure::TWipeOnExit wipe(clear);
    CopyPassword(clear);
}

void TAccessDataTab::CopyPassword(const QString &clear) {
    // The clearing delay comes from the program folder, and the status text is kept so that
    // TimeCleared can recognise it later.
    const int seconds = vault::ClipboardSeconds(dm_.ProgramFolder);
    guard_->Copy(clear, seconds);
    copiedStatus_ = vault::CopiedStatusText(seconds);
    shell_.StatusMessage(copiedStatus_);
    TIBDataSet *ds = dm_.IBDataSetZugangsdaten;
    // The log line names the user ID and the project, but not the password.
    shell_.LogLine(vault::CopiedLogText(ds->FieldByName(QStringLiteral("USERID")).AsString(),
                                        dm_.IBDataSetProjekt->FieldByName(QStringLiteral("PROJEKTNAME")).AsString()));
}

void TAccessDataTab::CopyUserId() {
    TIBDataSet *ds = dm_.IBDataSetZugangsdaten;
    if (!ds->Active() || ds->IsEmpty()) return;
    const QString user = ds->FieldByName(QStringLiteral("USERID")).AsString();
    // A user ID goes straight to the system clipboard, with no guard and no timed clearing.
    if (QClipboard *cb = QGuiApplication::clipboard()) cb->setText(user, QClipboard::Clipboard);
    shell_.StatusMessage(QStringLiteral("Die UserID wurde in die Zwischenablage kopiert"));
}

void TAccessDataTab::BtnKennwortErzeugenClick() {
    // The generator works only while the record is being edited and the box is writable.
    if (!IsEditing(dm_.IBDataSetZugangsdaten->State()) || DBEditKennwort->isReadOnly()) return;
    // The dialog is created once and reused; its limit is set again on every use because hardening
    // changes PasswordMaxLength.
    if (!FrmKennwortErzeugen) FrmKennwortErzeugen = new TfrmKennwortErzeugen(DBEditKennwort->window());
    FrmKennwortErzeugen->SetMaxLength(vault::PasswordMaxLength(dm_));
    if (TDialogs::Current().ShowModal(FrmKennwortErzeugen) != QDialog::Accepted) return;
    QString password = FrmKennwortErzeugen->TakePassword();
    secure::TWipeOnExit wipe(password);
    // The edit state is checked again because the record may have left it while the modal dialog
    // was open.
    if (password.isEmpty() || !IsEditing(dm_.IBDataSetZugangsdaten->State())) return;
    // As if typed: the link marks the record changed, the leave rule has it
    // enciphered on save like any typed password.
    DBEditKennwort->setText(password);
    emit DBEditKennwort->textEdited(password);
    // The leave rule is run directly because no focus change happens here.
    DBEditKennwortValueValidate(password);
    DBEditKennwort->setFocus(Qt::OtherFocusReason);
}

QString TAccessDataTab::AskMasterPassword() {
    // The prompt leaves what was typed in state_.EingabeMasterkennwort. If there is no prompt, the
    // shared field is taken just as it is.
    if (TfrmInputMaster *prompt = host_.InputMaster ? host_.InputMaster() : nullptr) TDialogs::Current().ShowModal(prompt);
    // The entry is used once; nothing keeps it after the comparison.
    QString entry;
    // The swap leaves the shared field empty, so the entry lives only in the returned string.
    entry.swap(state_.EingabeMasterkennwort);
    return entry;
}

void TAccessDataTab::WrongMasterPassword() {
    TDialogs::Current().MessageBox(QStringLiteral("falsches Masterkennwort!"), QStringLiteral("Fehler"), TMsgIcon::None, mbOK);
}

bool TAccessDataTab::IsSealedPicture(const QByteArray &column) const { return vault::hardened::LooksSealed(column); }
bool TAccessDataTab::SealsPictures() const { return vault::IsHardened(dm_); }

// Each call verifies the master password anew, and the key is released when the try block ends.
// Every failure gives nullopt: a wrong password, a damaged picture, which gets its own message, or
// any other error.
std::optional<QByteArray> TAccessDataTab::OpenSealedPicture(const QByteArray &column) {
    QString entry = AskMasterPassword();
    secure::TWipeOnExit wipeEntry(entry);
    try {
        const std::unique_ptr<vault::TMasterKey> key = vault::TMasterKey::Verify(dm_, *host_.Digest, entry);
        if (!key) {
            WrongMasterPassword();
            return std::nullopt;
        }
        // The record ID is taken from the current access record, so the column must belong to that
        // record.
        return key->OpenPicture(dm_.IBDataSetZugangsdaten->FieldByName(QStringLiteral("ID")).AsLargeInt(), column);
    } catch (const vault::hardened::EDamaged &) {
        shell_.ShowError(EDatabaseError(
            QStringLiteral("Das gespeicherte Bild dieses Eintrags ist beschädigt und kann nicht entschlüsselt werden")));
    } catch (const std::exception &e) {
        shell_.ShowError(e);
    }
    return std::nullopt;
}

// --- state rules ------------------------------------------------------------------------

void TAccessDataTab::DataSourceZugangsdatenStateChange() {
    // The enabling row depends on the dataset's state and on whether projects exist; when its
    // Touch is false, the controls are left as they are.
    const TEnabling &row = enabling::kAccessData.Row(dm_.IBDataSetZugangsdaten->State(), dm_.ProjekteVorhanden);
    if (!row.Touch) return;
    tabframe::Apply(row, {DBEditUserID, DBEditKennwort, DBMemoBemerkung},
                    {BtnInsertZugangsdaten, BtnEditZugangsdaten, BtnZugangsdatenAbbrechen, BtnDeleteZugangsdaten}, shell_);
    SpeedButtonDecrypt->setVisible(row.Decrypt);
    BtnKennwortKopieren->setEnabled(row.Decrypt);
    Kennwortkopieren1->setEnabled(row.Decrypt);
    // The generator is shown only while editing with projects present; this does not depend on the
    // enabling row.
    BtnKennwortErzeugen->setVisible(IsEditing(dm_.IBDataSetZugangsdaten->State()) && dm_.ProjekteVorhanden);
    // BtnImport may be null, so it is checked first.
    if (BtnImport) BtnImport->setEnabled(row.Import);
    // A hardened vault takes longer passwords; the label says how long.
    const int limit = vault::PasswordMaxLength(dm_);
    // The validator and the label change only when the limit differs, for example when it rises
    // from 40 once the vault is hardened.
    if (limit != passwordLimit_->Limit()) {
        passwordLimit_->SetLimit(limit);
        Label6->setText(QStringLiteral("Kennwort (max. %1 Zeichen, wird nach dem Sichern verschlüsselt)").arg(limit));
    }
}
