/*
 * Imports access data from a file. It first checks that a master digest exists and that nothing is
 * being edited. It then lets the user pick a file, reads its entries in the format FormatOf
 * chooses, verifies the master password, and builds a plan with MakePlan. The plan's summary and a
 * question are shown, and StorePlan writes only after confirmation. The `stored` callback runs
 * whether storing threw or not, and the status bar then reports the stored records and new
 * projects.
 */
#include "app/window/ImportCommand.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/core/Dialogs.h"
#include "store/core/DataModule.h"
#include "store/core/Shell.h"
#include "vault/core/AccessImport.h"
#include "vault/core/MasterPassword.h"
#include "vault/core/Secrets.h"
#include "vault/core/VaultKeys.h"

namespace {

const QString kCaption = QStringLiteral("Zugangsdaten importieren");

// By the name's extension; a file without one by its first character.
vault::import::TFormat FormatOf(const QString &path) {
    // The suffix is lower-cased, so "Export.CSV" and "export.csv" both count as CSV.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("csv")) return vault::import::TFormat::Csv;
    if (suffix == QLatin1String("xml")) return vault::import::TFormat::KeePassXml;
    QFile f(path);
    // Only the first 64 bytes are read and trimmed, so whitespace before '<' does not matter. A
    // file that cannot be opened gives an empty head and is treated as CSV.
    const QByteArray head = f.open(QIODevice::ReadOnly) ? f.read(64).trimmed() : QByteArray();
    // The second test accepts a UTF-8 byte order mark in front of the '<'.
    return head.startsWith('<') || head.startsWith("\xEF\xBB\xBF<") ? vault::import::TFormat::KeePassXml
                                                                     : vault::import::TFormat::Csv;
}

}  // namespace

void ImportAccessDataCommand(TDataModule1 &dm, TShell &shell, TLbSHA1 &sha, const std::function<void()> &stored) {
    namespace im = vault::import;
    TDialogs &dialogs = TDialogs::Current();
    auto box = [&dialogs](const QString &text, const QString &caption) {
        dialogs.MessageBox(text, caption, TMsgIcon::None, mbOK);
    };
    if (vault::StoredMasterDigest(dm).isEmpty())
        return box(QStringLiteral("Es ist noch kein Masterkennwort angelegt.\r\nProjekte können erst angelegt werden, wenn "
                                  "ein Masterkennwort existiert."),
                   QStringLiteral("Hinweis"));
    for (TIBDataSet *ds : dm.DataSets())
        if (IsEditing(ds->State())) return box(QStringLiteral("Bitte zuerst die Bearbeitung sichern oder abbrechen."), QStringLiteral("Hinweis"));
    const QString file = dialogs.OpenFileName(kCaption,
                                              QStringLiteral("KeePass-XML und KeePassXC-CSV (*.xml *.csv);;KeePass-XML (*.xml);;"
                                                             "KeePassXC-CSV (*.csv);;Alle Dateien (*)"),
                                              QDir::homePath(), false);
    if (file.isEmpty()) return;
    std::vector<im::TEntry> entries;
    try {
        TWaitCursor busy;
        // The file is read before the password is asked. Only EImportFile becomes a message box;
        // other exceptions are not caught here.
        entries = im::ReadFile(file, FormatOf(file));
    } catch (const im::EImportFile &e) {
        return box(QString::fromStdString(e.what()) + QLatin1Char('.'), QStringLiteral("Fehler"));
    }
    QString entry;
    if (!dialogs.InputQuery(kCaption, QStringLiteral("Masterkennwort"), entry, true, vault::kMasterPasswordMaxLength)) return;
    std::unique_ptr<vault::TMasterKey> key;
    {
        // The password copy is wiped when this block ends. Only the key returned by Verify is kept
        // for planning and storing.
        secure::TWipeOnExit wipe(entry);
        TWaitCursor busy;
        key = vault::TMasterKey::Verify(dm, sha, entry);
    }
    if (!key) return box(QStringLiteral("falsches Masterkennwort!"), QStringLiteral("Fehler"));
    im::TPlan plan;
    {
        TWaitCursor busy;
        // The entries are moved into the plan and are not used again after this.
        plan = im::MakePlan(dm, *key, std::move(entries));
    }
    QString summary = im::Summary(plan, file);
    // The summary's line breaks become CRLF, matching the other box texts.
    summary.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    // An empty store list ends with an information box, so nothing is asked and nothing is
    // written.
    if (plan.Store.empty()) return box(summary + QStringLiteral("\r\nEs gibt nichts zu speichern."), QStringLiteral("Information"));
    // The wording depends on whether entries were rejected. For example, with 12 to store and some
    // invalid ones, the question says the remaining 12 will be saved.
    const QString question = plan.Invalid.isEmpty()
                                 ? QStringLiteral("\r\nSollen die %1 Zugangsdaten jetzt gespeichert werden?").arg(plan.Store.size())
                                 : QStringLiteral("\r\nDie nicht passenden Einträge werden nicht gespeichert. Sollen die übrigen "
                                                  "%1 Zugangsdaten jetzt gespeichert werden?")
                                       .arg(plan.Store.size());
    if (!dialogs.Confirm(summary + question, kCaption)) {
        shell.StatusMessage(QStringLiteral("Import wurde abgebrochen, nichts wurde gespeichert"));
        return;
    }
    im::TResult done;
    try {
        TWaitCursor busy;
        done = im::StorePlan(dm, shell, *key, plan, file);
    } catch (const std::exception &e) {
        shell.ShowError(e);
        // The callback runs even after StorePlan threw, so the project list is recounted on both
        // paths.
        if (stored) stored();
        return;
    }
    if (stored) stored();
    shell.StatusMessage(QStringLiteral("Import: %1 Zugangsdaten gespeichert, neue Projekte: %2").arg(done.Records).arg(done.Projects));
}
