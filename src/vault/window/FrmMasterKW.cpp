/*
 * Dialog that sets the master password for the first time or changes it through a TMasterPassword
 * rules object, next to the remembered hint held in the general-settings row. Each show clears
 * both edits and picks a state: New when no master digest is stored, otherwise Locked, after which
 * a queued question offers a backup and then asks for the old password. BtnKWAendernClick checks
 * that old password, keeps its key and legacy digest in the shared TVaultState and moves to
 * Changing. The save button follows the row's state, enabled whenever the row is out of browse.
 * Saving hands both entries to the rules, shows each refusal and ends the program on a failure
 * message, while closing asks before dropping unsaved edits.
 */
#include "vault/window/FrmMasterKW.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QShortcut>
#include <optional>

#include "platform/window/icons/ImageListMain.h"
#include "platform/core/Dialogs.h"
#include "platform/core/GermanFormat.h"
#include "platform/window/KeyHints.h"
#include "platform/core/log/HotLog.h"
#include "store/window/DataLinks.h"
#include "store/core/DataModule.h"
#include "store/core/Shell.h"
#include "vault/core/Secrets.h"
#include "vault/core/VaultKeys.h"
#include "vault/window/VaultWidgets.h"

// The rules object gets the same data module, shell, state and log, so both work on the one
// general-settings row and the one TVaultState.
TfrmMasterKW::TfrmMasterKW(QWidget *parent, TDataModule1 &dm, TShell &shell, TVaultState &state, THotLog *log)
    : QDialog(parent), dm_(dm), shell_(shell), state_(state), log_(log),
      rules_(std::make_unique<TMasterPassword>(dm, shell, state, log)) {
    setObjectName(QStringLiteral("frmMasterKW"));
    setWindowTitle(QStringLiteral("Masterkennwort"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setModal(true);
    // The absolute positions below all assume this fixed 452 x 250 client area.
    setFixedSize(452, 250);

    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setGeometry(0, 0, 452, 29);
    ToolBar1->setIconSize(QSize(16, 16));
    BtnSaveMasterKW = new QToolButton(ToolBar1);
    BtnSaveMasterKW->setObjectName(QStringLiteral("BtnSaveMasterKW"));
    BtnSaveMasterKW->setIcon(ImageListMain::Icon(ImageListMain::Save));
    BtnSaveMasterKW->setToolTip(QStringLiteral("Sichern der Masterkennwortdaten"));
    BtnSaveMasterKW->setAutoRaise(true);
    // Starts disabled; DataSourceAllgemeinStateChange enables it once the general-settings row
    // leaves browse state.
    BtnSaveMasterKW->setEnabled(false);
    ToolBar1->addWidget(BtnSaveMasterKW);
    ToolBar1->addSeparator();
    BtnKWAendern = new QPushButton(ImageListMain::Icon(ImageListMain::MasterPassword), QStringLiteral("Kennwort ändern"), ToolBar1);
    BtnKWAendern->setObjectName(QStringLiteral("BtnKWAendern"));
    BtnKWAendern->setToolTip(QStringLiteral("Das Masterkennwort ändern"));
    // 115 x 22, wider where the desktop's font needs it.
    BtnKWAendern->setFixedSize(qMax(115, BtnKWAendern->sizeHint().width()), 22);
    BtnKWAendern->setAutoDefault(false);
    // Tab focus only, so clicking the button leaves the focus in the password edit.
    BtnKWAendern->setFocusPolicy(Qt::TabFocus);
    ToolBar1->addWidget(BtnKWAendern);
    connect(BtnSaveMasterKW, &QToolButton::clicked, this, &TfrmMasterKW::BtnSaveMasterKWClick);
    connect(BtnKWAendern, &QPushButton::clicked, this, &TfrmMasterKW::BtnKWAendernClick);

    auto label = [this](const char *name, const QString &text, int x, int y) {
        auto *l = new QLabel(text, this);
        l->setObjectName(QString::fromLatin1(name));
        l->move(x, y);
        return l;
    };
    Label1 = label("Label1", QStringLiteral("Kennwort (max. 20 Zeichen):"), 8, 35);
    EditKennwort1 = new QLineEdit(this);
    EditKennwort1->setObjectName(QStringLiteral("EditKennwort1"));
    vaultui::MakePasswordEdit(EditKennwort1, vault::kMasterPasswordMaxLength);
    EditKennwort1->setToolTip(QStringLiteral("mindestens 6 Zeichen, maximal 20 Zeichen"));
    EditKennwort1->move(8, 50);
    // The filter turns printable keys and Backspace in the first edit into a start of editing the
    // row, which in turn decides the save button.
    EditKennwort1->installEventFilter(this);
    LabelKWAendern = new QLabel(
        QStringLiteral("Masterkennwort vereits vorhanden. Zum Ändern Schaltfläche Kennwort ändern verwenden"), this);
    LabelKWAendern->setObjectName(QStringLiteral("LabelKWAendern"));
    LabelKWAendern->setWordWrap(true);
    LabelKWAendern->setGeometry(187, 51, 257, 25);
    QPalette red = LabelKWAendern->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    LabelKWAendern->setPalette(red);
    Label2 = label("Label2", QStringLiteral("Kennwort wiederholen:"), 8, 83);
    EditKennwort2 = new QLineEdit(this);
    EditKennwort2->setObjectName(QStringLiteral("EditKennwort2"));
    vaultui::MakePasswordEdit(EditKennwort2, vault::kMasterPasswordMaxLength);
    EditKennwort2->setToolTip(QStringLiteral("mindestens 6 Zeichen, maximal 20 Zeichen"));
    EditKennwort2->move(8, 98);
    Label16 = label("Label16", QStringLiteral("Hinweistext zur Erinnerung des Kennworts:"), 8, 129);
    DBMemoPassphrase = new QPlainTextEdit(this);
    DBMemoPassphrase->setObjectName(QStringLiteral("DBMemoPassphrase"));
    DBMemoPassphrase->setToolTip(QStringLiteral("Geben Sie ggf. einen Hinweis ein, der Sie an das richtige Masterkennwort "
                                                "erinnert, falls Sie dieses vergessen sollten."));
    DBMemoPassphrase->setGeometry(0, 144, 452, 87);
    DBMemoPassphrase->setTabChangesFocus(true);
    new TDBMemoLink(DBMemoPassphrase, dm_.DataSourceAllgemein, QStringLiteral("PASSPHRASE"));
    // Panel 0 shows the dataset state, panel 1 the last change or the saved message.
    StatusBarMasterKW = new vaultui::TPanelStatusBar(80, this);
    StatusBarMasterKW->setObjectName(QStringLiteral("StatusBarMasterKW"));
    StatusBarMasterKW->setGeometry(0, 231, 452, 19);

    QWidget::setTabOrder(EditKennwort1, EditKennwort2);
    QWidget::setTabOrder(EditKennwort2, DBMemoPassphrase);
    // Screen readers name each field by its label, the save button by its hint.
    Label1->setBuddy(EditKennwort1);
    Label2->setBuddy(EditKennwort2);
    Label16->setBuddy(DBMemoPassphrase);
    BtnSaveMasterKW->setAccessibleName(BtnSaveMasterKW->toolTip());

    connect(dm_.DataSourceAllgemein, &TDataSource::StateChange, this, &TfrmMasterKW::DataSourceAllgemeinStateChange);

    // The save button takes no focus: Ctrl+S, or Enter in a password edit, saves.
    auto saveIfEnabled = [this] {
        // The guard makes Ctrl+S and Enter do nothing while the row is still in browse state.
        if (BtnSaveMasterKW->isEnabled()) BtnSaveMasterKW->click();
    };
    const QKeySequence saveKey(Qt::CTRL | Qt::Key_S);
    connect(new QShortcut(saveKey, this), &QShortcut::activated, this, saveIfEnabled);
    for (QLineEdit *edit : {EditKennwort1, EditKennwort2}) connect(edit, &QLineEdit::returnPressed, this, saveIfEnabled);
    keyhints::NameKeys(BtnSaveMasterKW, keyhints::KeyText(saveKey) + QStringLiteral(" oder Eingabe"));
}

TfrmMasterKW::~TfrmMasterKW() = default;

// --- the window's states ---------------------------------------------------------------

void TfrmMasterKW::SetWindowState(TWindowState s) {
    windowState_ = s;
    // Every state but Locked shows the three fields as open for entry; only Locked enables the
    // change button.
    const bool open = s != TWindowState::Locked;
    BtnKWAendern->setEnabled(s == TWindowState::Locked);
    for (QWidget *field : {static_cast<QWidget *>(EditKennwort1), static_cast<QWidget *>(EditKennwort2),
                           static_cast<QWidget *>(DBMemoPassphrase)})
        vaultui::SetEntryLook(field, open);
    // The warning about an existing master password is hidden only in New.
    LabelKWAendern->setVisible(s != TWindowState::New);
}

void TfrmMasterKW::ClearPasswordEdits() {
    EditKennwort1->clear();
    EditKennwort2->clear();
}

void TfrmMasterKW::showEvent(QShowEvent *event) {
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    QDialog::showEvent(event);
    FormShow();
}

void TfrmMasterKW::FormShow() {
    // Reset on every show, since a change begun in an earlier showing must not stay active.
    state_.NeuverschluesselungAktiv = false;
    closeWithoutQuestion_ = false;
    // Each show gets a new serial, which the queued question below compares against.
    ++shownSerial_;
    ClearPasswordEdits();
    TIBDataSet *g = dm_.IBDataSetAllgemein;
    const int stamp = g->FieldIndex(QStringLiteral("ZEITSTEMPEL"));
    // A missing ZEITSTEMPEL column gives an index below zero and a null value, which, like a null
    // stamp, leaves only the prefix text in panel 1.
    const QVariant when = stamp >= 0 ? g->CurrentValue(stamp) : QVariant();
    StatusBarMasterKW->SetPanelText(
        1, QStringLiteral("Letzte Änderung: ") + (when.isNull() ? QString() : de::DateTimeText(when.toDateTime())));
    // No stored digest means no master password exists yet, so the window opens for a first entry.
    if (vault::StoredMasterDigest(dm_).isEmpty()) {
        SetWindowState(TWindowState::New);
        EditKennwort1->setFocus(Qt::OtherFocusReason);
    } else {
        SetWindowState(TWindowState::Locked);
        // The hint as stored now; the memo follows the row.
        links::Guard([g] { g->Refresh(); });
        // The question waits until the window is on the screen.
        const int serial = shownSerial_;
        // Queued, this runs after the show event returns; the visibility and serial checks drop it
        // when the window was closed or shown again first, e.g. queued with serial 3 but shown
        // again as 4, nothing is asked.
        QMetaObject::invokeMethod(
            this,
            [this, serial] {
                if (isVisible() && serial == shownSerial_) AskForBackupThenChange();
            },
            Qt::QueuedConnection);
    }
    // Brings the save button and state panel in line with the row after the steps above.
    DataSourceAllgemeinStateChange();
}

void TfrmMasterKW::AskForBackupThenChange() {
    // The change prompt follows whether the user takes the backup or not.
    if (TDialogs::Current().Confirm(QStringLiteral("Vor dem Ändern des Masterkennworts sollte ein Backup gezogen "
                                                   "werden.\r\nSoll jetzt ein Backup gezogen werden?"))) {
        // StartBackup is an optional callback; without one a confirmed backup does nothing.
        if (StartBackup) StartBackup();
    }
    BtnKWAendernClick();
}

void TfrmMasterKW::BtnKWAendernClick() {
    // Set before the old password is asked and left set after a wrong one too; FormShow and
    // FormCloseQuery clear it.
    state_.NeuverschluesselungAktiv = true;
    QString entry;  // Cancel counts as the empty entry
    // A cancelled query leaves entry empty, and the empty entry is verified like any other.
    TDialogs::Current().InputQuery(QStringLiteral("Wechsel des Masterkennworts"), QStringLiteral("Altes Kennwort"), entry,
                                   true, vault::kMasterPasswordMaxLength);
    // Wipes the typed old password on every way out of this method.
    secure::TWipeOnExit wipeEntry(entry);
    std::shared_ptr<vault::TMasterKey> key;
    // A null key, as the test below shows, means the old password did not match.
    links::Guard([&] { key = vault::TMasterKey::Verify(dm_, LbSHA11, entry); });
    if (key) {
        // Read before the key is moved into the state, after which key is empty.
        state_.AlterMasterDigest = key->LegacyDigest();
        state_.AlterSchluessel = std::move(key);
        ClearPasswordEdits();
        SetWindowState(TWindowState::Changing);
        // The old hint does not survive a change; the user types a new one.
        links::Guard([this] {
            // Editing starts before PASSPHRASE is cleared so the empty hint is written into the
            // row being edited.
            rules_->StartEditingRow();
            dm_.IBDataSetAllgemein->FieldByName(QStringLiteral("PASSPHRASE")).SetValue(QString());
        });
        DBMemoPassphrase->clear();
        // The focus goes to the edit only when it can take it.
        if (EditKennwort1->isEnabled()) EditKennwort1->setFocus(Qt::OtherFocusReason);
        return;
    }
    TDialogs::Current().MessageBox(QStringLiteral("falsches Masterkennwort, nur Anzeige möglich!"), QStringLiteral("Fehler"),
                                   TMsgIcon::None, mbOK);
    // A wrong old password keeps the window for viewing only, with the fields shown closed.
    SetWindowState(TWindowState::Locked);
}

bool TfrmMasterKW::eventFilter(QObject *watched, QEvent *event) {
    if (watched == EditKennwort1 && event->type() == QEvent::KeyPress) {
        const QString text = static_cast<QKeyEvent *>(event)->text();
        // Only a printable character or Backspace counts; Ctrl+S, for example, yields a control
        // character below space and does not start editing.
        if (!text.isEmpty() && (text.at(0) >= QLatin1Char(' ') || text.at(0) == QLatin1Char('\b')))
            EditKennwort1KeyPress();
    }
    // Passed on unchanged, so the edit still receives the key.
    return QDialog::eventFilter(watched, event);
}

void TfrmMasterKW::EditKennwort1KeyPress() {
    links::Guard([this] { rules_->StartEditingRow(); });
}

// --- saving ---------------------------------------------------------------------------

void TfrmMasterKW::BtnSaveMasterKWClick() {
    // Optional so the wait cursor can be ended before the abandon dialogs and before closing.
    std::optional<TWaitCursor> wait(std::in_place);
    QString first = EditKennwort1->text(), second = EditKennwort2->text();
    // Both copies are wiped whichever return below is taken.
    secure::TWipeOnExit wipeFirst(first), wipeSecond(second);
    const TMasterSaveResult result = rules_->SaveNew(LbSHA11, first, second);
    TDialogs &dialogs = TDialogs::Current();
    // Each refusal gets its own beep and message, and the edits are cleared so both entries have
    // to be typed again.
    for (const QString &refusal : result.Refusals) {
        dialogs.Beep();
        dialogs.MessageBox(refusal, QStringLiteral("Fehler"), TMsgIcon::None, mbOK);
        ClearPasswordEdits();
        if (EditKennwort1->isEnabled()) EditKennwort1->setFocus(Qt::OtherFocusReason);
    }
    // A failure message wins over any other outcome: the change is abandoned and the program ends.
    if (!result.FailureMessage.isEmpty()) {
        wait.reset();
        AbandonChange(result.ErrorText, result.FailureMessage);
        return;
    }
    // Refusals alone leave the window open for a new try.
    if (!result.Saved) return;
    StatusBarMasterKW->SetPanelText(1, QStringLiteral("Masterkennwortdaten wurden gesichert."));
    // FilterDetailsByProjekt is an optional callback run after a successful save.
    if (FilterDetailsByProjekt) links::Guard(FilterDetailsByProjekt);
    // Without a current project nothing re-queried the access records.
    if (!dm_.IBDataSetZugangsdaten->Active()) links::Guard([this] { dm_.IBDataSetZugangsdaten->Open(); });
    wait.reset();
    close();
}

// Order matters: the message first, then a close that skips the unsaved question, then the error
// report and the end of the program.
void TfrmMasterKW::AbandonChange(const QString &error, const QString &message) {
    TDialogs::Current().MessageBox(message, QStringLiteral("Programmabbruch"), TMsgIcon::None, mbOK);
    // Makes FormCloseQuery let the window go without asking about unsaved data.
    closeWithoutQuestion_ = true;
    close();
    shell_.ShowError(std::runtime_error(error.toStdString()));
    shell_.EndProgram();
}

// --- closing ----------------------------------------------------------------------------

bool TfrmMasterKW::FormCloseQuery() {
    // The question comes only when the save button is enabled, which stands for edits not yet
    // saved, and not when a change is being abandoned.
    if (!closeWithoutQuestion_ && BtnSaveMasterKW->isEnabled()) {
        if (!TDialogs::Current().Confirm(
                QStringLiteral("Daten wurden noch nicht gespeichert. Fenster ohne zu speichern schließen?")))
            return false;
        // Nothing typed here is saved later by someone else's post.
        links::Guard([this] { dm_.IBDataSetAllgemein->Cancel(); });
    }
    // Cleared on every close that is allowed, so no re-encryption stays marked active after the
    // window goes.
    state_.NeuverschluesselungAktiv = false;
    return true;
}

// Escape goes through close so the close query runs rather than QDialog's direct reject.
void TfrmMasterKW::reject() { close(); }

void TfrmMasterKW::closeEvent(QCloseEvent *event) {
    // A refused close keeps the window open with its edits.
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    ClearPasswordEdits();
    event->accept();
    // The dialog always ends as Rejected, after a save too.
    QDialog::done(QDialog::Rejected);
}

// --- the general-settings row -----------------------------------------------------------

void TfrmMasterKW::DataSourceAllgemeinStateChange() {
    const TDataSetState s = dm_.IBDataSetAllgemein->State();
    // An inactive row leaves the button and panel as they are.
    if (s == TDataSetState::dsInactive) return;
    // Browse disables saving; any editing state enables it.
    BtnSaveMasterKW->setEnabled(s != TDataSetState::dsBrowse);
    StatusBarMasterKW->SetPanelText(0, StateName(s));
}
