// A hardened vault in the window: reveal, save, longer passwords, and the
// log-in picture that shows only after the master password.

#include <QtTest>

#include "VaultFixture.h"
#include "screenshots/core/JpegCodec.h"
#include "screenshots/window/ScreenshotPanel.h"
#include "screenshots/window/ZoomWindow.h"
#include "vault/core/HardenedVault.h"

using namespace vault::hardened;

namespace {
const QString kMaster = QStringLiteral("Haupt-Kennwort");

QByteArray Jpeg() {
    TPixels pixels = TPixels::Make(64, 48, TPixels::Layout::Bgrx);
    pixels.Data.fill('\x60');
    return EncodeJpeg(pixels, 80);
}

// A started program on a hardened vault: project 1, record 1 "anna" with a
// sealed password and a sealed picture.
struct Hardened : VaultFixture {
    Hardened() {
        header = Create(kMaster, {1, 8192 * 1024});
        Exec(QStringLiteral("update TBLALLGEMEIN set MASTERKENNWORT = ?, FORMATVERSION = ?, TRESORSCHLUESSEL = ?"),
             {QString::fromLatin1(kMasterMark), kFormat, header.ToText()});
        SeedProject(1, QStringLiteral("Eins"));
        Exec(QStringLiteral("insert into TBLZUGANGSDATEN (ID, USERID, KENNWORT, SCREENSHOT, PROJEKTID) values (1, 'anna', ?, ?, 1)"),
             {SealPassword(header, 1, QStringLiteral("annas Kennwort")), Seal(header, TColumn::Picture, 1, Jpeg())});
        Exec(QStringLiteral("set generator GEN_TBLZUGANGSDATEN_ID to 1"));
        started = app->Start();
        Main().AdvPageControl->setCurrentWidget(Main().AdvTabSheetZugangsdaten);
        QApplication::setActiveWindow(&Main());
    }
    TScreenshotPanel *Panel() { return Main().findChild<TScreenshotPanel *>(); }
    void AnswerPrompt(const QString &entry) {
        dialogs.AnswerModal([entry](QDialog *d) {
            auto *prompt = static_cast<TfrmInputMaster *>(d);
            TypeText(prompt->EditInputMaster, entry);
            QTest::keyClick(prompt->EditInputMaster, Qt::Key_Return);
        });
    }
    THeader header;
    bool started = false;
};
}  // namespace

class TestHardenedWindow : public QObject {
    Q_OBJECT
private slots:
    void aSealedPasswordRevealsAndANewOneIsSealed() {
        Hardened f;
        QVERIFY(f.started);
        QCOMPARE(f.Reveal(kMaster, true), std::optional<QString>(QStringLiteral("annas Kennwort")));
        QCOMPARE(f.Reveal(QStringLiteral("haupt-kennwort"), false), std::nullopt);
        // A password longer than a legacy vault takes, typed and saved.
        TAccessDataTab &tab = f.Tab();
        QCOMPARE(tab.Label6->text(), QStringLiteral("Kennwort (max. 128 Zeichen, wird nach dem Sichern verschlüsselt)"));
        QTest::mouseClick(tab.ToolBarZugangsdaten->widgetForAction(tab.BtnEditZugangsdaten), Qt::LeftButton);
        tab.DBEditKennwort->setFocus(Qt::MouseFocusReason);
        tab.DBEditKennwort->selectAll();
        const QString typed = QString(128, QLatin1Char('k'));
        TypeText(tab.DBEditKennwort, typed + QStringLiteral("xyz"));
        QCOMPARE(tab.DBEditKennwort->text(), typed);
        f.Main().BtnSave->trigger();
        const QString stored = f.CommittedValue(QStringLiteral("select KENNWORT from TBLZUGANGSDATEN where ID = 1")).toString();
        QVERIFY(!stored.contains(QStringLiteral("kkkk")));
        QCOMPARE(OpenPassword(f.header, *Unlock(f.header, kMaster), 1, stored), typed);
        // The picture was not touched by the save.
        QVERIFY(LooksSealed(f.CommittedValue(QStringLiteral("select SCREENSHOT from TBLZUGANGSDATEN")).toByteArray()));
        QCOMPARE(f.dialogs.Unexpected, 0);
    }

    // The panel says the picture is sealed; the zoom opens it after the
    // master password, and not after a wrong one.
    void aSealedPictureShowsAfterTheMasterPasswordOnly() {
        Hardened f;
        QVERIFY(f.started);
        TScreenshotPanel *panel = f.Panel();
        QVERIFY(panel);
        QVERIFY(panel->DBImage->Picture().isNull());
        QCOMPARE(panel->DBImage->Note(), TScreenshotPanel::kSealedNote);
        TfrmZoom *zoom = f.app->frmZoom.get();
        f.AnswerPrompt(QStringLiteral("falsch"));
        f.dialogs.AnswerModal([](QDialog *d) { QTRY_VERIFY(!d->isVisible()); });
        panel->DBImageDblClick();
        QCOMPARE(f.dialogs.Messages().size(), 1);
        QCOMPARE(f.dialogs.Messages().first().Text, QStringLiteral("falsches Masterkennwort!"));
        f.dialogs.Clear();
        f.AnswerPrompt(kMaster);
        QSize shown;
        f.dialogs.AnswerModal([&shown, zoom](QDialog *) {
            shown = zoom->ImageView32->Picture().size();
            zoom->close();
        });
        panel->DBImageDblClick();
        QCOMPARE(shown, QSize(64, 48));
        QCOMPARE(f.dialogs.Messages().size(), 0);
        // No clear picture was written anywhere in the program folder.
        QVERIFY(!QFile::exists(f.folder.File(QStringLiteral("temp.jpg"))));
    }

    // Optionen -> "Tresor härten ...": a legacy vault moves over whole, after
    // its master password and a backup.
    void theMenuHardensALegacyVault() {
        VaultFixture f;
        f.SeedMaster(kMaster);
        f.SeedProject(1, QStringLiteral("Eins"));
        f.SeedAccess(1, 1, QStringLiteral("anna"), StoredFormOf(QStringLiteral("annas Kennwort"), kMaster));
        f.Exec(QStringLiteral("update TBLZUGANGSDATEN set SCREENSHOT = ? where ID = 1"), {Jpeg()});
        QVERIFY(f.app->Start());
        QApplication::setActiveWindow(&f.Main());
        QCOMPARE(f.Tab().Label6->text(), QStringLiteral("Kennwort (max. 40 Zeichen, wird nach dem Sichern verschlüsselt)"));
        // A wrong master password changes nothing and makes no backup.
        f.dialogs.AnswerMessage(mbYes);
        f.dialogs.AnswerInput(QStringLiteral("falsch"));
        f.Main().TBItemHaerten->trigger();
        QCOMPARE(f.dialogs.Messages().last().Text, QStringLiteral("falsches Masterkennwort!"));
        QCOMPARE(f.CommittedDigest(), DigestOf(kMaster));
        QVERIFY(!QFile::exists(f.folder.File(QStringLiteral("tresorobackup.gbk"))));
        f.dialogs.Clear();
        f.dialogs.AnswerMessage(mbYes);
        f.dialogs.AnswerInput(kMaster);
        f.Main().TBItemHaerten->trigger();
        QStringList texts;
        for (const TDialogCall &c : f.dialogs.Messages()) texts << c.Text;
        QCOMPARE(texts.last(), QStringLiteral("Tresor wurde gehärtet: 1 Kennwörter und 1 Bilder neu verschlüsselt"));
        QVERIFY2(texts.contains(QStringLiteral("Datenbankbackup TRESOROBACKUP wurde erzeugt.")), qPrintable(texts.join(QLatin1Char('|'))));
        QCOMPARE(texts.size(), 3);  // the question, the backup, the result
        QVERIFY(f.CommittedHardenedOpensWith(kMaster));
        QVERIFY(!QFile::exists(f.folder.File(QStringLiteral("tresoro.gdb.haertung.gbk"))));
        // The window works on the hardened vault at once.
        QCOMPARE(f.Reveal(kMaster, true), std::optional<QString>(QStringLiteral("annas Kennwort")));
        QCOMPARE(f.Tab().Label6->text(), QStringLiteral("Kennwort (max. 128 Zeichen, wird nach dem Sichern verschlüsselt)"));
        QFile file(f.folder.File(QStringLiteral("tresoro.gdb")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QVERIFY(!bytes.contains(Jpeg().mid(30, 60)));
        QVERIFY(!bytes.contains(StoredFormOf(QStringLiteral("annas Kennwort"), kMaster).left(20).toLatin1()));
        QCOMPARE(f.dialogs.Unexpected, 0);
    }
};

QTEST_MAIN(TestHardenedWindow)
#include "test_hardened_window.moc"
