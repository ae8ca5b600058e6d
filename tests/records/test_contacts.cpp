// The e-mail and phone tabs, driven through the real window.

#include <QHeaderView>
#include <QtTest>

#include "RecordsFixture.h"
#include "store/window/Looks.h"
#include "store/core/Workflow.h"

namespace {
// Project 1 ('Büro') has two addresses, three phone rows (one with a NULL number) and two access
// rows; project 2 ('Garten') has none of these. The generators are set to the highest seeded IDs,
// so new rows get new IDs.
QStringList Seed() {
    return {QStringLiteral("insert into TBLPROJEKT (ID, PROJEKTNAME) values (1, 'Büro')"),
            QStringLiteral("insert into TBLPROJEKT (ID, PROJEKTNAME) values (2, 'Garten')"),
            QStringLiteral("insert into TBLEMAIL (ID, EMAILADRESSE, PROJEKTID) values (1, 'Buero@x.de', 1)"),
            QStringLiteral("insert into TBLEMAIL (ID, EMAILADRESSE, PROJEKTID) values (2, 'chef@x.de', 1)"),
            QStringLiteral("insert into TBLTELEFON (ID, TELEFONNUMMER, NAME, PROJEKTID) values (1, '030 1', 'Meier', 1)"),
            QStringLiteral("insert into TBLTELEFON (ID, TELEFONNUMMER, NAME, PROJEKTID) values (2, NULL, 'Ohne Nummer', 1)"),
            QStringLiteral("insert into TBLTELEFON (ID, TELEFONNUMMER, NAME, PROJEKTID) values (3, '030 3', 'Schulz', 1)"),
            QStringLiteral("insert into TBLZUGANGSDATEN (ID, USERID, PROJEKTID) values (1, 'u1', 1)"),
            QStringLiteral("insert into TBLZUGANGSDATEN (ID, USERID, PROJEKTID) values (2, 'u2', 1)"),
            QStringLiteral("set generator GEN_TBLPROJEKT_ID to 2"),
            QStringLiteral("set generator GEN_TBLEMAIL_ID to 2"),
            QStringLiteral("set generator GEN_TBLTELEFON_ID to 3")};
}
}  // namespace

// QFETCH needs the dataset state to be a registered metatype.
Q_DECLARE_METATYPE(TDataSetState)

class TestContacts : public QObject {
    Q_OBJECT
private slots:
    void theSharedEnablingRules_data() {
        QTest::addColumn<TDataSetState>("state");
        QTest::addColumn<bool>("projects");
        QTest::addColumn<bool>("touch");
        QTest::addColumn<bool>("open");
        QTest::addColumn<bool>("insert");
        QTest::addColumn<bool>("edit");
        QTest::addColumn<bool>("del");
        // Save uses three values because the rule may also leave the save button as it is.
        QTest::addColumn<int>("save");  // -1 unchanged, 0 off, 1 on
        using S = TDataSetState;
        // Without any projects, the tab is still touched, but every action is off.
        QTest::newRow("no project, browse") << S::dsBrowse << false << true << false << false << false << false << -1;
        QTest::newRow("no project, insert") << S::dsInsert << false << true << false << false << false << false << -1;
        QTest::newRow("no project, inactive") << S::dsInactive << false << true << false << false << false << false << -1;
        QTest::newRow("browse") << S::dsBrowse << true << true << false << true << true << true << -1;
        QTest::newRow("edit") << S::dsEdit << true << true << true << true << false << true << 1;
        QTest::newRow("insert") << S::dsInsert << true << true << true << true << true << false << 1;
        // An inactive dataset with projects is not touched at all, so the test returns before
        // checking the other columns.
        QTest::newRow("inactive") << S::dsInactive << true << false << false << false << false << false << -1;
    }
    void theSharedEnablingRules() {
        QFETCH(TDataSetState, state);
        QFETCH(bool, projects);
        QFETCH(bool, touch);
        QFETCH(bool, open);
        QFETCH(bool, insert);
        QFETCH(bool, edit);
        QFETCH(bool, del);
        QFETCH(int, save);
        // The same DetailEnabling rules serve every detail tab, keyed by the dataset state and by
        // whether projects exist.
        const TEnabling &e = DetailEnabling(state, projects);
        QCOMPARE(e.Touch, touch);
        if (!touch) return;
        QCOMPARE(e.FieldsOpen, open);
        QCOMPARE(e.Insert, insert);
        QCOMPARE(e.Edit, edit);
        QCOMPARE(e.Delete, del);
        // TSaveRule::Leave maps to -1; otherwise the rule maps to 1 for Enable and 0 for Disable.
        QCOMPARE(e.Save == TSaveRule::Leave ? -1 : int(e.Save == TSaveRule::Enable), save);
    }

    void theTabsFollowTheirDataSets() {
        RecordsFixture f(Seed());
        QVERIFY(f.Start());
        TTelefonTab &t = f.Telefon();
        TfrmMain &w = f.Main();
        // Browse: locked fields refuse typing.
        QVERIFY(t.BtnInsert->isEnabled() && t.BtnEdit->isEnabled() && t.BtnDelete->isEnabled());
        // The field is locked in browse state, so the typed "x" is dropped and "Meier" stays.
        TypeText(t.DBAdvEditTelefonName, QStringLiteral("x"));
        QCOMPARE(t.DBAdvEditTelefonName->text(), QStringLiteral("Meier"));
        QCOMPARE(f.Dm().IBDataSetTelefon->State(), TDataSetState::dsBrowse);
        // Edit.
        w.SetSaveEnabled(false);
        RecordsFixture::Click(t.BtnEdit);
        QVERIFY(IsOpenLook(t.DBAdvEditTelefonName) && IsOpenLook(t.DBAdvEditTelefonnummer));
        QVERIFY(t.BtnInsert->isEnabled() && !t.BtnEdit->isEnabled() && t.BtnDelete->isEnabled() && w.BtnSave->isEnabled());
        // Insert.
        RecordsFixture::Click(t.BtnInsert);
        QVERIFY(t.BtnInsert->isEnabled() && t.BtnEdit->isEnabled() && !t.BtnDelete->isEnabled());
        // Insert on the phone tab leaves the e-mail field closed, since each tab follows its own
        // dataset.
        QVERIFY(!IsOpenLook(f.Email().DBAdvEditEmailadresse));  // the other tab keeps its own rules
    }

    void editOnAnEmptyListStartsAnInsert() {
        RecordsFixture f(Seed());
        QVERIFY(f.Start());
        // Grid row 1 is the second project, Garten.
        RecordsFixture::ClickRow(f.Main().DBGridProjekte, 1);  // Garten: no e-mail addresses
        QVERIFY(f.Dm().IBDataSetEmail->IsEmpty());
        // Edit on an empty list has nothing to change, so it starts an insert instead.
        RecordsFixture::Click(f.Email().BtnEdit);
        QCOMPARE(f.Dm().IBDataSetEmail->State(), TDataSetState::dsInsert);
        QVERIFY(f.Email().BtnEdit->isEnabled() && !f.Email().BtnDelete->isEnabled());
    }

    void movingToAnotherPhoneRowWritesOnlyAChange() {
        RecordsFixture f(Seed());
        QVERIFY(f.Start());
        TTelefonTab &t = f.Telefon();
        f.Main().AdvPageControl->setCurrentWidget(f.Main().AdvTabSheetTelefon);
        RecordsFixture::Click(t.BtnEdit);
        // Leaving a row in edit state without a change returns to browse and writes no log entry;
        // the short wait gives any log entry time to appear.
        RecordsFixture::ClickRow(t.Grid, 2);
        QCOMPARE(f.Dm().IBDataSetTelefon->State(), TDataSetState::dsBrowse);
        QTest::qWait(50);
        QVERIFY(!f.LogText().contains(QStringLiteral("Telefondaten")));

        RecordsFixture::Click(t.BtnEdit);
        t.DBAdvEditTelefonnummer->selectAll();
        // The old number is selected first, so the typed text replaces it.
        TypeText(t.DBAdvEditTelefonnummer, QStringLiteral("040 9"));
        RecordsFixture::ClickRow(t.Grid, 0);
        // The record that was edited has ID 3, and moving to row 0 commits the change.
        QCOMPARE(f.Committed(QStringLiteral("select TELEFONNUMMER from TBLTELEFON where ID = 3")).toString(), QStringLiteral("040 9"));
        // The log names the project in UpperAZ form, so 'Büro' appears as 'BüRO'.
        QVERIFY(f.WaitForLog(QStringLiteral(": Telefondaten zu Projekt BüRO wurden gesichert\r\n")));
    }

    void addDiscardsAnUntouchedNewRecord() {
        RecordsFixture f(Seed());
        QVERIFY(f.Start());
        RecordsFixture::Click(f.Email().BtnInsert);
        // The second Insert discards the first, untouched new record rather than keeping it, so
        // the count is 3, not 4.
        RecordsFixture::Click(f.Email().BtnInsert);
        QCOMPARE(f.Dm().IBDataSetEmail->State(), TDataSetState::dsInsert);
        QCOMPARE(f.Dm().IBDataSetEmail->RecordCount(), 3);  // two stored rows and one new one
    }

    void savingAnUntypedRecordStoresItsTextsAsTheyStand() {
        RecordsFixture f(Seed());
        QVERIFY(f.Start());
        RecordsFixture::Click(f.Email().BtnInsert);
        RecordsFixture::Click(f.Telefon().BtnInsert);
        RecordsFixture::Click(f.Main().BtnSave);
        // The new records are saved with empty strings, not NULLs, in their text fields.
        QCOMPARE(f.Committed(QStringLiteral("select count(*) from TBLEMAIL where EMAILADRESSE = '' and PROJEKTID = 1")).toInt(), 1);
        QCOMPARE(f.Committed(QStringLiteral("select count(*) from TBLTELEFON where NAME = '' and TELEFONNUMMER = '' and PROJEKTID = 1"))
                     .toInt(),
                 1);
    }

    void aNewAddressBelongsToItsProjectOnly() {
        RecordsFixture f(Seed());
        QVERIFY(f.Start());
        RecordsFixture::ClickRow(f.Main().DBGridProjekte, 1);
        RecordsFixture::Click(f.Email().BtnInsert);
        TypeText(f.Email().DBAdvEditEmailadresse, QStringLiteral("Rosen@Garten.de"));
        RecordsFixture::Click(f.Main().BtnSave);
        // After the save, only the new address is listed for Garten.
        QCOMPARE(f.Dm().IBDataSetEmail->RecordCount(), 1);
        RecordsFixture::ClickRow(f.Main().DBGridProjekte, 0);
        // Back on Büro, its own two addresses are listed, so the new row did not join them.
        QCOMPARE(f.Dm().IBDataSetEmail->RecordCount(), 2);
        // The new row stores PROJEKTID 2, the ID of the project that was current when it was
        // added.
        QCOMPARE(f.Committed(QStringLiteral("select PROJEKTID from TBLEMAIL where EMAILADRESSE = 'Rosen@Garten.de'")).toInt(), 2);
        QVERIFY(f.WaitForLog(QStringLiteral(": Emaildaten zu Projekt GARTEN wurden gesichert\r\n")));
    }

    void deletingAnAddress() {
        RecordsFixture f(Seed());
        QVERIFY(f.Start());
        // The phone row is moved first, so the end of the test can show that deleting an address
        // leaves it there.
        f.Dm().IBDataSetTelefon->MoveTo(2);
        // AnswerMessage sets the answer the test dialogs give to the next question: No first, then
        // Yes.
        f.dialogs.AnswerMessage(mbNo);
        RecordsFixture::Click(f.Email().BtnDelete);
        // The question shows the address upper-cased.
        QCOMPARE(f.dialogs.Messages().last().Text, QStringLiteral("Soll die Emailadresse BUERO@X.DE gelöscht werden?"));
        QCOMPARE(f.Main().CurrentStatusMessage(), QStringLiteral("Löschaktion wurde abgebrochen"));
        f.dialogs.AnswerMessage(mbYes);
        RecordsFixture::Click(f.Email().BtnDelete);
        QCOMPARE(f.Main().CurrentStatusMessage(), QStringLiteral("Emailadresse BUERO@X.DE wurde gelöscht"));
        QVERIFY(f.WaitForLog(QStringLiteral(": Emailadresse BUERO@X.DE wurde gelöscht\r\n")));
        QCOMPARE(f.Committed(QStringLiteral("select count(*) from TBLEMAIL where ID = 1")).toInt(), 0);
        // Only the e-mail grid changed: its next address is current, the phone tab stays where it was.
        QCOMPARE(f.Dm().IBDataSetEmail->FieldByName(QStringLiteral("EMAILADRESSE")).AsString(), QStringLiteral("chef@x.de"));
        QCOMPARE(f.Dm().IBDataSetTelefon->RecNo(), 2);
    }

    void deletingANumber() {
        RecordsFixture f(Seed());
        QVERIFY(f.Start());
        TTelefonTab &t = f.Telefon();
        // A contact without a number cannot be deleted.
        f.Dm().IBDataSetTelefon->MoveTo(1);
        RecordsFixture::Click(t.BtnDelete);
        QCOMPARE(f.Main().CurrentStatusMessage(), QStringLiteral("Keine Telefonnummer zum Löschen vorhanden"));
        QCOMPARE(f.dialogs.Messages().size(), 0);

        f.Dm().IBDataSetTelefon->MoveTo(2);
        // The other tabs are moved off their first rows, so the later RecNo of 0 proves that they
        // were read again.
        f.Dm().IBDataSetEmail->MoveTo(1);
        f.Dm().IBDataSetZugangsdaten->MoveTo(1);
        f.dialogs.AnswerMessage(mbYes);
        RecordsFixture::Click(t.BtnDelete);
        QCOMPARE(f.dialogs.Messages().last().Text, QStringLiteral("Soll die Telefonnummer 030 3 gelöscht werden?"));
        QCOMPARE(f.Main().CurrentStatusMessage(), QStringLiteral("Telefonnummer 030 3 wurde gelöscht"));
        // The phone list goes from three rows to two.
        QCOMPARE(f.Dm().IBDataSetTelefon->RecordCount(), 2);
        // Every detail tab was read again: their first rows are current.
        QCOMPARE(f.Dm().IBDataSetEmail->RecNo(), 0);
        QCOMPARE(f.Dm().IBDataSetZugangsdaten->RecNo(), 0);
        QVERIFY(f.WaitForLog(QStringLiteral(": Telefonnummer 030 3 wurde gelöscht\r\n")));
    }

    void deleteWhileInsertingDiscardsTheNewRecord() {
        RecordsFixture f(Seed());
        QVERIFY(f.Start());
        RecordsFixture::Click(f.Email().BtnInsert);
        TypeText(f.Email().DBAdvEditEmailadresse, QStringLiteral("neu@x.de"));
        // The signal is emitted by hand because the test does not simulate the right-click that
        // would end the editing.
        emit f.Email().DBAdvEditEmailadresse->editingFinished();  // the user right-clicks the grid
        f.dialogs.AnswerMessage(mbYes);
        // The third popup action is the delete action, as the next check of its text confirms.
        f.Main().PopupMenuEmail->actions().at(2)->trigger();  // "Email löschen"
        QCOMPARE(f.Main().PopupMenuEmail->actions().at(2)->text(), QStringLiteral("Email löschen"));
        QCOMPARE(f.dialogs.Messages().last().Text, QStringLiteral("Soll die Emailadresse NEU@X.DE gelöscht werden?"));
        QCOMPARE(f.Dm().IBDataSetEmail->State(), TDataSetState::dsBrowse);
        // The new record is discarded, not stored: both the list and the table still hold two
        // addresses.
        QCOMPARE(f.Dm().IBDataSetEmail->RecordCount(), 2);
        QCOMPARE(f.Committed(QStringLiteral("select count(*) from TBLEMAIL")).toInt(), 2);
        QCOMPARE(f.Main().CurrentStatusMessage(), QStringLiteral("Emailadresse NEU@X.DE wurde gelöscht"));
    }

    void charactersOutsideTheCodePageAreRefused() {
        RecordsFixture f(Seed());
        QVERIFY(f.Start());
        RecordsFixture::Click(f.Email().BtnInsert);
        // ł is outside the code page, so the edit drops it and shows one error message that names
        // U+0142.
        TypeText(f.Email().DBAdvEditEmailadresse, QStringLiteral("a\u0142b"));  // ł
        QCoreApplication::processEvents();
        QCOMPARE(f.Email().DBAdvEditEmailadresse->text(), QStringLiteral("ab"));
        QCOMPARE(f.dialogs.Messages().size(), 1);
        QVERIFY(f.dialogs.Messages().first().Text.contains(QStringLiteral("U+0142")));
        QCOMPARE(f.dialogs.Messages().first().Icon, TMsgIcon::Error);
    }

    void theColumnsFillTheirGrids() {
        RecordsFixture f(Seed());
        QVERIFY(f.Start());
        TfrmMain &w = f.Main();
        // Each width is checked, because the columns must fill the grid after every resize.
        for (int width : {956, 1250}) {
            w.resize(width, 600);
            w.AdvPageControl->setCurrentWidget(w.AdvTabSheetEmail);
            QApplication::processEvents();
            // The single e-mail column fills the grid's width less 4.
            QCOMPARE(f.Email().Grid->horizontalHeader()->sectionSize(0), f.Email().Grid->width() - 4);
            w.AdvPageControl->setCurrentWidget(w.AdvTabSheetTelefon);
            QApplication::processEvents();
            const int W = f.Telefon().Grid->width();
            QCOMPARE(f.Telefon().Grid->horizontalHeader()->sectionSize(0), W / 2);
            // The phone grid's first column takes half the width, and the second takes the rest
            // less 4.
            QCOMPARE(f.Telefon().Grid->horizontalHeader()->sectionSize(1), W - W / 2 - 4);
        }
    }

    void theTabOrderOfThePhoneFields() {
        RecordsFixture f(Seed());
        QVERIFY(f.Start());
        QCOMPARE(f.Telefon().DBAdvEditTelefonName->nextInFocusChain(), f.Telefon().DBAdvEditTelefonnummer);
        // The phone grid takes focus only by a click, so Tab moves from the name to the number
        // without stopping at the grid.
        QCOMPARE(f.Telefon().Grid->focusPolicy(), Qt::ClickFocus);
    }
};

QTEST_MAIN(TestContacts)
#include "test_contacts.moc"
