#pragma once
// The vault's secrets whichever format the file has: a legacy vault keeps
// its digest and chained cipher byte for byte, a hardened one its sealed
// key (HardenedVault.h). Every caller that stores, reads or re-enciphers a
// password or a picture goes through here, so a hardened vault never
// receives a legacy form.

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>

#include "vault/core/HardenedVault.h"

class TDataModule1;
class TLbBlowfish;
class TLbSHA1;

namespace vault {

class TPasswordKey;

// MASTERKENNWORT holds the hardened mark.
bool IsHardened(TDataModule1 &dm);
// The file has the hardened vault's columns (every file built from the
// installed schema; a legacy file once it was hardened).
bool HasHardenedColumns(TDataModule1 &dm);
// The sealed key of a hardened vault; throws hardened::EVaultFormat.
hardened::THeader StoredHeader(TDataModule1 &dm);
// The longest password the vault takes.
int PasswordMaxLength(TDataModule1 &dm);

// A master password that was checked: what reads the vault's secrets.
class TMasterKey {
public:
    // One check of `entry`: nothing for a wrong password. In a hardened
    // vault this is one key derivation.
    static std::unique_ptr<TMasterKey> Verify(TDataModule1 &dm, TLbSHA1 &sha, const QString &entry);
    // A legacy vault's key from its digest text.
    static std::unique_ptr<TMasterKey> Legacy(const QString &digest);
    ~TMasterKey();

    bool Hardened() const { return header_.has_value(); }
    QString LegacyDigest() const { return digest_; }
    // Throws hardened::EDamaged (or the legacy cipher's errors) for a value
    // that fails its check.
    QString OpenPassword(qint64 recordId, const QString &stored) const;
    // The picture column as a JPEG: a legacy vault stores it plain.
    QByteArray OpenPicture(qint64 recordId, const QByteArray &column) const;

private:
    TMasterKey() = default;
    QString digest_;
    std::unique_ptr<TPasswordKey> legacy_;
    std::optional<hardened::THeader> header_;
    std::unique_ptr<hardened::TUnlockedKey> key_;
    // Records sealed in one run share their item key: reading them in turn
    // (a change, an export) agrees on it once.
    std::unique_ptr<hardened::TOpenCache> cache_;
};

// The stored forms of a value saved now, in the vault's format.
QString SealPassword(TDataModule1 &dm, TLbBlowfish &cipher, qint64 recordId, const QString &clear);
QByteArray SealPicture(TDataModule1 &dm, qint64 recordId, const QByteArray &jpeg);

}  // namespace vault

class TShell;

namespace vault {

// Moves a legacy vault to the hardened format under its master password
// `entry` (checked first). The file gains the hardened columns if it lacks
// them (committed on their own: the vault stays legacy meanwhile), then
// every password and picture is sealed and the key written in one
// transaction: a kill leaves the legacy vault or the hardened one, never a
// mix. Throws with a German message on a wrong password, an already
// hardened vault or a record that cannot be deciphered (named; nothing then
// changes). Returns the number of passwords and pictures sealed. The
// datasets are reopened afterwards.
struct THardenResult {
    int Passwords = 0;
    int Pictures = 0;
};
THardenResult HardenVault(TDataModule1 &dm, TShell &shell, TLbSHA1 &sha, const QString &entry);

}  // namespace vault
