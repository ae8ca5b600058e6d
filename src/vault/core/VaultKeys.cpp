/*
 * Decides on each call whether the vault is legacy or hardened and sends every check, read and
 * write of a secret down the matching path. IsHardened compares the stored master digest with the
 * hardened mark, and callers such as PasswordMaxLength, SealPassword and SealPicture ask it afresh
 * each time rather than caching the answer. TMasterKey::Verify returns a key of one kind: a legacy
 * key holding the typed digest, or a hardened key holding the stored header, the unlocked key and
 * a read cache. OpenPassword and OpenPicture then choose their path by whether header_ is set.
 * HardenVault checks the password with a legacy key, adds missing columns in their own commit,
 * re-seals every record and writes the new key in one transaction, and rolls everything back on
 * any failure.
 */
#include "vault/core/VaultKeys.h"

#include "store/core/DataModule.h"
#include "vault/core/LbBlowfish.h"
#include "vault/core/MasterPassword.h"
#include "vault/core/PasswordCipher.h"

namespace vault {

// HardenVault writes the mark in place of the digest, so this one comparison is enough to tell the
// two formats apart.
bool IsHardened(TDataModule1 &dm) { return StoredMasterDigest(dm) == QLatin1String(hardened::kMasterMark); }

// Counts the system-table rows that name the two hardened columns of TBLALLGEMEIN; the result is 2
// only when both exist.
bool HasHardenedColumns(TDataModule1 &dm) {
    return dm.QueryValue(QStringLiteral("select count(*) from RDB$RELATION_FIELDS where RDB$RELATION_NAME = "
                                        "'TBLALLGEMEIN' and RDB$FIELD_NAME in ('FORMATVERSION', 'TRESORSCHLUESSEL')"))
               .toInt() == 2;
}

hardened::THeader StoredHeader(TDataModule1 &dm) {
    return hardened::THeader::FromText(dm.QueryValue(QStringLiteral("select TRESORSCHLUESSEL from TBLALLGEMEIN")).toString());
}

// The legacy limit of 40 matches the length the tab's password box allows while typing.
int PasswordMaxLength(TDataModule1 &dm) { return IsHardened(dm) ? hardened::kMaxPasswordLength : 40; }

std::unique_ptr<TMasterKey> TMasterKey::Verify(TDataModule1 &dm, TLbSHA1 &sha, const QString &entry) {
    // An overlong entry is refused before any digest or key derivation runs.
    if (entry.size() > kMasterPasswordMaxLength) return nullptr;
    if (!IsHardened(dm)) {
        const QString digest = DigestOfTyped(sha, entry);
        // An empty digest is refused, so a vault without a stored digest never matches.
        if (digest.isEmpty() || digest != StoredMasterDigest(dm)) return nullptr;
        return Legacy(digest);
    }
    hardened::THeader header = StoredHeader(dm);
    std::unique_ptr<hardened::TUnlockedKey> key;
    try {
        // In a hardened vault a wrong password gives a null key rather than an exception.
        key = hardened::Unlock(header, entry);
    } catch (const hardened::EDamaged &) {
        return nullptr;  // a character no stored password can hold
    }
    if (!key) return nullptr;
    // The constructor is private, so make_unique cannot reach it.
    std::unique_ptr<TMasterKey> m(new TMasterKey);
    m->header_ = std::move(header);
    m->key_ = std::move(key);
    // Each key gets a fresh cache, so item keys are shared only between reads through this key.
    m->cache_ = std::make_unique<hardened::TOpenCache>();
    return m;
}

std::unique_ptr<TMasterKey> TMasterKey::Legacy(const QString &digest) {
    // A legacy key leaves header_ empty, so Hardened() is false and OpenPassword takes the legacy_
    // cipher.
    std::unique_ptr<TMasterKey> m(new TMasterKey);
    m->digest_ = digest;
    m->legacy_ = std::make_unique<TPasswordKey>(digest);
    return m;
}

TMasterKey::~TMasterKey() = default;

QString TMasterKey::OpenPassword(qint64 recordId, const QString &stored) const {
    if (!header_) return legacy_->Decipher(stored);
    return hardened::OpenPassword(*header_, *key_, recordId, stored, cache_.get());
}

QByteArray TMasterKey::OpenPicture(qint64 recordId, const QByteArray &column) const {
    // An empty column, or any column of a legacy vault, is returned unchanged.
    if (!header_ || column.isEmpty()) return column;
    return hardened::Open(*header_, *key_, hardened::TColumn::Picture, recordId, column, cache_.get());
}

QString SealPassword(TDataModule1 &dm, TLbBlowfish &cipher, qint64 recordId, const QString &clear) {
    // The legacy form is enciphered under the stored digest; in a hardened vault `cipher` goes
    // unused and the header is read again for each value.
    if (!IsHardened(dm)) return EncipherPassword(cipher, StoredMasterDigest(dm), clear);
    return hardened::SealPassword(StoredHeader(dm), recordId, clear);
}

QByteArray SealPicture(TDataModule1 &dm, qint64 recordId, const QByteArray &jpeg) {
    // Bytes that already look sealed pass through, so saving a record again never seals its
    // picture twice.
    if (jpeg.isEmpty() || !IsHardened(dm) || hardened::LooksSealed(jpeg)) return jpeg;
    return hardened::Seal(StoredHeader(dm), hardened::TColumn::Picture, recordId, jpeg);
}

}  // namespace vault

#include "store/core/Shell.h"
#include "store/core/SqlStatement.h"
#include "vault/core/Secrets.h"

namespace vault {

THardenResult HardenVault(TDataModule1 &dm, TShell &shell, TLbSHA1 &sha, const QString &entry) {
    if (StoredMasterDigest(dm).isEmpty()) throw EDatabaseError(QStringLiteral("Es ist noch kein Masterkennwort angelegt"));
    if (IsHardened(dm)) throw EDatabaseError(QStringLiteral("Der Tresor ist bereits gehärtet"));
    // The vault is not hardened yet, so Verify returns a legacy key whose OpenPassword deciphers
    // the old stored forms.
    const std::unique_ptr<TMasterKey> legacy = TMasterKey::Verify(dm, sha, entry);
    if (!legacy) throw EDatabaseError(QStringLiteral("falsches Masterkennwort!"));

    shell.LogLine(QStringLiteral("---- Anfang: Härtung des Tresors ----"));
    if (!HasHardenedColumns(dm)) {
        // The statements of the open datasets name the old columns; they go first.
        for (TIBDataSet *ds : dm.DataSets()) ds->Close();
        // KENNWORT is widened to 300 characters so that it can hold the longer sealed forms.
        for (const char *ddl : {"ALTER TABLE TBLALLGEMEIN ADD FORMATVERSION INTEGER, ADD TRESORSCHLUESSEL VARCHAR(300)",
                                "ALTER TABLE TBLZUGANGSDATEN ALTER COLUMN KENNWORT TYPE VARCHAR(300)"}) {
            TSqlStatement alter(dm.IBTransaction, QString::fromLatin1(ddl));
            alter.Execute();
        }
        // The new columns are committed here. A later rollback keeps them, but the vault stays
        // legacy because the mark is not yet written.
        dm.IBTransaction.CommitRetaining();
        shell.LogLine(QStringLiteral("Spalten für den gehärteten Tresor wurden angelegt"));
    }

    THardenResult result;
    try {
        const hardened::THeader header = hardened::Create(entry, hardened::CostForNewVault());
        const hardened::TSealer sealer(header);
        QVector<TRowValues> rows;
        {
            TSqlStatement all(dm.IBTransaction, QStringLiteral("select ID, KENNWORT, SCREENSHOT, USERID from TBLZUGANGSDATEN"));
            rows = all.Fetch();
        }
        TSqlStatement update(dm.IBTransaction,
                             QStringLiteral("update TBLZUGANGSDATEN set KENNWORT = :KENNWORT, SCREENSHOT = :SCREENSHOT "
                                            "where ID = :ID"));
        for (const TRowValues &row : rows) {
            const qint64 id = row.value(0).toLongLong();
            const QString stored = row.value(1).toString();
            const QByteArray picture = row.value(2).toByteArray();
            // A row with neither a password nor a picture is not updated and not counted.
            if (stored.isEmpty() && picture.isEmpty()) continue;
            // Both values default to the stored ones, so the update writes an empty column back
            // exactly as it was.
            QVariant sealedPassword = row.value(1), sealedPicture = row.value(2);
            try {
                if (!stored.isEmpty()) {
                    QString clear = legacy->OpenPassword(id, stored);
                    secure::TWipeOnExit wipe(clear);
                    sealedPassword = sealer.SealPassword(id, clear);
                    ++result.Passwords;
                }
            } catch (const std::exception &) {
                // Any failure in deciphering or sealing becomes an error that names the record;
                // the outer catch then rolls back every row already updated.
                throw EDatabaseError(QStringLiteral("Das Kennwort des Zugangsdatensatzes ID %1 (UserID %2) lässt sich "
                                                    "nicht entschlüsseln; der Tresor bleibt unverändert")
                                         .arg(id)
                                         .arg(row.value(3).toString()));
            }
            if (!picture.isEmpty()) {
                sealedPicture = sealer.Seal(hardened::TColumn::Picture, id, picture);
                ++result.Pictures;
            }
            update.Execute({sealedPassword, sealedPicture, id});
        }
        TSqlStatement key(dm.IBTransaction, QStringLiteral("update TBLALLGEMEIN set FORMATVERSION = :F, TRESORSCHLUESSEL = "
                                                           ":K, MASTERKENNWORT = :M"));
        // Writing the mark over MASTERKENNWORT is what makes IsHardened true from now on.
        key.Execute({hardened::kFormat, header.ToText(), QString::fromLatin1(hardened::kMasterMark)});
        dm.IBTransaction.CommitRetaining();
    } catch (...) {
        try {
            // A failing rollback is swallowed so that the original exception is the one rethrown.
            dm.IBTransaction.RollbackRetaining();
        } catch (const std::exception &) {
        }
        shell.LogLine(QStringLiteral("Rollback der Härtung: der Tresor bleibt unverändert"));
        // The datasets closed for the schema change are reopened on the failure path too.
        dm.OpenDatabase();
        throw;
    }
    shell.LogLine(QStringLiteral("Tresor wurde gehärtet: %1 Kennwörter und %2 Bilder neu verschlüsselt")
                      .arg(result.Passwords)
                      .arg(result.Pictures));
    dm.OpenDatabase();
    return result;
}

}  // namespace vault
