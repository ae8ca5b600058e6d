// The hardened vault's primitives as the program calls them: libsodium's
// known answers, the sealed key's one check per guess, sealed values bound
// to their column, record and vault, and the refusal of hostile headers.

#include <QtTest>
#include <sodium.h>

#include "vault/core/HardenedVault.h"

using namespace vault::hardened;

namespace {
// Small enough for tests; the program's own vaults are calibrated.
const TKdfCost kTestCost{1, 8192 * 1024};

QByteArray Hex(const char *hex) { return QByteArray::fromHex(hex); }
const unsigned char *U(const QByteArray &b) { return reinterpret_cast<const unsigned char *>(b.constData()); }
}  // namespace

class TestHardened : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(sodium_init() >= 0); }

    // The AEAD's vector from its draft standard, and an Argon2id output of the
    // reference command-line tool (argon2 saltsaltsaltsalt -id -t 2 -k 8192 -p 1 -l 32).
    void thePrimitivesGiveTheirKnownAnswers() {
        const QByteArray key = Hex("808182838485868788898a8b8c8d8e8f909192939495969798999a9b9c9d9e9f");
        const QByteArray nonce = Hex("404142434445464748494a4b4c4d4e4f5051525354555657");
        const QByteArray ad = Hex("50515253c0c1c2c3c4c5c6c7");
        const QByteArray message("Ladies and Gentlemen of the class of '99: If I could offer you only one tip for the "
                                 "future, sunscreen would be it.");
        QByteArray out(message.size() + crypto_aead_xchacha20poly1305_ietf_ABYTES, '\0');
        unsigned long long length = 0;
        crypto_aead_xchacha20poly1305_ietf_encrypt(reinterpret_cast<unsigned char *>(out.data()), &length, U(message),
                                                   quint64(message.size()), U(ad), quint64(ad.size()), nullptr, U(nonce), U(key));
        QCOMPARE(out.toHex(),
                 QByteArray("bd6d179d3e83d43b9576579493c0e939572a1700252bfaccbed2902c21396cbb731c7f1b0b4aa6440bf3a82f4eda7e39"
                            "ae64c6708c54c216cb96b72e1213b4522f8c9ba40db5d945b11b69b982c1bb9e3f3fac2bc369488f76b2383565d3fff9"
                            "21f9664c97637da9768812f615c68b13b52ec0875924c1c7987947deafd8780acf49"));

        QByteArray derived(32, '\0');
        const QByteArray password("Tresoro-Probe");
        QCOMPARE(crypto_pwhash(reinterpret_cast<unsigned char *>(derived.data()), 32, password.constData(), quint64(password.size()),
                               U(QByteArray("saltsaltsaltsalt")), 2, 8192 * 1024, crypto_pwhash_ALG_ARGON2ID13),
                 0);
        QCOMPARE(derived.toHex(), QByteArray("7cb486dd332d1bcf3a9bb40cfc7710c710957467c72ea037742bad88b47e4efc"));
    }

    void theMasterPasswordOpensItsVaultOnly() {
        const THeader h = Create(QStringLiteral("Geheim-1ä"), kTestCost);
        QVERIFY(Unlock(h, QStringLiteral("Geheim-1ä")));
        for (const QString &wrong : {QStringLiteral("Geheim-1a"), QStringLiteral(""), QStringLiteral("geheim-1ä")})
            QVERIFY(!Unlock(h, wrong));
        // A second vault with the same password has its own salt and key.
        const THeader other = Create(QStringLiteral("Geheim-1ä"), kTestCost);
        QVERIFY(other.Salt != h.Salt && other.PublicKey != h.PublicKey && other.VaultId != h.VaultId);
        // The header keeps what it holds.
        const THeader back = THeader::FromText(h.ToText());
        QCOMPARE(back.ToText(), h.ToText());
        QVERIFY(Unlock(back, QStringLiteral("Geheim-1ä")));
    }

    void aSealedPasswordOpensWhereItBelongsOnly() {
        const THeader h = Create(QStringLiteral("Geheim-1"), kTestCost);
        const auto key = Unlock(h, QStringLiteral("Geheim-1"));
        QVERIFY(key);
        const QString clear = QStringLiteral(" Kontö mit ß ") + QString(100, QLatin1Char('x'));
        const QString stored = SealPassword(h, 7, clear);
        QVERIFY(!stored.contains(QStringLiteral("Kont")));
        QCOMPARE(OpenPassword(h, *key, 7, stored), clear);
        // A fresh nonce and key each time: the same password never looks the same.
        QVERIFY(SealPassword(h, 7, clear) != stored);
        // Another record, another column or another vault: refused.
        QVERIFY_THROWS_EXCEPTION(EDamaged, OpenPassword(h, *key, 8, stored));
        const QByteArray sealed = QByteArray::fromBase64(stored.toLatin1());
        QVERIFY_THROWS_EXCEPTION(EDamaged, Open(h, *key, TColumn::Picture, 7, sealed));
        const THeader other = Create(QStringLiteral("Geheim-1"), kTestCost);
        const auto otherKey = Unlock(other, QStringLiteral("Geheim-1"));
        QVERIFY_THROWS_EXCEPTION(EDamaged, OpenPassword(other, *otherKey, 7, stored));
        // Any one flipped byte fails the check, wherever it is.
        for (int at = 0; at < sealed.size(); ++at) {
            QByteArray damaged = sealed;
            damaged[at] = char(damaged[at] ^ 0x01);
            QVERIFY_THROWS_EXCEPTION(EDamaged, Open(h, *key, TColumn::Password, 7, damaged));
        }
        QVERIFY_THROWS_EXCEPTION(EDamaged, Open(h, *key, TColumn::Password, 7, sealed.left(40)));
    }

    // The values of one run share their key agreement; each must still open
    // where it belongs only, and a damaged one must fail alone without
    // teaching the cache a key for the values after it.
    void aRunsValuesShareOneAgreementAndStillFailAlone() {
        const THeader h = Create(QStringLiteral("Geheim-1"), kTestCost);
        const auto key = Unlock(h, QStringLiteral("Geheim-1"));
        QVERIFY(key);
        const TSealer run(h), other(h);
        QStringList stored;
        for (int id = 1; id <= 6; ++id)
            stored << (id % 3 == 0 ? other : run).SealPassword(id, QStringLiteral("Kennwort %1").arg(id));
        QVERIFY(stored[0] != run.SealPassword(1, QStringLiteral("Kennwort 1")));  // a fresh nonce each time

        // Two runs interleaved, one damaged value in each: the damaged ones
        // fail, every other value opens through the one cache.
        QByteArray damaged = QByteArray::fromBase64(stored[1].toLatin1());
        damaged[10] = char(damaged[10] ^ 0x01);  // inside the agreement's public key
        stored[1] = QString::fromLatin1(damaged.toBase64());
        damaged = QByteArray::fromBase64(stored[2].toLatin1());
        damaged[damaged.size() - 1] = char(damaged[damaged.size() - 1] ^ 0x01);
        stored[2] = QString::fromLatin1(damaged.toBase64());
        TOpenCache cache;
        for (int round = 0; round < 2; ++round) {
            for (int id = 1; id <= 6; ++id) {
                if (id == 2 || id == 3) {
                    QVERIFY_THROWS_EXCEPTION(EDamaged, OpenPassword(h, *key, id, stored[id - 1], &cache));
                    continue;
                }
                QCOMPARE(OpenPassword(h, *key, id, stored[id - 1], &cache), QStringLiteral("Kennwort %1").arg(id));
            }
        }
        // The shared key does not let a value move to another record or column.
        QVERIFY_THROWS_EXCEPTION(EDamaged, OpenPassword(h, *key, 5, stored[0], &cache));
        QVERIFY_THROWS_EXCEPTION(EDamaged, Open(h, *key, TColumn::Picture, 1,
                                                QByteArray::fromBase64(stored[0].toLatin1()), &cache));
        // A cached key never opens another vault's value that happens to be read next.
        const THeader otherVault = Create(QStringLiteral("Geheim-1"), kTestCost);
        const TSealer foreign(otherVault);
        QVERIFY_THROWS_EXCEPTION(EDamaged, OpenPassword(h, *key, 1, foreign.SealPassword(1, QStringLiteral("x")), &cache));
    }

    void aHeaderIsCheckedBeforeAnythingIsAllocated_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("message");
        QTest::newRow("newer format") << "version 3" << "neueres Tresorformat";
        QTest::newRow("memory over 1 GiB") << "memory 2 GiB" << "unzulässige Parameter";
        QTest::newRow("operations over 10") << "ops 11" << "unzulässige Parameter";
        QTest::newRow("no operations") << "ops 0" << "unzulässige Parameter";
        QTest::newRow("one byte short") << "short" << "beschädigt";
        QTest::newRow("one byte long") << "long" << "beschädigt";
        QTest::newRow("not Base64") << "garbage" << "beschädigt";
        QTest::newRow("empty") << "empty" << "beschädigt";
    }
    void aHeaderIsCheckedBeforeAnythingIsAllocated() {
        QFETCH(QString, change);
        QFETCH(QString, message);
        QByteArray b = QByteArray::fromBase64(Create(QStringLiteral("Geheim-1"), kTestCost).ToText().toLatin1());
        const int opsAt = 1 + 16 + 16, memAt = opsAt + 8;
        if (change == QLatin1String("version 3")) b[0] = 3;
        if (change == QLatin1String("memory 2 GiB")) qToLittleEndian<quint64>(quint64(2) << 30, b.data() + memAt);
        if (change == QLatin1String("ops 11")) qToLittleEndian<quint64>(11, b.data() + opsAt);
        if (change == QLatin1String("ops 0")) qToLittleEndian<quint64>(0, b.data() + opsAt);
        if (change == QLatin1String("short")) b.chop(1);
        if (change == QLatin1String("long")) b.append('\0');
        QString text = QString::fromLatin1(b.toBase64());
        if (change == QLatin1String("garbage")) text = QStringLiteral("Ä!?") + text;
        if (change == QLatin1String("empty")) text.clear();
        try {
            THeader::FromText(text);
            QFAIL("accepted");
        } catch (const EVaultFormat &e) {
            QVERIFY2(QString::fromUtf8(e.what()).contains(message), e.what());
        }
    }

    // The calibrated cost never drops below the interactive limits and stays
    // within what a file may ask for.
    void theCalibratedCostIsWithinItsBounds() {
        const TKdfCost cost = CalibratedCost();
        QVERIFY(cost.Ops >= crypto_pwhash_OPSLIMIT_INTERACTIVE && cost.Ops <= 10);
        QVERIFY(cost.MemBytes >= quint64(crypto_pwhash_MEMLIMIT_INTERACTIVE));
        QVERIFY(cost.MemBytes >= quint64(64) << 20 && cost.MemBytes <= quint64(256) << 20);
        QCOMPARE(cost.MemBytes % (quint64(1) << 20), quint64(0));
        // Memory grows only once the passes are spent.
        if (cost.MemBytes > quint64(64) << 20) QCOMPARE(cost.Ops, quint64(10));
        // The header of a vault with this cost is accepted when read back.
        const THeader h = Create(QStringLiteral("Geheim-1"), TKdfCost{1, 8192 * 1024});
        THeader calibrated = h;
        calibrated.Cost = cost;
        QCOMPARE(THeader::FromText(calibrated.ToText()).Cost.MemBytes, cost.MemBytes);
    }
};

QTEST_GUILESS_MAIN(TestHardened)
#include "test_hardened.moc"
