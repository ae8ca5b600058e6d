#include "vault/core/AccessDataRules.h"

#include "platform/core/Cp1252.h"
#include "platform/core/Dialogs.h"
#include "platform/core/GermanFormat.h"
#include "store/core/Enabling.h"
#include "store/core/Workflow.h"
#include "store/core/DataModule.h"
#include "store/core/Shell.h"
#include "vault/core/LbSHA1.h"
#include "vault/core/MasterPassword.h"
#include "vault/core/PasswordCipher.h"
#include "vault/core/Secrets.h"
#include "vault/core/VaultKeys.h"

std::optional<TAccessDataLook> AccessDataLook(bool projekteVorhanden, TDataSetState state) {
    const TEnabling &row = enabling::kAccessData.Row(state, projekteVorhanden);
    if (!row.Touch) return std::nullopt;
    TAccessDataLook look;
    look.FieldsOpen = row.FieldsOpen;
    look.Insert = row.Insert;
    look.Delete = row.Delete;
    look.Edit = row.Edit;
    look.EnableSave = row.Save == TSaveRule::Enable;
    look.DecryptShown = row.Decrypt;
    look.Import = row.Import;
    return look;
}

TAccessDataRules::TAccessDataRules(TDataModule1 &dm, TShell &shell, TVaultState &state)
    : dm_(dm), shell_(shell), state_(state) {
    TIBDataSet *ds = dm_.IBDataSetZugangsdaten;
    ds->BeforePost = [this] { BeforePost(); };
    ds->AfterPost = [this] { AfterPost(); };
    ds->PostFailed = [this] { PostFailed(); };
    // However editing starts (a command, typing into a field), the password
    // box shows the record's stored form then, or nothing for a new record.
    QObject::connect(ds, &TIBDataSet::StateChanged, &watch_, [this, ds] {
        const bool editing = IsEditing(ds->State());
        if (editing && !wasEditing_) {
            state_.KennwortBeiEditStart = ds->State() == TDataSetState::dsInsert ? QString() : StoredForm();
            state_.KennwortVerschluesseln = false;
        }
        if (!editing) restore_.reset();
        wasEditing_ = editing;
    });
}

TAccessDataRules::~TAccessDataRules() {
    TIBDataSet *ds = dm_.IBDataSetZugangsdaten;
    ds->BeforePost = nullptr;
    ds->AfterPost = nullptr;
    ds->PostFailed = nullptr;
}

QString TAccessDataRules::StoredForm() const {
    TIBDataSet *ds = dm_.IBDataSetZugangsdaten;
    const int f = ds->FieldIndex(QStringLiteral("KENNWORT"));
    return f >= 0 && ds->Active() && !ds->IsEmpty() ? ds->CurrentValue(f).toString() : QString();
}

void TAccessDataRules::Add() { dm_.IBDataSetZugangsdaten->Insert(); }

void TAccessDataRules::Edit(const QString &passwordBoxText) {
    TIBDataSet *ds = dm_.IBDataSetZugangsdaten;
    // A record already being edited keeps what was typed and the flags.
    if (IsEditing(ds->State())) return;
    ds->Edit();
    state_.KennwortBeiEditStart = passwordBoxText;
    state_.KennwortVerschluesseln = false;
}

void TAccessDataRules::Cancel() { dm_.IBDataSetZugangsdaten->Cancel(); }

void TAccessDataRules::Delete() {
    const QString done = QStringLiteral("Zugangsdaten zu UserID ");
    const QString gone = QStringLiteral(" wurden gelöscht");
    DeleteCurrentRecord(*dm_.IBDataSetZugangsdaten, dm_.IBTransaction, QStringLiteral("USERID"),
                        {QStringLiteral("Keine Zugangsdaten zum Löschen vorhanden"),
                         QStringLiteral("Sollen die Zugangsdaten zu UserID "), done, gone, done, gone},
                        shell_);
}

void TAccessDataRules::PasswordBoxLeft(const QString &text) {
    if (!IsEditing(dm_.IBDataSetZugangsdaten->State())) return;
    state_.KennwortVerschluesseln = text != state_.KennwortBeiEditStart;
}

void TAccessDataRules::BeforePost() {
    TIBDataSet *ds = dm_.IBDataSetZugangsdaten;
    // A re-encipherment writes the stored form it made and nothing else.
    if (state_.NeuverschluesselungAktiv) return;
    // Whatever posts the record (a save, an add, a move to another row or
    // project) takes the password box as leaving it does: a password typed
    // and never left is enciphered, not dropped.
    if (PasswordText) {
        QString typed = PasswordText();
        secure::TWipeOnExit wipe(typed);
        PasswordBoxLeft(typed);
    }
    ds->FieldByName(QStringLiteral("PROJEKTID")).SetValue(dm_.IBDataSetProjekt->FieldByName(QStringLiteral("ID")).Value());
    if (UserIdText) ds->FieldByName(QStringLiteral("USERID")).SetValue(UserIdText());
    if (state_.KennwortVerschluesseln && PasswordText) {
        QString typed = PasswordText();
        secure::TWipeOnExit wipe(typed);
        TField kennwort = ds->FieldByName(QStringLiteral("KENNWORT"));
        const QString stored =
            vault::SealPassword(dm_, state_.LbBlowfish, ds->FieldByName(QStringLiteral("ID")).AsLargeInt(), typed);
        restore_ = kennwort.Value();
        kennwort.SetValue(stored);
    }
    if (RemarkText) ds->FieldByName(QStringLiteral("BESCHREIBUNG")).SetValue(RemarkText());
    // A hardened vault seals a new picture as it seals a password.
    TField picture = ds->FieldByName(QStringLiteral("SCREENSHOT"));
    const QByteArray jpeg = picture.AsBytes();
    const QByteArray sealed = vault::SealPicture(dm_, ds->FieldByName(QStringLiteral("ID")).AsLargeInt(), jpeg);
    if (sealed != jpeg) {
        restorePicture_ = jpeg;
        picture.SetValue(sealed);
    }
}

void TAccessDataRules::PostFailed() {
    // A refused write leaves the picture as imported, to be sealed once.
    if (restorePicture_) {
        dm_.IBDataSetZugangsdaten->FieldByName(QStringLiteral("SCREENSHOT")).SetValue(*restorePicture_);
        restorePicture_.reset();
    }
    // The write was refused: the field holds its old stored form again and
    // the typed password stays in the box, so the next save enciphers it once.
    if (!restore_) return;
    const QVariant old = *restore_;
    restore_.reset();
    dm_.IBDataSetZugangsdaten->FieldByName(QStringLiteral("KENNWORT")).SetValue(old);
}

void TAccessDataRules::AfterPost() {
    restore_.reset();
    restorePicture_.reset();
    state_.KennwortVerschluesseln = false;
    // A master password change commits once, after its last record.
    if (!state_.NeuverschluesselungAktiv) dm_.IBTransaction.CommitRetaining();
}

bool TAccessDataRules::Decipher(TLbSHA1 &sha, const QString &entry, QString &clear) {
    const std::unique_ptr<vault::TMasterKey> key = vault::TMasterKey::Verify(dm_, sha, entry);
    if (!key) return false;
    try {
        clear = key->OpenPassword(dm_.IBDataSetZugangsdaten->FieldByName(QStringLiteral("ID")).AsLargeInt(), StoredForm());
    } catch (const vault::hardened::EDamaged &) {
        throw EDatabaseError(kDamagedPassword);
    }
    return true;
}
