// The rules of the records and the vault driven without any window, as a
// terminal program would drive them: this program links the core libraries
// and Qt Core alone, so a rule that needs a widget does not even link.
// A master password is created, a project and an access record saved, the
// password revealed, the master password changed, the record deleted; every
// step is checked against a second connection.

#include <QCoreApplication>
#include <cstdio>
#include <stdexcept>

#include "platform/core/Cp1252.h"
#include "records/core/SaveCommand.h"
#include "store/core/DataModule.h"
#include "store/core/Shell.h"
#include "store/core/SqlStatement.h"
#include "support/Committed.h"
#include "support/ProgramFolder.h"
#include "support/ScriptedDialogs.h"
#include "vault/core/AccessDataRules.h"
#include "vault/core/LbSHA1.h"
#include "vault/core/MasterPassword.h"
#include "vault/core/VaultKeys.h"
#include "vault/core/PasswordCipher.h"

namespace {
// Counts failed checks. Every step still runs and prints, and main returns 1 if any failed.
int failures = 0;

// Prints PASS or FAIL with the description to stdout; a failure only raises the count.
void Check(bool ok, const char *what) {
    std::printf("%s: %s\n", ok ? "PASS" : "FAIL", what);
    if (!ok) ++failures;
}

// A shell with no widgets. It keeps the status text, log lines, save flag and error texts in
// public fields that the checks read afterwards. An end-program request only sets ended.
class TSmallShell : public TShell {
public:
    void StatusMessage(const QString &text) override { status = text; }
    QString CurrentStatusMessage() const override { return status; }
    void LogLine(const QString &message) override { log << message; }
    void SetSaveEnabled(bool enabled) override { save = enabled; }
    bool SaveEnabled() const override { return save; }
    void ShowError(const std::exception &e) override { errors << QString::fromStdString(e.what()); }
    void EndProgram() override { ended = true; }
    QString status;
    QStringList log, errors;
    bool save = false, ended = false;
};
}  // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    try {
        // Called before any vault work, so every key made below uses this test cost.
        vault::hardened::UseCostForTests({1, 8192 * 1024});
        TestProgramFolder folder;
        const QString db = folder.File(QStringLiteral("tresoro.gdb"));
        // Installed before the rules run, so boxes such as the delete question take the queued
        // scripted answers.
        TScriptedDialogs &dialogs = TScriptedDialogs::Install();
        TSmallShell shell;
        TVaultState state;
        TLbSHA1 sha;
        TDataModule1 dm(folder.ProgramFile());
        dm.OpenDatabase();
        // Both rules share dm, shell and state. The old key later placed in state is therefore
        // seen by the master-password rules.
        TMasterPassword master(dm, shell, state);
        TAccessDataRules access(dm, shell, state);

        // The first master password.
        master.StartEditingRow();
        // The column checked next must hold the hardened mark, not text taken from the typed word.
        master.SaveDigest(sha, QStringLiteral("Erstes-Wort"));
        Check(CommittedValue(db, QStringLiteral("select MASTERKENNWORT from TBLALLGEMEIN")).toString() ==
                  QLatin1String(vault::hardened::kMasterMark),
              "the first master password makes a hardened vault");

        // A project and an access record, saved by the save command.
        dm.IBDataSetProjekt->Insert();
        dm.IBDataSetProjekt->FieldByName(QStringLiteral("PROJEKTNAME")).SetValue(QStringLiteral("Bank"));
        SaveAll(dm, shell, {});
        // CommitRetaining makes the project visible to the second connection while the program's
        // transaction and data sets stay open.
        dm.IBTransaction.CommitRetaining();
        // The ö makes the password non-ASCII, so the round trip below covers a character outside
        // plain ASCII.
        QString typed = QStringLiteral("Kontö 123");
        access.UserIdText = [] { return QStringLiteral("kunde"); };
        // Captured by reference: the rules read whatever typed holds at the moment they ask.
        access.PasswordText = [&typed] { return typed; };
        access.Add();
        // Leaving the box hands the typed text over. The next check requires that it is not
        // sitting in KENNWORT of the edited row.
        access.PasswordBoxLeft(typed);
        Check(dm.IBDataSetZugangsdaten->FieldByName(QStringLiteral("KENNWORT")).IsNull(),
              "the typed password is not in the record being edited");
        Check(SaveAll(dm, shell, {}), "the save command saves the access record");
        const QString stored = CommittedValue(db, QStringLiteral("select KENNWORT from TBLZUGANGSDATEN")).toString();
        const qint64 recordId = CommittedValue(db, QStringLiteral("select ID from TBLZUGANGSDATEN")).toLongLong();
        // The key is rebuilt from the master password. OpenPassword takes the record's ID together
        // with its committed stored form.
        auto firstKey = vault::TMasterKey::Verify(dm, sha, QStringLiteral("Erstes-Wort"));
        Check(firstKey && !stored.isEmpty() && firstKey->OpenPassword(recordId, stored) == typed,
              "the committed stored form deciphers to the typed password");

        // The reveal needs the master password.
        QString clear;
        // clear must stay empty after a wrong entry, so a failed reveal leaves no text behind.
        Check(!access.Decipher(sha, QStringLiteral("falsch"), clear) && clear.isEmpty(), "a wrong entry reveals nothing");
        Check(access.Decipher(sha, QStringLiteral("Erstes-Wort"), clear) && clear == typed, "the right entry reveals it");

        // A change re-enciphers the record under the new digest, in one commit.
        state.NeuverschluesselungAktiv = true;
        state.AlterSchluessel = std::move(firstKey);
        master.StartEditingRow();
        master.SaveDigest(sha, QStringLiteral("Zweites-Wort"));
        master.ReencipherAccessPasswords();
        dm.IBTransaction.CommitRetaining();
        state.NeuverschluesselungAktiv = false;
        const QString renewed = CommittedValue(db, QStringLiteral("select KENNWORT from TBLZUGANGSDATEN")).toString();
        const auto secondKey = vault::TMasterKey::Verify(dm, sha, QStringLiteral("Zweites-Wort"));
        // Three conditions: the stored form changed, the new key opens it to the typed text, and
        // the first word no longer verifies.
        Check(renewed != stored && secondKey && secondKey->OpenPassword(recordId, renewed) == typed &&
                  !vault::TMasterKey::Verify(dm, sha, QStringLiteral("Erstes-Wort")),
              "after the change the password deciphers under the new master password");
        Check(shell.log.contains(QStringLiteral("Kennwort im Zugangsdatensatz 1 wurde neu verschlüsselt")),
              "the change logs its record line");

        // Delete asks first.
        dm.IBDataSetZugangsdaten->Close();
        // The data set is reopened with a plain select of all rows before the delete.
        dm.IBDataSetZugangsdaten->SelectSQL = {QStringLiteral("select * from TBLZUGANGSDATEN")};
        dm.IBDataSetZugangsdaten->Open();
        // The Yes is queued before Delete, which asks its question through the installed dialogs.
        dialogs.AnswerMessage(mbYes);
        access.Delete();
        // The user ID was given as kunde; the question shows it as KUNDE.
        Check(dialogs.Messages().last().Text == QStringLiteral("Sollen die Zugangsdaten zu UserID KUNDE gelöscht werden?"),
              "the delete question names the user ID in capitals");
        Check(CommittedValue(db, QStringLiteral("select count(*) from TBLZUGANGSDATEN")).toInt() == 0,
              "the record is gone");
        Check(shell.errors.isEmpty(), "no error on the way");
        dm.CloseDatabase();
    } catch (const std::exception &e) {
        std::printf("FAIL: %s\n", e.what());
        return 1;
    }
    return failures == 0 ? 0 : 1;
}
