// Finding projects by what their records hold: the matching rules as a
// table over every kind of record (umlauts, case, passwords never), and the
// search field above the project list driven like a user does.

#include <QListView>
#include <QtTest>

#include "RecordsFixture.h"
#include "records/core/ProjectSearch.h"
#include "records/window/ProjectSearchBar.h"

namespace {
// Statements that fill a fresh database: four projects, with records of every searched kind spread
// over them so that each table row below gets exactly the hits it lists. Project 4 'Leer' holds
// only one login, whose password is 'KNOPFdruck'. The remark of login 1 is two lines joined by
// ascii_char(13) and ascii_char(10), a CR LF. The two generator statements set the project and
// e-mail generators to the highest ids seeded here.
QStringList Seed() {
    return {
        QStringLiteral("insert into TBLPROJEKT (ID, PROJEKTNAME) values (1, 'Müller Bau')"),
        QStringLiteral("insert into TBLPROJEKT (ID, PROJEKTNAME) values (2, 'Garten')"),
        QStringLiteral("insert into TBLPROJEKT (ID, PROJEKTNAME) values (3, 'Straßenfest')"),
        QStringLiteral("insert into TBLPROJEKT (ID, PROJEKTNAME) values (4, 'Leer')"),
        QStringLiteral("insert into TBLZUGANGSDATEN (ID, USERID, KENNWORT, BESCHREIBUNG, PROJEKTID) "
                       "values (1, 'anna.schmidt', 'zauberwort', 'erste Zeile' || ascii_char(13) || ascii_char(10) || "
                       "'PIN beim Empfang', 2)"),
        QStringLiteral("insert into TBLZUGANGSDATEN (ID, USERID, KENNWORT, PROJEKTID) values (2, 'ÖKO-login', 'KNOPFdruck', 4)"),
        QStringLiteral("insert into TBLEMAIL (ID, EMAILADRESSE, PROJEKTID) values (1, 'info@gärtnerei.de', 2)"),
        QStringLiteral("insert into TBLEMAIL (ID, EMAILADRESSE, PROJEKTID) values (2, 'chef@bau.de', 1)"),
        QStringLiteral("insert into TBLTELEFON (ID, TELEFONNUMMER, NAME, PROJEKTID) values (1, '0711 4711', 'Frau Übel', 3)"),
        QStringLiteral("insert into TBLTODO (ID, BESCHREIBUNG, FORTSCHRITT, ERLEDIGT, PROJEKTID) values (1, 'Rasen mähen', 0, 0, 2)"),
        QStringLiteral("insert into TBLTODO (ID, BESCHREIBUNG, FORTSCHRITT, ERLEDIGT, PROJEKTID) "
                       "values (2, 'Gartenschlauch kaufen', 0, 0, 1)"),
        QStringLiteral("insert into TBLTERMINE (ID, TERMINDATUM, BESCHREIBUNG, PROJEKTID) values (1, '2026-05-01', 'Abnahme Dach', 1)"),
        QStringLiteral("set generator GEN_TBLPROJEKT_ID to 4"),
        QStringLiteral("set generator GEN_TBLEMAIL_ID to 2"),
    };
}

// Turns each hit into one "project|kind|text" line, keeping the order of the hits, so a whole
// result compares against a single string list. A project with two matching records gives two
// lines.
QStringList Lines(const QVector<search::THit> &hits) {
    QStringList lines;
    for (const search::THit &h : hits) lines << h.ProjectName + QLatin1Char('|') + search::KindName(h.Kind) + QLatin1Char('|') + h.Text;
    return lines;
}
}  // namespace

class TestSearch : public QObject {
    Q_OBJECT
private slots:
    // Each row is a search text and the hits expected for it, in order, because matches compares
    // the whole list. Case is ignored both ways, umlauts included: "MÜLLER" finds "Müller Bau" and
    // "öko" finds "ÖKO-login". An umlaut is not folded to its plain letter, though, which the
    // "garten" row shows.
    void matches_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("hits");
        QTest::newRow("project name") << "müller" << QStringList{"Müller Bau|Projekt|Müller Bau"};
        QTest::newRow("umlaut in capitals finds small") << "MÜLLER" << QStringList{"Müller Bau|Projekt|Müller Bau"};
        // The text is typed in capitals but keeps its ß, and it still finds the lower-case name
        // "Straßenfest".
        QTest::newRow("ß") << "STRAßE" << QStringList{"Straßenfest|Projekt|Straßenfest"};
        QTest::newRow("user ID, small finds capital umlaut") << "öko" << QStringList{"Leer|Zugangsdaten (UserID)|ÖKO-login"};
        // The remark is "erste Zeile", CR LF, "PIN beim Empfang". Only the line that holds "pin"
        // comes back as the hit text, not the whole remark.
        QTest::newRow("remark: the matching line") << "pin" << QStringList{"Garten|Zugangsdaten (Bemerkung)|PIN beim Empfang"};
        QTest::newRow("e-mail address") << "GÄRTNEREI" << QStringList{"Garten|E-Mail|info@gärtnerei.de"};
        QTest::newRow("phone number") << "4711" << QStringList{"Straßenfest|Telefon (Nummer)|0711 4711"};
        QTest::newRow("phone name") << "übel" << QStringList{"Straßenfest|Telefon (Name)|Frau Übel"};
        QTest::newRow("to-do") << "MÄHEN" << QStringList{"Garten|ToDo|Rasen mähen"};
        QTest::newRow("appointment") << "dach" << QStringList{"Müller Bau|Termin|Abnahme Dach"};
        QTest::newRow("several projects and kinds, by project name")
            << "bau" << QStringList{"Müller Bau|Projekt|Müller Bau", "Müller Bau|E-Mail|chef@bau.de"};
        QTest::newRow("name and a to-do of another project")
            << "garten" << QStringList{"Garten|Projekt|Garten", "Müller Bau|ToDo|Gartenschlauch kaufen"};
        // "zauberwort" is stored in the KENNWORT column of login 1, yet it gives no hit at all.
        QTest::newRow("a stored password is never searched") << "zauberwort" << QStringList{};
        QTest::newRow("nor a part of one") << "knopf" << QStringList{};
        QTest::newRow("nothing") << "xyz" << QStringList{};
    }
    // Runs one text three ways against the same database: the finder's list of hits, the finder's
    // map with one entry per project, and the in-memory index built from the data module. Both
    // maps must agree with each other on kind and record id. They must also agree with the first
    // hit of each project in the hit list.
    void matches() {
        QFETCH(QString, text);
        QFETCH(QStringList, hits);
        RecordsFixture f(Seed());
        TDataModule1 dm(f.folder.ProgramFile());
        dm.Connect();
        // The finder runs on the transaction of the connection opened on the line above.
        search::TProjectSearch finder(dm.IBTransaction);
        const QVector<search::THit> found = finder.Hits(text);
        QCOMPARE(Lines(found), hits);
        // The list's statement and the index the field searches: the same
        // projects, each with its first match.
        search::TSearchIndex index(dm);
        const QHash<qint64, search::TProjectMatch> projects = finder.Projects(text);
        const QHash<qint64, search::TProjectMatch> inMemory = index.Projects(text);
        QCOMPARE(inMemory.size(), projects.size());
        for (auto it = projects.cbegin(); it != projects.cend(); ++it) {
            QCOMPARE(int(inMemory.value(it.key()).Kind), int(it->Kind));
            QCOMPARE(inMemory.value(it.key()).RecordId, it->RecordId);
        }
        // Keeps only the first hit of each project, in list order, because contains skips any
        // later hits. For "bau" this leaves one entry for project 1, of kind Projekt. For "xyz" it
        // stays empty, so both maps must be empty too.
        QHash<qint64, search::TProjectMatch> expected;
        for (const search::THit &h : found)
            if (!expected.contains(h.ProjectId)) expected.insert(h.ProjectId, {h.Kind, h.RecordId});
        QCOMPARE(projects.keys().size(), expected.size());
        for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
            QVERIFY(projects.contains(it.key()));
            QCOMPARE(int(projects.value(it.key()).Kind), int(it->Kind));
            QCOMPARE(projects.value(it.key()).RecordId, it->RecordId);
        }
    }

    // Drives the field as a user does. Ctrl+F focuses it, typing filters the project list, Return
    // opens the record of the chosen match, and Esc brings back the whole list. The label counts
    // matching projects out of the four seeded ones. The current project changes only when it no
    // longer matches.
    void theFieldFiltersTheListAndChoosingShowsTheMatch() {
        RecordsFixture f(Seed());
        QVERIFY(f.Start());
        TProjectSearchBar &bar = *f.Main().ProjectSearch;
        TIBDataSet *p = f.Dm().IBDataSetProjekt;
        RecordsFixture::ClickRow(f.Main().DBGridProjekte, 1);  // Garten
        QCOMPARE(p->FieldByName(QStringLiteral("ID")).AsInteger(), 2);

        QTest::keyClick(&f.Main(), Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(QApplication::focusWidget(), bar.EditSuche);
        // "GARTEN" matches Garten's name and a to-do of Müller Bau: two projects, hence two rows
        // and "2 von 4".
        TypeText(bar.EditSuche, QStringLiteral("GARTEN"));
        // The QTRY_ macros retry until the condition holds or a timeout ends the wait, so the list
        // may fill some time after the typing.
        QTRY_VERIFY(bar.Active());
        QCOMPARE(bar.Results->rowCount(), 2);
        QCOMPARE(bar.LabelTreffer->text(), QStringLiteral("2 von 4"));
        // Garten still matches: it stays current.
        QCOMPARE(p->FieldByName(QStringLiteral("ID")).AsInteger(), 2);

        bar.EditSuche->clear();
        // Only Müller Bau's appointment "Abnahme Dach" matches "dach".
        TypeText(bar.EditSuche, QStringLiteral("dach"));
        QTRY_COMPARE(bar.Results->rowCount(), 1);
        // Garten does not: the match becomes current.
        QCOMPARE(p->FieldByName(QStringLiteral("ID")).AsInteger(), 1);
        // Return in the field chooses the single result. The appointments tab becomes current,
        // with appointment 1 selected.
        QTest::keyClick(bar.EditSuche, Qt::Key_Return);
        QCOMPARE(f.Main().AdvPageControl->currentWidget(), f.Main().AdvTabSheetTermine);
        QCOMPARE(f.Dm().IBDataSetTermine->FieldByName(QStringLiteral("ID")).AsInteger(), 1);
        // The cursor went with it, so the record's keys work at once.
        QVERIFY(f.Main().AdvTabSheetTermine->isAncestorOf(QApplication::focusWidget()));

        // Choosing the other match of a project selects that record.
        bar.EditSuche->setFocus();
        // The whole text is selected so that the typed word replaces "dach" instead of being
        // appended to it.
        bar.EditSuche->selectAll();
        // "schlauch" matches only to-do 2, which also belongs to the already current Müller Bau.
        // This time Return must switch to the to-do tab instead of the appointments tab.
        TypeText(bar.EditSuche, QStringLiteral("schlauch"));
        QTRY_COMPARE(bar.Results->rowCount(), 1);
        QTest::keyClick(bar.EditSuche, Qt::Key_Return);
        QCOMPARE(f.Main().AdvPageControl->currentWidget(), f.Main().AdvTabSheetToDo);
        QCOMPARE(f.Dm().IBDataSetToDo->FieldByName(QStringLiteral("ID")).AsInteger(), 2);

        // Esc: the whole list again, the project still current.
        QTest::keyClick(bar.ListSuchergebnis, Qt::Key_Escape);
        QVERIFY(!bar.Active());
        QVERIFY(bar.EditSuche->text().isEmpty());
        QVERIFY(f.Main().DBGridProjekte->isVisible());
        QCOMPARE(p->FieldByName(QStringLiteral("ID")).AsInteger(), 1);
        // The grid's current row matches the dataset's record number, so the grid again points at
        // project 1.
        QCOMPARE(f.Main().DBGridProjekte->currentIndex().row(), p->RecNo());
    }

    // A Garten e-mail is still being edited when the search makes Müller Bau current. The change
    // must be written and committed, not dropped, and the search must then find the new address
    // and not the old one. After that, deleting Müller Bau removes its appointment from the
    // search, and the total drops to three.
    void aRecordBeingEditedIsWrittenNotDropped() {
        RecordsFixture f(Seed());
        QVERIFY(f.Start());
        TProjectSearchBar &bar = *f.Main().ProjectSearch;
        RecordsFixture::ClickRow(f.Main().DBGridProjekte, 1);  // Garten
        f.Main().AdvPageControl->setCurrentWidget(f.Main().AdvTabSheetEmail);
        RecordsFixture::Click(f.Email().BtnEdit);
        f.Email().DBAdvEditEmailadresse->selectAll();
        TypeText(f.Email().DBAdvEditEmailadresse, QStringLiteral("neu@gärtnerei.de"));
        QTest::keyClick(&f.Main(), Qt::Key_F, Qt::ControlModifier);
        TypeText(bar.EditSuche, QStringLiteral("dach"));
        QTRY_COMPARE(bar.Results->rowCount(), 1);
        // Another project became current: the changed address was written first.
        QCOMPARE(f.Dm().IBDataSetProjekt->FieldByName(QStringLiteral("ID")).AsInteger(), 1);
        QCOMPARE(f.Committed(QStringLiteral("select EMAILADRESSE from TBLEMAIL where ID = 1")).toString(),
                 QStringLiteral("neu@gärtnerei.de"));
        // The record is still in project 2: it was written where it was edited, not moved along
        // with the switch to project 1.
        QCOMPARE(f.Committed(QStringLiteral("select PROJEKTID from TBLEMAIL where ID = 1")).toInt(), 2);
        // What was written is found, what it replaced is not.
        bar.EditSuche->selectAll();
        // The new address is found when typed in capitals.
        TypeText(bar.EditSuche, QStringLiteral("NEU@GÄRT"));
        // (The list of the previous text also had one project: wait for this one.)
        QTRY_VERIFY(bar.Results->rowCount() == 1 && bar.Results->Rows().first().ProjectId == 2);
        bar.EditSuche->selectAll();
        TypeText(bar.EditSuche, QStringLiteral("info@"));
        // The replaced address no longer matches any project.
        QTRY_COMPARE(bar.LabelTreffer->text(), QStringLiteral("0 von 4"));

        // A deleted project takes its records out of the search.
        bar.Clear();
        // The search was cleared first, so this click lands on row 0 of the full list, which the
        // next check confirms as project 1.
        RecordsFixture::ClickRow(f.Main().DBGridProjekte, 0);  // Müller Bau
        QCOMPARE(f.Dm().IBDataSetProjekt->FieldByName(QStringLiteral("ID")).AsInteger(), 1);
        // The delete confirmation is answered Yes ahead of time.
        f.dialogs.AnswerMessage(mbYes);
        f.Main().BtnDelete->trigger();
        QTest::keyClick(&f.Main(), Qt::Key_F, Qt::ControlModifier);
        TypeText(bar.EditSuche, QStringLiteral("dach"));
        // The deleted project held the only "dach" record, and three projects remain.
        QTRY_COMPARE(bar.LabelTreffer->text(), QStringLiteral("0 von 3"));
    }

    // While the list is filtered to 'Leer', the main Edit button ends the search and shows the
    // grid again.
    void renamingAProjectShowsTheWholeList() {
        RecordsFixture f(Seed());
        QVERIFY(f.Start());
        TProjectSearchBar &bar = *f.Main().ProjectSearch;
        QTest::keyClick(&f.Main(), Qt::Key_F, Qt::ControlModifier);
        TypeText(bar.EditSuche, QStringLiteral("leer"));
        QTRY_COMPARE(bar.Results->rowCount(), 1);
        // A name typed into the list: the list itself is shown for it.
        RecordsFixture::Click(f.Main().BtnEdit);
        QVERIFY(!bar.Active());
        QVERIFY(f.Main().DBGridProjekte->isVisible());
    }
};

QTEST_MAIN(TestSearch)
#include "test_search.moc"
