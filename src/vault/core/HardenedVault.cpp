/*
 * Keeps a vault's passwords and screenshots sealed under a key pair whose secret half is itself
 * sealed by a key derived from the master password. Create draws the key pair, derives the master
 * key with Argon2id and puts the sealed secret, salt, cost and public key in a header that ToText
 * and FromText carry as Base64. Sealing needs only that header: a TSealer agrees one ephemeral key
 * with the vault's public key and seals every value with the resulting item key. Opening needs the
 * key from Unlock, and an optional TOpenCache spares the agreement when values share an ephemeral
 * key. Short-lived keys sit in a per-thread locked arena whose slots must be freed in reverse
 * order.
 */
#include "vault/core/HardenedVault.h"

#include <QElapsedTimer>
#include <QtEndian>
#include <cstring>
#include <new>
#include <optional>
#include <sodium.h>

#include "platform/core/Cp1252.h"
#include "vault/core/Secrets.h"

namespace vault::hardened {
namespace {

constexpr int kIdBytes = 16;
constexpr int kSaltBytes = crypto_pwhash_SALTBYTES;                          // 16
constexpr int kKeyBytes = crypto_aead_xchacha20poly1305_ietf_KEYBYTES;      // 32
constexpr int kNonceBytes = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;   // 24
constexpr int kTagBytes = crypto_aead_xchacha20poly1305_ietf_ABYTES;        // 16
constexpr int kPointBytes = crypto_scalarmult_BYTES;                        // 32
constexpr int kSealedKeyBytes = kNonceBytes + kKeyBytes + kTagBytes;
// 1 + 16 + 16 + 8 + 8 + 32 + 72 = 153 bytes: version, vault ID, salt, passes and memory as
// little-endian 64-bit numbers, public key, then nonce, sealed secret and tag.
constexpr int kHeaderBytes = 1 + kIdBytes + kSaltBytes + 8 + 8 + kPointBytes + kSealedKeyBytes;
// Upper bounds FromText enforces, so a stored header cannot ask for more than 10 passes or 1 GiB.
constexpr quint64 kMaxOps = 10;
constexpr quint64 kMaxMem = quint64(1) << 30;
constexpr double kTargetMs = 500;
// Calibration raises memory only up to 256 MiB, well inside the 1 GiB a header may carry.
constexpr quint64 kMaxCalibratedMib = 256;
constexpr char kSealMark[] = "TRS2";
// Every sealed value starts with these four bytes; LooksSealed checks them before anything is
// parsed.
constexpr int kMarkBytes = 4;

void Init() {
    // The static is set once, on the first call; if libsodium failed to start, this and every
    // later call throws.
    static const bool ready = sodium_init() >= 0;
    if (!ready) throw std::runtime_error("Die Kryptobibliothek libsodium lässt sich nicht starten");
}

// Bytes in locked, guarded memory, wiped and freed when it goes.
class TSecret {
public:
    // sodium_malloc gives locked memory between guard pages, and sodium_free wipes it before
    // releasing it.
    explicit TSecret(size_t size) : size_(size), data_(static_cast<unsigned char *>(sodium_malloc(size))) {
        if (!data_) throw std::bad_alloc();
    }
    ~TSecret() { sodium_free(data_); }
    TSecret(const TSecret &) = delete;
    TSecret &operator=(const TSecret &) = delete;
    unsigned char *Data() const { return data_; }
    size_t Size() const { return size_; }

private:
    size_t size_;
    unsigned char *data_;
};

const unsigned char *U(const QByteArray &b) { return reinterpret_cast<const unsigned char *>(b.constData()); }
unsigned char *U(QByteArray &b) { return reinterpret_cast<unsigned char *>(b.data()); }

QByteArray Random(int n) {
    QByteArray b(n, Qt::Uninitialized);
    randombytes_buf(b.data(), size_t(n));
    return b;
}

// Associated data for the sealed secret key: a sealed key copied into another vault's header fails
// its tag check there.
QByteArray KeyContext(const QByteArray &vaultId) { return QByteArrayLiteral("Tresoro Tresorschluessel ") + vaultId; }

QByteArray ItemContext(const THeader &h, TColumn column, qint64 recordId) {
    QByteArray ad = column == TColumn::Password ? QByteArrayLiteral("Tresoro TBLZUGANGSDATEN.KENNWORT ")
                                                : QByteArrayLiteral("Tresoro TBLZUGANGSDATEN.SCREENSHOT ");
    // The record ID goes in as 8 little-endian bytes, so a value moved to another record, column
    // or vault fails its tag check in Open.
    char id[8];
    qToLittleEndian<qint64>(recordId, id);
    ad.append(id, 8);
    return ad + h.VaultId;
}

// The master key of a guess: one Argon2id derivation.
void Derive(const THeader &h, const QString &masterPassword, TSecret &out) {
    // Fails when a character has no CP1252 byte; the password is refused rather than altered.
    std::optional<QByteArray> bytes = cp1252::TryEncode(masterPassword);
    if (!bytes) throw EDamaged("Das Masterkennwort enthält Zeichen, die Tresoro nicht speichern kann");
    // Wipes the encoded password on every exit, including when crypto_pwhash throws below.
    secure::TWipeOnExit wipe(*bytes);
    if (crypto_pwhash(out.Data(), out.Size(), bytes->constData(), quint64(bytes->size()), U(h.Salt), h.Cost.Ops,
                      size_t(h.Cost.MemBytes), crypto_pwhash_ALG_ARGON2ID13) != 0)
        throw std::bad_alloc();  // the only failure left once the cost was checked: no memory
}

// The short-lived keys of one seal or open live in one locked, guarded block
// per thread: a guarded allocation of their own costs several system calls
// and a TLB flush, which a run over thousands of records would pay each time.
// Slots are taken and given back in scope order and wiped on the way back.
class TScratchKey {
public:
    TScratchKey() {
        // One arena per thread, allocated on first use and freed only when the thread ends.
        TArena &a = Arena();
        if (!a.Base) {
            a.Base = static_cast<unsigned char *>(sodium_malloc(kSlots * kKeyBytes));
            if (!a.Base) throw std::bad_alloc();
        }
        // TSealer's constructor and Open each hold two slots at once (their own and ItemKey's
        // shared one), so eight leave room for nesting but no more.
        if (a.Used == kSlots) throw std::logic_error("scratch keys exhausted");
        data_ = a.Base + a.Used++ * kKeyBytes;
    }
    ~TScratchKey() {
        sodium_memzero(data_, kKeyBytes);
        // Release only decrements, so it assumes the freed slot is the topmost; scratch keys must
        // die in reverse order of creation, as scoped locals do.
        --Arena().Used;
    }
    TScratchKey(const TScratchKey &) = delete;
    TScratchKey &operator=(const TScratchKey &) = delete;
    unsigned char *Data() const { return data_; }

private:
    static constexpr int kSlots = 8;
    struct TArena {
        unsigned char *Base = nullptr;
        int Used = 0;
        ~TArena() { sodium_free(Base); }
    };
    static TArena &Arena() {
        thread_local TArena arena;
        return arena;
    }
    unsigned char *data_;
};

// The item key of an ephemeral agreement with the vault's public key.
bool ItemKey(const unsigned char *secret, const unsigned char *point, const THeader &h, const unsigned char *ephemeralPublic,
             unsigned char *out) {
    TScratchKey shared;
    // A false return is turned by callers into a format or damage error instead of sealing with a
    // weak key.
    if (crypto_scalarmult(shared.Data(), secret, point) != 0) return false;  // a low-order point
    crypto_generichash_state state;
    // BLAKE2b over the shared point, the ephemeral public key and the vault's public key, in that
    // order; sealer and Open feed the same three values and so reach the same item key.
    crypto_generichash_init(&state, nullptr, 0, kKeyBytes);
    crypto_generichash_update(&state, shared.Data(), kPointBytes);
    crypto_generichash_update(&state, ephemeralPublic, kPointBytes);
    crypto_generichash_update(&state, U(h.PublicKey), kPointBytes);
    crypto_generichash_final(&state, out, kKeyBytes);
    // The hash state holds material derived from the shared point, so it is wiped like the keys.
    sodium_memzero(&state, sizeof state);
    return true;
}

unsigned char *SecureKeyBytes() {
    auto *key = static_cast<unsigned char *>(sodium_malloc(kKeyBytes));
    if (!key) throw std::bad_alloc();
    return key;
}

// Ops stays zero until UseCostForTests sets it; CostForNewVault reads zero as "calibrate".
TKdfCost &TestCost() {
    static TKdfCost cost;
    return cost;
}

}  // namespace

// --- header -----------------------------------------------------------------------

QString THeader::ToText() const {
    QByteArray b;
    b.reserve(kHeaderBytes);
    b.append(char(Version));
    b.append(VaultId);
    b.append(Salt);
    char n[8];
    qToLittleEndian<quint64>(Cost.Ops, n);
    b.append(n, 8);
    qToLittleEndian<quint64>(Cost.MemBytes, n);
    b.append(n, 8);
    b.append(PublicKey);
    b.append(SealedKey);
    return QString::fromLatin1(b.toBase64());
}

THeader THeader::FromText(const QString &text) {
    // A valid header is 204 Base64 characters; capping the text at 306 bounds the decode before
    // anything is allocated.
    if (text.size() > 2 * kHeaderBytes)
        throw EVaultFormat("Der Tresorschlüssel in der Datenbank ist beschädigt (falsche Länge)");
    const QByteArray b = QByteArray::fromBase64(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (b.isEmpty()) throw EVaultFormat("Der Tresorschlüssel in der Datenbank ist beschädigt");
    const int version = quint8(b.at(0));
    // Only a higher version gets the update message; any lower version falls through to the length
    // message below.
    if (version > kFormat)
        throw EVaultFormat("Die Datenbank hat ein neueres Tresorformat, als dieses Programm kennt; bitte Tresoro "
                           "aktualisieren");
    if (version != kFormat || b.size() != kHeaderBytes)
        throw EVaultFormat("Der Tresorschlüssel in der Datenbank ist beschädigt (falsche Länge)");
    THeader h;
    // take reads consecutive slices after the version byte, in the order ToText writes them.
    int at = 1;
    auto take = [&](int n) {
        const QByteArray part = b.mid(at, n);
        at += n;
        return part;
    };
    h.Version = version;
    h.VaultId = take(kIdBytes);
    h.Salt = take(kSaltBytes);
    h.Cost.Ops = qFromLittleEndian<quint64>(take(8).constData());
    h.Cost.MemBytes = qFromLittleEndian<quint64>(take(8).constData());
    h.PublicKey = take(kPointBytes);
    h.SealedKey = take(kSealedKeyBytes);
    // A hostile file must not make the program allocate or spin at will.
    if (h.Cost.Ops < crypto_pwhash_OPSLIMIT_MIN || h.Cost.Ops > kMaxOps || h.Cost.MemBytes < crypto_pwhash_MEMLIMIT_MIN ||
        h.Cost.MemBytes > kMaxMem)
        throw EVaultFormat("Der Tresorschlüssel in der Datenbank verlangt unzulässige Parameter; die Datei wird nicht "
                           "geöffnet");
    return h;
}

// --- keys ---------------------------------------------------------------------------

TUnlockedKey::TUnlockedKey() : key_(static_cast<unsigned char *>(sodium_malloc(kKeyBytes))) {
    if (!key_) throw std::bad_alloc();
}
TUnlockedKey::~TUnlockedKey() { sodium_free(key_); }

TKdfCost CalibratedCost() {
    Init();
    TKdfCost cost{crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE};
    THeader probe;
    probe.Salt = Random(kSaltBytes);
    probe.Cost = cost;
    TSecret out(kKeyBytes);
    QElapsedTimer t;
    t.start();
    Derive(probe, QStringLiteral("Kalibrierung"), out);
    // The time grows with passes times memory.
    const double perPass = double(qMax<qint64>(1, t.elapsed())) / double(cost.Ops);
    const double passes = kTargetMs / perPass;
    // When the target fits within 10 passes only the pass count changes and memory stays at the
    // interactive size.
    if (passes <= double(kMaxOps)) {
        cost.Ops = qBound<quint64>(crypto_pwhash_OPSLIMIT_INTERACTIVE, quint64(passes + 0.5), kMaxOps);
        return cost;
    }
    cost.Ops = kMaxOps;
    // Beyond 10 passes the rest goes into memory: 20 ms gives 50 passes, so 64 MiB × 50 / 10 = 320
    // MiB, bounded to 256.
    const quint64 mib = quint64(double(cost.MemBytes >> 20) * passes / double(kMaxOps) + 0.5);
    cost.MemBytes = qBound<quint64>(crypto_pwhash_MEMLIMIT_INTERACTIVE >> 20, mib, kMaxCalibratedMib) << 20;
    return cost;
}

void UseCostForTests(const TKdfCost &cost) { TestCost() = cost; }

TKdfCost CostForNewVault() { return TestCost().Ops ? TestCost() : CalibratedCost(); }

THeader Create(const QString &masterPassword, const TKdfCost &cost) {
    Init();
    THeader h;
    h.VaultId = Random(kIdBytes);
    h.Salt = Random(kSaltBytes);
    h.Cost = cost;
    TSecret secret(kKeyBytes);
    // The secret half of the vault's key pair; only its public point is stored in the clear.
    randombytes_buf(secret.Data(), secret.Size());
    h.PublicKey = QByteArray(kPointBytes, Qt::Uninitialized);
    crypto_scalarmult_base(U(h.PublicKey), secret.Data());
    TSecret master(kKeyBytes);
    Derive(h, masterPassword, master);
    const QByteArray nonce = Random(kNonceBytes);
    const QByteArray ad = KeyContext(h.VaultId);
    // 32 secret bytes plus a 16-byte tag; with the nonce in front this is the 72-byte sealed key.
    QByteArray sealed(kKeyBytes + kTagBytes, Qt::Uninitialized);
    unsigned long long length = 0;
    crypto_aead_xchacha20poly1305_ietf_encrypt(U(sealed), &length, secret.Data(), secret.Size(), U(ad),
                                               quint64(ad.size()), nullptr, U(nonce), master.Data());
    h.SealedKey = nonce + sealed;
    return h;
}

std::unique_ptr<TUnlockedKey> Unlock(const THeader &h, const QString &masterPassword) {
    Init();
    TSecret master(kKeyBytes);
    Derive(h, masterPassword, master);
    auto key = std::make_unique<TUnlockedKey>();
    const QByteArray ad = KeyContext(h.VaultId);
    const QByteArray nonce = h.SealedKey.left(kNonceBytes);
    const QByteArray sealed = h.SealedKey.mid(kNonceBytes);
    unsigned long long length = 0;
    // A wrong master password yields a different master key, so the tag check fails and Unlock
    // returns nullptr instead of throwing; a damaged sealed key looks the same.
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(key->Data(), &length, nullptr, U(sealed), quint64(sealed.size()),
                                                   U(ad), quint64(ad.size()), U(nonce), master.Data()) != 0)
        return nullptr;
    return key;
}

// --- sealed values ------------------------------------------------------------------

TSealer::TSealer(const THeader &h) : header_(h), ephemeralPublic_(kPointBytes, Qt::Uninitialized) {
    Init();
    // The ephemeral secret lives only in this constructor; just its public point and the item key
    // outlast it.
    TScratchKey ephemeral, key;
    randombytes_buf(ephemeral.Data(), kKeyBytes);
    crypto_scalarmult_base(U(ephemeralPublic_), ephemeral.Data());
    if (!ItemKey(ephemeral.Data(), U(h.PublicKey), h, U(ephemeralPublic_), key.Data()))
        throw EVaultFormat("Der öffentliche Schlüssel des Tresors ist unbrauchbar");
    // The item key is copied into an allocation of its own because both scratch slots are released
    // when the constructor returns.
    key_ = SecureKeyBytes();
    std::memcpy(key_, key.Data(), kKeyBytes);
}

TSealer::~TSealer() { sodium_free(key_); }

QByteArray TSealer::Seal(TColumn column, qint64 recordId, const QByteArray &clear) const {
    // A fresh random nonce per value lets one item key seal any number of values.
    unsigned char nonce[kNonceBytes];
    randombytes_buf(nonce, sizeof nonce);
    const QByteArray ad = ItemContext(header_, column, recordId);
    // Mark 4, ephemeral public key 32, nonce 24, ciphertext n, tag 16: a 10-byte password becomes
    // 86 bytes.
    QByteArray out(kMarkBytes + kPointBytes + kNonceBytes + clear.size() + kTagBytes, Qt::Uninitialized);
    std::memcpy(out.data(), kSealMark, kMarkBytes);
    std::memcpy(out.data() + kMarkBytes, ephemeralPublic_.constData(), kPointBytes);
    std::memcpy(out.data() + kMarkBytes + kPointBytes, nonce, kNonceBytes);
    unsigned long long length = 0;
    crypto_aead_xchacha20poly1305_ietf_encrypt(U(out) + kMarkBytes + kPointBytes + kNonceBytes, &length, U(clear),
                                               quint64(clear.size()), U(ad), quint64(ad.size()), nullptr, nonce, key_);
    return out;
}

QString TSealer::SealPassword(qint64 recordId, const QString &clear) const {
    QByteArray bytes = cp1252::Encode(clear);
    secure::TWipeOnExit wipe(bytes);
    return QString::fromLatin1(Seal(TColumn::Password, recordId, bytes).toBase64());
}

// A value saved on its own gets a key agreement of its own.
QByteArray Seal(const THeader &h, TColumn column, qint64 recordId, const QByteArray &clear) {
    // One TSealer per call, so each separately saved value carries a different ephemeral public
    // key.
    return TSealer(h).Seal(column, recordId, clear);
}

TOpenCache::TOpenCache() : key_(SecureKeyBytes()) {}
TOpenCache::~TOpenCache() { sodium_free(key_); }

bool LooksSealed(const QByteArray &bytes) {
    // 76 bytes is the smallest sealed value: an empty one.
    return bytes.size() >= kMarkBytes + kPointBytes + kNonceBytes + kTagBytes && bytes.startsWith(kSealMark);
}

QByteArray Open(const THeader &h, const TUnlockedKey &secret, TColumn column, qint64 recordId, const QByteArray &sealed,
                TOpenCache *cache) {
    Init();
    if (!LooksSealed(sealed)) throw EDamaged("Der gespeicherte Wert ist beschädigt");
    const unsigned char *ephemeralPublic = U(sealed) + kMarkBytes;
    const unsigned char *nonce = ephemeralPublic + kPointBytes;
    const unsigned char *cipher = nonce + kNonceBytes;
    const qsizetype cipherBytes = sealed.size() - kMarkBytes - kPointBytes - kNonceBytes;
    // A hit needs the cached ephemeral key to match byte for byte; a cache that has never been
    // filled holds no 32-byte key and never matches.
    const bool cached = cache && cache->ephemeralPublic_.size() == kPointBytes &&
                        sodium_memcmp(cache->ephemeralPublic_.constData(), ephemeralPublic, kPointBytes) == 0;
    TScratchKey fresh;
    const unsigned char *key = cached ? cache->key_ : fresh.Data();
    // Vault secret times the sealer's ephemeral point gives the same shared point as ephemeral
    // secret times the vault's public key; ephemeralPublic is passed twice because it is both the
    // point and a hashed input.
    if (!cached && !ItemKey(secret.Data(), ephemeralPublic, h, ephemeralPublic, fresh.Data()))
        throw EDamaged("Der gespeicherte Wert ist beschädigt");
    const QByteArray ad = ItemContext(h, column, recordId);
    QByteArray clear(cipherBytes - kTagBytes, Qt::Uninitialized);
    unsigned long long length = 0;
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(U(clear), &length, nullptr, cipher, quint64(cipherBytes), U(ad),
                                                   quint64(ad.size()), nonce, key) != 0) {
        // Clears whatever partial output the failed decryption left before throwing.
        secure::Wipe(clear);
        throw EDamaged("Der gespeicherte Wert ist beschädigt");
    }
    // The cache is filled only after the tag checked out, so a damaged value never replaces a
    // working cached key.
    if (cache && !cached) {
        std::memcpy(cache->key_, fresh.Data(), kKeyBytes);
        cache->ephemeralPublic_ = QByteArray(reinterpret_cast<const char *>(ephemeralPublic), kPointBytes);
    }
    return clear;
}

QString SealPassword(const THeader &h, qint64 recordId, const QString &clear) {
    return TSealer(h).SealPassword(recordId, clear);
}

QString OpenPassword(const THeader &h, const TUnlockedKey &key, qint64 recordId, const QString &stored, TOpenCache *cache) {
    // A Base64 error yields an empty array, which LooksSealed rejects, so Open throws EDamaged.
    const QByteArray sealed = QByteArray::fromBase64(stored.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    QByteArray clear = Open(h, key, TColumn::Password, recordId, sealed, cache);
    secure::TWipeOnExit wipe(clear);
    // The clear bytes are CP1252, as SealPassword encoded them; the wipe clears them after
    // decoding.
    return cp1252::Decode(clear);
}

}  // namespace vault::hardened
