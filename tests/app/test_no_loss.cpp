// What a user types and saves lands where it belongs, whichever way the
// command comes: driven by key events and clicks on the real window, checked
// through a second connection.

#include <QMenu>
#include <QtTest>

#include "../records/RecordsFixture.h"
#include "planning/window/PlannerDatePicker.h"
#include "planning/window/TermineTab.h"
#include "planning/window/ToDoTab.h"
#include "vault/core/LbBlowfish.h"
#include "vault/core/PasswordCipher.h"
#include "vault/window/AccessDataTab.h"

namespace {

// Passed to vault::DecipherPassword in StoredPasswordOf together with each stored KENNWORT value.
const QString kDigest(40, QLatin1Char('A'));  // the fixture's master digest

// Two projects (the list shows the newest first: Beta, Alpha), two to-dos and
// two appointments in Alpha, one access record in Alpha.
QStringList TwoProjects() {
    // Each generator is set to the highest ID seeded into its table, so the next value drawn from
    // it follows the seeded rows instead of colliding with them.
    return {QStringLiteral("insert into TBLPROJEKT (ID, PROJEKTNAME) values (1, 'Alpha')"),
            QStringLiteral("insert into TBLPROJEKT (ID, PROJEKTNAME) values (2, 'Beta')"),
            QStringLiteral("set generator GEN_TBLPROJEKT_ID to 2"),
            QStringLiteral("insert into TBLTODO (ID, BESCHREIBUNG, PROJEKTID) values (1, 'erstes', 1)"),
            QStringLiteral("insert into TBLTODO (ID, BESCHREIBUNG, PROJEKTID) values (2, 'zweites', 1)"),
            QStringLiteral("set generator GEN_TBLTODO_ID to 2"),
            QStringLiteral("insert into TBLTERMINE (ID, BESCHREIBUNG, TERMINDATUM, PROJEKTID) values (1, 'eins', '2026-01-05', 1)"),
            QStringLiteral("insert into TBLTERMINE (ID, BESCHREIBUNG, TERMINDATUM, PROJEKTID) values (2, 'zwei', '2026-01-06', 1)"),
            QStringLiteral("set generator GEN_TBLTERMINE_ID to 2"),
            QStringLiteral("insert into TBLZUGANGSDATEN (ID, USERID, PROJEKTID) values (1, 'alt', 1)"),
            QStringLiteral("set generator GEN_TBLZUGANGSDATEN_ID to 1")};
}

// Scans every row for the one whose ID column equals id and returns its row index, or -1 when no
// row has it; SelectProject hands that result straight to ClickRow.
int RowOfId(TIBDataSet *ds, qint64 id) {
    for (int r = 0; r < ds->RecordCount(); ++r)
        if (ds->RowValue(r, ds->FieldIndex(QStringLiteral("ID"))).toLongLong() == id) return r;
    return -1;
}

// Reads the ID of the data set's current record, whereas RowOfId looks through all rows; the tests
// use it to see which record a grid or command left current.
qint64 CurrentId(TIBDataSet *ds) { return ds->FieldByName(QStringLiteral("ID")).AsLargeInt(); }

// Sends the keys to whatever widget has focus at that moment, so each call depends on where the
// previous step left the cursor; the events that follow are run before the next check.
void Key(const QKeySequence &keys) {
    QTest::keySequence(QApplication::focusWidget(), keys);
    QApplication::processEvents();
}

// Changes the project as a user would, by clicking its row in the project grid instead of moving
// the data set directly; processing events afterwards lets the detail tabs react before anything
// is checked.
void SelectProject(RecordsFixture &f, qint64 id) {
    TIBDataSet *p = f.Dm().IBDataSetProjekt;
    RecordsFixture::ClickRow(f.Main().DBGridProjekte, RowOfId(p, id));
    QApplication::processEvents();
}

// The program on the two projects, started and active, with `project` current.
struct Started : RecordsFixture {
    // Seeds the two projects, starts the program and, only if that worked, activates the main
    // window and clicks the requested project; every test checks started before touching the
    // window.
    explicit Started(qint64 project = 1) : RecordsFixture(TwoProjects()) {
        started = Start();
        if (!started) return;
        // Focus-driven helpers such as Key rely on QApplication::focusWidget, which needs an
        // active window to report a widget.
        QApplication::setActiveWindow(&Main());
        SelectProject(*this, project);
    }
    // Switches the page control to the given tab and lets the resulting events run before a test
    // clicks or types inside it.
    void Show(QWidget *page) {
        Main().AdvPageControl->setCurrentWidget(page);
        QApplication::processEvents();
    }
    // Stays false when Start fails, in which case the constructor skips window activation and
    // project selection.
    bool started = false;
};

// Reads the saved column through Committed, so only data that really reached the database counts;
// a null column returns the marker "<null>" instead of deciphering, so a failed comparison shows
// that nothing was stored.
QString StoredPasswordOf(RecordsFixture &f, const QString &userId) {
    const QVariant stored =
        f.Committed(QStringLiteral("select KENNWORT from TBLZUGANGSDATEN where USERID = '%1'").arg(userId));
    if (stored.isNull()) return QStringLiteral("<null>");
    TLbBlowfish cipher;
    return vault::DecipherPassword(cipher, kDigest, stored.toString());
}

}  // namespace

class TestNoLoss : public QObject {
    Q_OBJECT
private slots:
    // Clears the active window before each test function so focus left by the previous test does
    // not carry over; Started activates the window again.
    void init() { QApplication::setActiveWindow(nullptr); }

    // A password typed and never left by Tab or the mouse is enciphered by
    // whatever command posts the record.
    void aTypedPasswordIsTakenByEveryCommand_data() {
        QTest::addColumn<QString>("record");   // "new" or "existing"
        QTest::addColumn<QString>("command");
        // Crosses both record kinds with the six commands, giving twelve rows named like "new
        // record, Ctrl+S".
        for (const char *record : {"new", "existing"})
            for (const char *command : {"Ins", "Ctrl+N", "plus button", "context entry", "Ctrl+S", "other project"})
                QTest::newRow(qPrintable(QStringLiteral("%1 record, %2").arg(QLatin1String(record), QLatin1String(command))))
                    << QString::fromLatin1(record) << QString::fromLatin1(command);
    }
    void aTypedPasswordIsTakenByEveryCommand() {
        QFETCH(QString, record);
        QFETCH(QString, command);
        Started f;
        QVERIFY(f.started);
        TfrmMain &w = f.Main();
        TAccessDataTab &tab = *w.AccessData;
        w.DBGridProjekte->setFocus();
        // Ctrl+1 goes out from the project grid; the checks below expect the following keys to
        // reach the access data tab.
        Key(QKeySequence(QStringLiteral("Ctrl+1")));
        if (record == QLatin1String("new")) {
            // Ins has to open a new record with the cursor already in the user ID field; the
            // existing-record path uses F2 and checks the edit state instead.
            Key(QKeySequence(Qt::Key_Insert));
            QCOMPARE(QApplication::focusWidget(), tab.DBEditUserID);
            TypeText(tab.DBEditUserID, QStringLiteral("neu"));
        } else {
            Key(QKeySequence(Qt::Key_F2));
            QCOMPARE(f.Dm().IBDataSetZugangsdaten->State(), TDataSetState::dsEdit);
        }
        // Both paths must leave the cursor in the user ID field so that one Tab lands in the
        // password field.
        QCOMPARE(QApplication::focusWidget(), tab.DBEditUserID);
        Key(QKeySequence(Qt::Key_Tab));
        QCOMPARE(QApplication::focusWidget(), tab.DBEditKennwort);
        // The password is typed but the field is never left, so whatever posts the record has to
        // take the text still in the editor.
        TypeText(tab.DBEditKennwort, QStringLiteral("Geheim!1"));
        // Three rows need a click, an action trigger or a project switch; the remaining rows name
        // a key sequence, which QKeySequence parses from the text, such as "Ctrl+S" or "Ins".
        if (command == QLatin1String("plus button")) RecordsFixture::Click(tab.BtnInsertZugangsdaten);
        else if (command == QLatin1String("context entry")) tab.Zugangsdatenhinzufgen1->trigger();
        else if (command == QLatin1String("other project")) SelectProject(f, 2);
        else Key(QKeySequence(command));
        QApplication::processEvents();
        // A new record is stored under the typed "neu", an edited one under the seeded "alt".
        const QString user = record == QLatin1String("new") ? QStringLiteral("neu") : QStringLiteral("alt");
        // The stored value is deciphered with the fixture digest before comparing, so it must
        // equal the typed password after enciphering.
        QCOMPARE(StoredPasswordOf(f, user), QStringLiteral("Geheim!1"));
        // The fixture's count of unexpected dialogs must stay zero for every command.
        QCOMPARE(f.dialogs.Unexpected, 0);
    }

    // A cancelled insert (or a deleted unsaved row) hands the current row
    // back to the one that was current before.
    void aCancelledInsertKeepsTheRowThatWasCurrent_data() {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("firstId");   // made current first
        // Project rows pass firstId to Started; detail-list rows click that ID in their grid.
        QTest::newRow("projects, Ctrl+N then Esc, newest") << "projects" << "keys" << 2;
        QTest::newRow("projects, Ctrl+N then Esc, oldest") << "projects" << "keys" << 1;
        QTest::newRow("projects, button then cancel") << "projects" << "buttons" << 1;
        QTest::newRow("to-dos, + then cancel, first row") << "todo" << "buttons" << 1;
        QTest::newRow("to-dos, + then cancel, second row") << "todo" << "buttons" << 2;
        QTest::newRow("to-dos, Ins then Esc") << "todo" << "keys" << 1;
        QTest::newRow("to-dos, + then delete") << "todo" << "delete" << 1;
        QTest::newRow("appointments, + then cancel") << "termine" << "buttons" << 1;
        QTest::newRow("appointments, Ins then Esc") << "termine" << "keys" << 2;
        QTest::newRow("appointments, + then delete") << "termine" << "delete" << 1;
    }
    void aCancelledInsertKeepsTheRowThatWasCurrent() {
        QFETCH(QString, list);
        QFETCH(QString, how);
        QFETCH(int, firstId);
        // Detail lists always start in project 1, the only project holding to-dos and
        // appointments.
        Started f(list == QLatin1String("projects") ? firstId : 1);
        QVERIFY(f.started);
        TfrmMain &w = f.Main();
        TDataModule1 &dm = f.Dm();
        TIBDataSet *ds = dm.IBDataSetProjekt;
        TDBGridView *grid = w.DBGridProjekte;
        // Defaults to the project grid, data set and actions; the to-do and appointment branches
        // swap in those of their tab.
        QAction *insert = w.BtnInsert, *cancel = w.BtnProjektAbbrechen, *del = w.BtnDelete;
        if (list == QLatin1String("todo")) {
            w.AdvPageControl->setCurrentWidget(w.AdvTabSheetToDo);
            ds = dm.IBDataSetToDo;
            grid = w.ToDoTab->Grid;
            insert = w.ToDoTab->BtnInsert, cancel = w.ToDoTab->BtnAbbrechen, del = w.ToDoTab->BtnDelete;
        } else if (list == QLatin1String("termine")) {
            w.AdvPageControl->setCurrentWidget(w.AdvTabSheetTermine);
            ds = dm.IBDataSetTermine;
            grid = w.TermineTab->Grid;
            insert = w.TermineTab->BtnInsert, cancel = w.TermineTab->BtnAbbrechen, del = w.TermineTab->BtnDelete;
        }
        QApplication::processEvents();
        // Started already made the project current, so only detail lists need a click here.
        if (list != QLatin1String("projects")) RecordsFixture::ClickRow(grid, RowOfId(ds, firstId));
        QApplication::processEvents();
        QCOMPARE(CurrentId(ds), qint64(firstId));
        // Row count before the insert; it must come back unchanged, showing no row was left
        // behind.
        const int rows = ds->RecordCount();
        if (how == QLatin1String("keys")) {
            grid->setFocus();
            // The project list is driven with Ctrl+N, the detail lists with Ins.
            Key(QKeySequence(list == QLatin1String("projects") ? QStringLiteral("Ctrl+N") : QStringLiteral("Ins")));
            QCOMPARE(ds->State(), TDataSetState::dsInsert);
            Key(QKeySequence(Qt::Key_Escape));
        } else {
            RecordsFixture::Click(insert);
            QApplication::processEvents();
            QCOMPARE(ds->State(), TDataSetState::dsInsert);
            if (how == QLatin1String("delete")) {
                QWidget *first = list == QLatin1String("todo") ? static_cast<QWidget *>(w.ToDoTab->DBAdvEditToDoItem)
                                                               : w.TermineTab->DBAdvEditTerminbeschreibung;
                // The unsaved row gets a value, which the delete question checked below has to
                // name.
                TypeText(first, QStringLiteral("weg"));
                // The delete button is off while adding; the context entry is not.
                QVERIFY(!del->isEnabled());
                QMenu *menu = list == QLatin1String("todo") ? w.PopupMenuToDo : w.PopupMenuTermine;
                QAction *entry = nullptr;
                // Takes the last menu action whose text ends in "löschen"; when there is none, the
                // QVERIFY below ends the test.
                for (QAction *a : menu->actions())
                    if (a->text().endsWith(QStringLiteral("löschen"))) entry = a;
                QVERIFY(entry);
                // The answer is queued before triggering, because the question comes up while the
                // action runs.
                f.dialogs.AnswerMessage(mbYes);
                entry->trigger();
                QCOMPARE(f.dialogs.Messages().size(), 1);
                // Only the last 20 characters are compared; the typed "weg" is expected there in
                // capitals.
                QCOMPARE(f.dialogs.Messages().first().Text.right(20), QStringLiteral("WEG gelöscht werden?"));
            } else {
                RecordsFixture::Click(cancel);
            }
        }
        QApplication::processEvents();
        // After any of the paths the data set must be browsing again with the same count and
        // current ID, and the grid row must match RecNo so grid and data set agree.
        QCOMPARE(ds->State(), TDataSetState::dsBrowse);
        QCOMPARE(ds->RecordCount(), rows);
        QCOMPARE(CurrentId(ds), qint64(firstId));
        QCOMPARE(grid->currentIndex().row(), ds->RecNo());
        // Once the queued work of the grid has run, it still holds.
        QTest::qWait(20);
        QCOMPARE(CurrentId(ds), qint64(firstId));
        if (list == QLatin1String("projects")) {
            // The detail lists follow the project that is current.
            QCOMPARE(dm.IBDataSetToDo->RecordCount(), firstId == 1 ? 2 : 0);
        }
    }

    // Choosing another project while a record of the current one is being
    // added writes it to its own project, as moving to another row does; an
    // untouched new record is dropped without a row.
    void switchingProjectKeepsTheRecordBeingAdded_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("typed");
        QTest::addColumn<QString>("check");  // select counting the stored row in project 1
        // Each kind pairs with a count query on the text the test types for it; five kinds, each
        // typed and untouched, make ten rows.
        const std::pair<const char *, const char *> kinds[] = {
            {"email", "select count(*) from TBLEMAIL where EMAILADRESSE = 'neu@c.de' and PROJEKTID = 1"},
            {"phone", "select count(*) from TBLTELEFON where TELEFONNUMMER = '0711 1' and PROJEKTID = 1"},
            {"todo", "select count(*) from TBLTODO where BESCHREIBUNG = 'neues' and PROJEKTID = 1"},
            {"termine", "select count(*) from TBLTERMINE where BESCHREIBUNG = 'neuer' and PROJEKTID = 1"},
            {"access", "select count(*) from TBLZUGANGSDATEN where USERID = 'neu' and PROJEKTID = 1"}};
        for (const auto &[kind, check] : kinds) {
            QTest::newRow(qPrintable(QStringLiteral("%1, typed").arg(QLatin1String(kind)))) << kind << true << check;
            QTest::newRow(qPrintable(QStringLiteral("%1, untouched").arg(QLatin1String(kind)))) << kind << false << check;
        }
    }
    void switchingProjectKeepsTheRecordBeingAdded() {
        QFETCH(QString, kind);
        QFETCH(bool, typed);
        QFETCH(QString, check);
        Started f;
        QVERIFY(f.started);
        TfrmMain &w = f.Main();
        // Bundles the page, insert action, first field, text and data set of one kind, so a single
        // body serves all five.
        struct Tab {
            QWidget *page;
            QAction *insert;
            QLineEdit *field;
            QString text;
            TIBDataSet *ds;
        };
        TDataModule1 &dm = f.Dm();
        // Any kind not matched by the first four tests falls through to access data.
        const Tab tab = kind == QLatin1String("email")   ? Tab{w.AdvTabSheetEmail, f.Email().BtnInsert, f.Email().DBAdvEditEmailadresse, QStringLiteral("neu@c.de"), dm.IBDataSetEmail}
                        : kind == QLatin1String("phone") ? Tab{w.AdvTabSheetTelefon, f.Telefon().BtnInsert, f.Telefon().DBAdvEditTelefonnummer, QStringLiteral("0711 1"), dm.IBDataSetTelefon}
                        : kind == QLatin1String("todo")  ? Tab{w.AdvTabSheetToDo, w.ToDoTab->BtnInsert, w.ToDoTab->DBAdvEditToDoItem, QStringLiteral("neues"), dm.IBDataSetToDo}
                        : kind == QLatin1String("termine") ? Tab{w.AdvTabSheetTermine, w.TermineTab->BtnInsert, w.TermineTab->DBAdvEditTerminbeschreibung, QStringLiteral("neuer"), dm.IBDataSetTermine}
                                                           : Tab{w.AdvTabSheetZugangsdaten, w.AccessData->BtnInsertZugangsdaten, w.AccessData->DBEditUserID, QStringLiteral("neu"), dm.IBDataSetZugangsdaten};
        f.Show(tab.page);
        // Takes the fourth space-separated word of the check query: for "select count(*) from
        // TBLEMAIL where ..." the words 0 to 3 are select, count(*), from and TBLEMAIL.
        const QString table = check.section(QLatin1Char(' '), 3, 3);
        // Counts the whole table, so the last check shows an untouched insert added no row
        // anywhere, not only none in project 1.
        const int before = f.Committed(QStringLiteral("select count(*) from ") + table).toInt();
        RecordsFixture::Click(tab.insert);
        QApplication::processEvents();
        QCOMPARE(tab.ds->State(), TDataSetState::dsInsert);
        // Untouched rows leave the new record with nothing typed.
        if (typed) TypeText(tab.field, tab.text);
        SelectProject(f, 2);
        QCOMPARE(CurrentId(dm.IBDataSetProjekt), qint64(2));
        QCOMPARE(tab.ds->State(), TDataSetState::dsBrowse);
        // A typed record must be committed under project 1, where it was begun, even though
        // project 2 is current now.
        QCOMPARE(f.Committed(check).toInt(), typed ? 1 : 0);
        QCOMPARE(f.Committed(QStringLiteral("select count(*) from ") + table).toInt(), before + (typed ? 1 : 0));
        // No message may appear, neither a question nor an error.
        QCOMPARE(f.dialogs.Messages().size(), 0);
    }

    // A record that cannot be written keeps its project current and stays
    // in editing with what was typed; the refusal shows once.
    void aRefusedRecordKeepsItsProject() {
        Started f;
        QVERIFY(f.started);
        TfrmMain &w = f.Main();
        f.Show(w.AdvTabSheetToDo);
        RecordsFixture::Click(w.ToDoTab->BtnInsert);
        TypeText(w.ToDoTab->DBAdvEditToDoItem, QStringLiteral("neues"));
        // The date field gets text the program refuses with the message checked below, so the
        // to-do cannot be written.
        TypeText(w.ToDoTab->PlannerDatePickerToDo->Edit(), QStringLiteral("morgen"));
        SelectProject(f, 2);
        // The switch to project 2 is held back: project 1 stays current and the grid row still
        // matches the data set.
        QCOMPARE(CurrentId(f.Dm().IBDataSetProjekt), qint64(1));
        QCOMPARE(w.DBGridProjekte->currentIndex().row(), f.Dm().IBDataSetProjekt->RecNo());
        QCOMPARE(f.Dm().IBDataSetToDo->State(), TDataSetState::dsInsert);
        QCOMPARE(w.ToDoTab->DBAdvEditToDoItem->text(), QStringLiteral("neues"));
        QCOMPARE(f.dialogs.Messages().size(), 1);
        QVERIFY(f.dialogs.Messages().first().Text.contains(QStringLiteral("\"morgen\" ist kein gültiges Datum")));
        // Only the two seeded to-dos are committed.
        QCOMPARE(f.Committed(QStringLiteral("select count(*) from TBLTODO")).toInt(), 2);
    }

    // A date entry that holds no date says so once, however the save comes.
    void theDateRefusalShowsOnce_data() {
        QTest::addColumn<QString>("how");
        // Return and Ctrl+S are sent while the date field has focus; the button row clicks Save;
        // the Tab row leaves the field first and then saves.
        QTest::newRow("Enter in the date field") << "Return";
        QTest::newRow("Ctrl+S in the date field") << "Ctrl+S";
        QTest::newRow("the save button") << "button";
        QTest::newRow("Tab to the next field, then save") << "Tab";
    }
    void theDateRefusalShowsOnce() {
        QFETCH(QString, how);
        Started f;
        QVERIFY(f.started);
        TfrmMain &w = f.Main();
        f.Show(w.AdvTabSheetToDo);
        RecordsFixture::Click(w.ToDoTab->BtnInsert);
        QApplication::processEvents();
        TypeText(w.ToDoTab->DBAdvEditToDoItem, QStringLiteral("neues"));
        QLineEdit *date = w.ToDoTab->PlannerDatePickerToDo->Edit();
        date->setFocus(Qt::TabFocusReason);
        TypeText(date, QStringLiteral("Montag"));
        if (how == QLatin1String("button")) {
            RecordsFixture::Click(w.BtnSave);
        } else if (how == QLatin1String("Tab")) {
            Key(QKeySequence(Qt::Key_Tab));
            // Leaving the field already shows the refusal once; clearing the log lets the later
            // count cover only what Ctrl+S adds.
            QCOMPARE(f.dialogs.Messages().size(), 1);  // leaving the field
            f.dialogs.Clear();
            Key(QKeySequence(QStringLiteral("Ctrl+S")));
        } else {
            Key(QKeySequence(how));
        }
        // The refusal's box on screen takes the focus from the window, and
        // gives it back once closed.
        QFocusEvent away(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
        // The final checks require that this focus loss does not raise the refusal a second time.
        QApplication::sendEvent(date, &away);
        QApplication::processEvents();
        // Gives timer-queued work a chance to run before the messages are counted.
        QTest::qWait(20);
        QStringList shown;
        for (const TDialogCall &c : f.dialogs.Messages()) shown << c.Text;
        // On failure the message lists every text shown, joined by " | ".
        QVERIFY2(shown.size() == 1, qPrintable(shown.join(QStringLiteral(" | "))));
        QCOMPARE(f.dialogs.Messages().first().Text,
                 QStringLiteral("\"Montag\" ist kein gültiges Datum. Bitte als TT.MM.JJJJ eingeben oder das Feld leeren."));
        // The insert stays open and nothing new reaches TBLTODO.
        QCOMPARE(f.Dm().IBDataSetToDo->State(), TDataSetState::dsInsert);
        QCOMPARE(f.Committed(QStringLiteral("select count(*) from TBLTODO")).toInt(), 2);
    }

    // A new or opened record takes the cursor to its first field, wherever
    // the cursor was and whichever way the command came.
    void aNewRecordTakesTheCursorToItsFirstField_data() {
        QTest::addColumn<QString>("tab");
        QTest::addColumn<QString>("start");  // where the cursor is before the command
        QTest::addColumn<QString>("command");
        // "saved" rows commit the record with Ctrl+S and put the cursor back in the last field
        // before the command; "adding" rows send the command with the record still open.
        QTest::newRow("access: Ins in the remark of a record being added") << "access" << "remark, adding" << "Ins";
        QTest::newRow("access: Ctrl+N in the remark of a record being added") << "access" << "remark, adding" << "Ctrl+N";
        QTest::newRow("access: Ins after saving from the remark") << "access" << "remark, saved" << "Ins";
        QTest::newRow("access: F2 after saving from the remark") << "access" << "remark, saved" << "F2";
        QTest::newRow("access: the plus button from the remark") << "access" << "remark, adding" << "button";
        QTest::newRow("to-do: Ctrl+N in the date field") << "todo" << "date, adding" << "Ctrl+N";
        QTest::newRow("to-do: F2 after saving from the date field") << "todo" << "date, saved" << "F2";
        QTest::newRow("to-do: Ins after saving from the date field") << "todo" << "date, saved" << "Ins";
    }
    void aNewRecordTakesTheCursorToItsFirstField() {
        QFETCH(QString, tab);
        QFETCH(QString, start);
        QFETCH(QString, command);
        Started f;
        QVERIFY(f.started);
        TfrmMain &w = f.Main();
        const bool access = tab == QLatin1String("access");
        f.Show(access ? w.AdvTabSheetZugangsdaten : w.AdvTabSheetToDo);
        QAction *insert = access ? w.AccessData->BtnInsertZugangsdaten : w.ToDoTab->BtnInsert;
        // The first and last fields are the user ID and remark for access data, and the item text
        // and date edit for to-dos.
        QWidget *first = access ? static_cast<QWidget *>(w.AccessData->DBEditUserID) : w.ToDoTab->DBAdvEditToDoItem;
        QWidget *last = access ? static_cast<QWidget *>(w.AccessData->DBMemoBemerkung) : w.ToDoTab->PlannerDatePickerToDo->Edit();
        RecordsFixture::Click(insert);
        QApplication::processEvents();
        // QTRY_COMPARE retries for a while, since the focus may arrive through queued events.
        QTRY_COMPARE(QApplication::focusWidget(), first);
        TypeText(first, QStringLiteral("eins"));
        last->setFocus(Qt::TabFocusReason);
        // Only the access remark gets text; the to-do date field is left empty.
        if (access) TypeText(last, QStringLiteral("Bemerkung"));
        if (start.endsWith(QLatin1String("saved"))) {
            Key(QKeySequence(QStringLiteral("Ctrl+S")));
            // The saved record must be committed with "eins" before the command is sent.
            QCOMPARE(f.Committed(QStringLiteral("select count(*) from %1 where %2 = 'eins'")
                                     .arg(access ? QStringLiteral("TBLZUGANGSDATEN") : QStringLiteral("TBLTODO"),
                                          access ? QStringLiteral("USERID") : QStringLiteral("BESCHREIBUNG")))
                         .toInt(),
                     1);
            last->setFocus(Qt::TabFocusReason);  // clicked into the locked field
        }
        QCOMPARE(QApplication::focusWidget(), last);
        if (command == QLatin1String("button")) RecordsFixture::Click(insert);
        else Key(QKeySequence(command));
        QApplication::processEvents();
        // Any editing state passes, since Ins, Ctrl+N and the button insert while F2 edits.
        QVERIFY(IsEditing((access ? f.Dm().IBDataSetZugangsdaten : f.Dm().IBDataSetToDo)->State()));
        QTRY_COMPARE(QApplication::focusWidget(), first);
        // What is typed next lands in the first field.
        TypeText(QApplication::focusWidget(), QStringLiteral("zwei"));
        // endsWith allows text the field already held, as when F2 reopens the saved "eins".
        QVERIFY(static_cast<QLineEdit *>(first)->text().endsWith(QStringLiteral("zwei")));
        // The whole run must pass without any unexpected dialog.
        QCOMPARE(f.dialogs.Unexpected, 0);
    }
};

// QTEST_MAIN creates the QApplication that the focusWidget and processEvents calls need and runs
// each private slot once per data row.
QTEST_MAIN(TestNoLoss)
#include "test_no_loss.moc"
