// Moving in and the calendar export in the running program: Projekt ->
// "Importieren …" asks for the file and the master password and shows what
// will be stored and skipped before anything is; the tabs ToDo and Termine
// write the current project's calendar.

#include <QtTest>

#include "app/window/MainWindow.h"
#include "app/window/Startup.h"
#include "store/core/DataModule.h"
#include "store/core/SqlStatement.h"
#include "support/Committed.h"
#include "support/ProgramFolder.h"
#include "support/window/ScriptedWindowDialogs.h"
#include "vault/core/HardenedVault.h"

namespace {

// The master password the vault is created with and the answer given to the import's password
// prompt. Any other text takes the wrong-password path.
const QString kMaster = QStringLiteral("Umzug-2026");

// Short wrapper around ExecCommitted for the setup statements; the parameters default to none.
void Exec(const QString &database, const QString &sql, const TRowValues &params = {}) {
    ExecCommitted(database, sql, params);
}

// The program on a hardened vault with one project, "Haus", that has an
// appointment and a to-do.
struct Program {
    // Members are built in declaration order, so folder exists before Db() is used here. The
    // dialogs are installed before the program starts, so every dialog it opens is scripted. The
    // vault, project, appointment and to-do rows are written first, and the application is created
    // last on the prepared database.
    Program() : dialogs(TScriptedWindowDialogs::Install()) {
        const auto header = vault::hardened::Create(kMaster, {1, 8192 * 1024});
        // The table keeps the vault's mark instead of a password, together with the format number
        // and the header text, so that kMaster opens the vault.
        Exec(Db(), QStringLiteral("update TBLALLGEMEIN set MASTERKENNWORT = ?, FORMATVERSION = ?, TRESORSCHLUESSEL = ?"),
             {QString::fromLatin1(vault::hardened::kMasterMark), vault::hardened::kFormat, header.ToText()});
        // The appointment and to-do below refer to project 1, which gen_id must give on the fresh
        // database.
        Exec(Db(), QStringLiteral("insert into TBLPROJEKT (ID, PROJEKTNAME) values (gen_id(GEN_TBLPROJEKT_ID, 1), 'Haus')"));
        Exec(Db(), QStringLiteral("insert into TBLTERMINE (ID, TERMINDATUM, BESCHREIBUNG, PROJEKTID) values (1, '2026-11-14', 'Zahnarzt', 1)"));
        Exec(Db(), QStringLiteral("insert into TBLTODO (ID, BESCHREIBUNG, FORTSCHRITT, ERLEDIGT, BISTERMIN, PROJEKTID) values (1, 'Dach', 25, 0, '2026-12-01', 1)"));
        // The application name ends in the test folder's own name, so each Program gets a
        // different name. chopped(1) removes the trailing separator from Path; without it fileName
        // would be empty.
        app = std::make_unique<TTresoroApp>(folder.ProgramFile(), QStringList{},
                                            QStringLiteral("TresoroTest-") + QFileInfo(folder.Path().chopped(1)).fileName());
    }
    // The application is destroyed explicitly before the folder and the scripted dialogs it uses.
    ~Program() { app.reset(); }
    QString Db() const { return folder.File(QStringLiteral("tresoro.gdb")); }
    // The table name is pasted into the query, so only fixed names from this file are passed.
    int Count(const char *table) const { return CommittedValue(Db(), QStringLiteral("select count(*) from %1").arg(QLatin1String(table))).toInt(); }
    TfrmMain &Main() { return *app->frmMain; }

    TestProgramFolder folder;
    TScriptedDialogs &dialogs;
    std::unique_ptr<TTresoroApp> app;
};

// Returns the path even when the file could not be opened; such a failure only shows later, when
// the import reads it.
QString WriteFile(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(bytes);
    return path;
}

}  // namespace

class TestImportWindow : public QObject {
    Q_OBJECT
private slots:
    void importShowsWhatHappensBeforeStoring() {
        Program p;
        QVERIFY(p.app->Start());
        const QString file = WriteFile(p.folder.File(QStringLiteral("kp.xml")),
                                       "<KeePassFile><Root><Group><Name>Passwords</Name>"
                                       "<Entry><String><Key>UserName</Key><Value>kunde</Value></String>"
                                       "<String><Key>Password</Key><Value>eins</Value></String></Entry>"
                                       "<Group><Name>Haus</Name><Entry><String><Key>Title</Key><Value>Strom</Value></String>"
                                       "<String><Key>UserName</Key><Value>zaehler</Value></String>"
                                       "<String><Key>Password</Key><Value>zwei</Value></String></Entry>"
                                       "<Entry><String><Key>UserName</Key><Value>\xe4\xb8\xad</Value></String></Entry>"
                                       "</Group></Group></Root></KeePassFile>");
        // Declined: the summary was shown, nothing is stored.
        p.dialogs.AnswerFile(file);
        // Answers are taken in the order the import asks: the file, then the master password, then
        // the yes/no on the summary, where mbNo declines.
        p.dialogs.AnswerInput(kMaster);
        p.dialogs.AnswerMessage(mbNo);
        p.Main().TBItemImportieren->trigger();
        // Unexpected counts dialogs that found no queued answer, so zero means the import asked
        // exactly these three.
        QCOMPARE(p.dialogs.Unexpected, 0);
        // The last dialog is the summary question; the one before it is the password prompt, which
        // must mask what is typed.
        const TDialogCall question = p.dialogs.Calls.last();
        QCOMPARE(question.Caption, QStringLiteral("Zugangsdaten importieren"));
        QCOMPARE(question.Icon, TMsgIcon::Question);
        // Lines in the summary are separated by CR LF, and each group's names follow indented. Of
        // three entries, the first goes to a new project "Passwords", the second to the existing
        // "Haus", and the third is refused for a character in its user ID.
        for (const char *part : {"Import aus \"kp.xml\": 3 Einträge gelesen", "2 Zugangsdaten werden gespeichert",
                                 "1 Projekt wird angelegt\r\n    \"Passwords\"", "1 vorhandenes Projekt erhält Einträge\r\n    \"Haus\"",
                                 "1 Eintrag passt nicht und wird nicht gespeichert\r\n    Eintrag 3 (\"中\"): UserID: Das Zeichen",
                                 "Sollen die übrigen 2 Zugangsdaten jetzt gespeichert werden?"})
            QVERIFY2(question.Text.contains(QString::fromUtf8(part)), qPrintable(question.Text));
        QVERIFY(p.dialogs.Calls.at(p.dialogs.Calls.size() - 2).Masked);
        QCOMPARE(p.Count("TBLZUGANGSDATEN"), 0);
        QCOMPARE(p.Main().CurrentStatusMessage(), QStringLiteral("Import wurde abgebrochen, nichts wurde gespeichert"));

        // Confirmed: stored at once, and the project list shows the new project.
        p.dialogs.Clear();
        p.dialogs.AnswerFile(file);
        p.dialogs.AnswerInput(kMaster);
        p.dialogs.AnswerMessage(mbYes);
        p.Main().TBItemImportieren->trigger();
        QCOMPARE(p.dialogs.Unexpected, 0);
        // Two credentials, plus the new project beside "Haus". The project data set must already
        // show both without a reload by the test.
        QCOMPARE(p.Count("TBLZUGANGSDATEN"), 2);
        QCOMPARE(p.Count("TBLPROJEKT"), 2);
        QCOMPARE(p.app->DataModule1->IBDataSetProjekt->RecordCount(), 2);
        QCOMPARE(p.Main().CurrentStatusMessage(), QStringLiteral("Import: 2 Zugangsdaten gespeichert, neue Projekte: 1"));

        // A wrong master password stores nothing and says so.
        p.dialogs.Clear();
        p.dialogs.AnswerFile(file);
        // With a wrong password no yes/no answer is queued, because the import stops at the error
        // message. The count stays at the two stored earlier.
        p.dialogs.AnswerInput(QStringLiteral("falsch"));
        p.Main().TBItemImportieren->trigger();
        QCOMPARE(p.dialogs.Calls.last().Text, QStringLiteral("falsches Masterkennwort!"));
        QCOMPARE(p.Count("TBLZUGANGSDATEN"), 2);
    }

    // Both tabs offer the current project's calendar.
    void tabsExportTheCalendar_data() {
        // Each row names, by object name, the export action of one tab.
        QTest::addColumn<QString>("entry");
        QTest::newRow("ToDo") << QStringLiteral("ToDoICalendarExport");
        QTest::newRow("Termine") << QStringLiteral("TermineICalendarExport");
    }
    void tabsExportTheCalendar() {
        QFETCH(QString, entry);
        Program p;
        QVERIFY(p.app->Start());
        // The action is looked up by object name anywhere under the main window.
        auto *action = p.Main().findChild<QAction *>(entry);
        QVERIFY(action);
        QCOMPARE(action->text(), QStringLiteral("Als iCalendar exportieren …"));
        const QString target = p.folder.File(QStringLiteral("haus"));
        // The chosen name has no extension, and the export appends ".ics".
        p.dialogs.AnswerFile(target);
        action->trigger();
        QCOMPARE(p.dialogs.Unexpected, 0);
        QCOMPARE(p.dialogs.Calls.last().Kind, QStringLiteral("save"));
        QFile f(target + QStringLiteral(".ics"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray ics = f.readAll();
        // iCalendar lines end in CR LF, and both items carry the project's name as CATEGORIES. The
        // to-do's due date 2026-12-01 becomes DUE;VALUE=DATE:20261201, and its progress 25 becomes
        // PERCENT-COMPLETE:25.
        QVERIFY(ics.contains("SUMMARY:Zahnarzt\r\nCATEGORIES:Haus\r\n"));
        QVERIFY(ics.contains("SUMMARY:Dach\r\nCATEGORIES:Haus\r\nDUE;VALUE=DATE:20261201\r\nPERCENT-COMPLETE:25\r\n"));
        // The status line counts both kinds of item and names only the file, not its folder.
        QCOMPARE(p.Main().CurrentStatusMessage(), QStringLiteral("1 Termine und 1 ToDos von Projekt Haus wurden als iCalendar exportiert (haus.ics)"));
    }
};

QTEST_MAIN(TestImportWindow)
#include "test_import_window.moc"
