#pragma once
// The hardened vault: a stolen file reveals no secret without the master
// password, and every guess of it costs one memory-hard key derivation.
//
// The master password derives (Argon2id, salt and cost stored in the vault)
// the key that seals the vault's X25519 secret key; opening that seal is the
// only test of a guess. Every password and picture is sealed to the vault's
// public key: an ephemeral key agreement gives a fresh key for
// XChaCha20-Poly1305 with a random nonce, and the associated data binds the
// sealed bytes to their column, their record ID and the vault. Saving a
// record therefore needs no master password; reading one does.

#include <QByteArray>
#include <QString>
#include <memory>
#include <stdexcept>

namespace vault::hardened {

// The format of the settings row's FORMATVERSION; a legacy vault has none.
inline constexpr int kFormat = 2;
// MASTERKENNWORT of a hardened vault: a mark, never a digest of anything.
inline constexpr const char *kMasterMark = "ARGON2ID";
// Passwords a hardened vault takes (a legacy one: 40).
inline constexpr int kMaxPasswordLength = 128;

// A file that cannot be read as a hardened vault: damaged, hostile or of a
// newer format. Nothing is allocated for what it claims before this is thrown.
class EVaultFormat : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
// A sealed value that fails its check: damaged, or copied from elsewhere.
class EDamaged : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The cost of one key derivation.
struct TKdfCost {
    quint64 Ops = 0;
    quint64 MemBytes = 0;
};

// What the settings row keeps of a hardened vault (TRESORSCHLUESSEL).
struct THeader {
    int Version = kFormat;
    QByteArray VaultId;    // 16 random bytes
    QByteArray Salt;       // 16 random bytes
    TKdfCost Cost;
    QByteArray PublicKey;  // 32 bytes
    QByteArray SealedKey;  // nonce, the secret key enciphered, tag

    QString ToText() const;  // Base64
    // Checks lengths and cost bounds first; throws EVaultFormat.
    static THeader FromText(const QString &text);
};

// The vault's secret key in locked, guarded memory, wiped when it goes.
class TUnlockedKey {
public:
    TUnlockedKey();
    ~TUnlockedKey();
    TUnlockedKey(const TUnlockedKey &) = delete;
    TUnlockedKey &operator=(const TUnlockedKey &) = delete;
    unsigned char *Data() const { return key_; }

private:
    unsigned char *key_;
};

// What a new vault costs per guess on this machine: about half a second,
// never below libsodium's interactive limits (64 MiB). Passes grow first; a
// machine fast enough to need more than ten gets more memory instead, up to
// 256 MiB, so that a vault still opens on a smaller machine. Measured once
// when a vault is created or hardened.
TKdfCost CalibratedCost();
// Tests make vaults with a small cost; the program's own paths never call this.
void UseCostForTests(const TKdfCost &cost);
// The cost the next new vault gets: the test cost if one was set, else calibrated.
TKdfCost CostForNewVault();

// A new vault key sealed under the master password (Windows-1252 text).
THeader Create(const QString &masterPassword, const TKdfCost &cost);
// One key derivation: the secret key, or nothing for a wrong password.
std::unique_ptr<TUnlockedKey> Unlock(const THeader &header, const QString &masterPassword);

// What a sealed value belongs to; part of its associated data.
enum class TColumn { Password, Picture };

QByteArray Seal(const THeader &header, TColumn column, qint64 recordId, const QByteArray &clear);

// Seals the values of one run (a hardening, a master password change, an
// import) with one key agreement: a fresh nonce per value keeps them apart,
// and a run over thousands of records no longer pays three curve
// operations each.
class TSealer {
public:
    explicit TSealer(const THeader &header);
    ~TSealer();
    TSealer(const TSealer &) = delete;
    TSealer &operator=(const TSealer &) = delete;
    QByteArray Seal(TColumn column, qint64 recordId, const QByteArray &clear) const;
    QString SealPassword(qint64 recordId, const QString &clear) const;

private:
    const THeader &header_;
    QByteArray ephemeralPublic_;
    unsigned char *key_;  // locked, guarded
};

// The item key of the last key agreement opened: the values sealed in one
// run share it, so reading them all costs one curve operation.
class TOpenCache {
public:
    TOpenCache();
    ~TOpenCache();
    TOpenCache(const TOpenCache &) = delete;
    TOpenCache &operator=(const TOpenCache &) = delete;

private:
    friend QByteArray Open(const THeader &, const TUnlockedKey &, TColumn, qint64, const QByteArray &, TOpenCache *);
    QByteArray ephemeralPublic_;
    unsigned char *key_;  // locked, guarded
};

// Throws EDamaged when the value fails its check; a damaged value never
// enters the cache.
QByteArray Open(const THeader &header, const TUnlockedKey &key, TColumn column, qint64 recordId,
                const QByteArray &sealed, TOpenCache *cache = nullptr);
// True when the bytes carry the sealed value's mark (a picture column holds
// either a sealed picture or, in a legacy vault, a plain JPEG).
bool LooksSealed(const QByteArray &bytes);

// The stored form of a password in KENNWORT: Base64 of the sealed bytes.
QString SealPassword(const THeader &header, qint64 recordId, const QString &clear);
QString OpenPassword(const THeader &header, const TUnlockedKey &key, qint64 recordId, const QString &stored,
                     TOpenCache *cache = nullptr);

}  // namespace vault::hardened
