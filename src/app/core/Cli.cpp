/*
 * Runs one tresoro-cli command against the vault database and turns its outcome into an exit
 * status. RunCli takes the global --database option, answers help and generate without any
 * database, locks the database file for the whole call, builds a TSession, opens it light or full
 * depending on the command, and hands the words to Command, which picks the command function.
 * Command functions report through exceptions: ERefused becomes status 1, EUsage status 2 and any
 * other std::exception status 1, each with its text on standard error. TArgs splits the words into
 * options, flags and positional words, and TSession resolves project and access-record names for
 * the commands.
 */
#include "app/core/Cli.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <functional>
#include <optional>
#include <stdexcept>

#include "platform/core/Cp1252.h"
#include "platform/core/Dialogs.h"
#include "platform/core/GermanFormat.h"
#include "platform/core/DatabaseLock.h"
#include "platform/core/OutputFile.h"
#include "platform/core/SingleInstance.h"
#include "vault/core/VaultKeys.h"
#include "planning/core/PlanningRules.h"
#include "platform/core/Terminal.h"
#include "platform/core/TerminationSignals.h"
#include "platform/core/TypedText.h"
#include "records/core/DetailKinds.h"
#include "records/core/ProjectRules.h"
#include "records/core/ProjectSearch.h"
#include "records/core/SaveCommand.h"
#include "screenshots/core/Bmp.h"
#include "screenshots/core/JpegCodec.h"
#include "screenshots/core/Screenshots.h"
#include "platform/core/log/HotLog.h"
#include "services/core/backup/BackupRestore.h"
#include "store/core/DataModule.h"
#include "store/core/DateEntry.h"
#include "store/core/FieldText.h"
#include "store/core/Shell.h"
#include "store/core/SqlStatement.h"
#include "vault/core/AccessDataRules.h"
#include "vault/core/AccessImport.h"
#include "planning/core/ICalendar.h"
#include "vault/core/LbSHA1.h"
#include "vault/core/MasterPassword.h"
#include "vault/core/PasswordCipher.h"
#include "vault/core/PasswordGenerator.h"
#include "vault/core/Secrets.h"

namespace {
using namespace screenshots;

using terminal::Err;
using terminal::Out;

// Exit statuses RunCli returns; kHelp documents the same three.
constexpr int kDone = 0, kRefused = 1, kUsage = 2;
// ProjectIds uses this to skip the lookup for a name longer than any stored one.
constexpr int kProjectNameLength = 100;  // TBLPROJEKT.PROJEKTNAME

// A refusal the user can act on: its text goes to standard error.
struct ERefused : std::runtime_error {
    using std::runtime_error::runtime_error;
};
// A wrong call or an unusable database; RunCli answers it with kUsage.
struct EUsage : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Both throw and never return, so a command can go on after a failed check as if it had passed;
// RunCli catches the exceptions.
[[noreturn]] void Refuse(const QString &text) { throw ERefused(text.toStdString()); }
[[noreturn]] void Usage(const QString &text) { throw EUsage(text.toStdString()); }

// Printed to standard output for --help or -h, and to standard error when no word is given at all.
const char *const kHelp =
    "Aufruf: tresoro-cli [--database DATEI] BEFEHL ...\n"
    "\n"
    "  projects                               alle Projekte: ID, Tabulator, Name\n"
    "  show PROJEKT                           Zugangsdaten, E-Mail, Telefon, ToDos und Termine\n"
    "  reveal PROJEKT USERID|#ID              gibt das Kennwort im Klartext aus\n"
    "  add-project NAME                       legt ein Projekt an\n"
    "  add-access PROJEKT USERID [--remark TEXT]\n"
    "                                         legt Zugangsdaten an (fragt Masterkennwort und Kennwort)\n"
    "  add-todo PROJEKT TEXT [--due DATUM] [--progress 0|25|50|75|100]\n"
    "                                         legt einen ToDo-Eintrag an\n"
    "  add-appointment PROJEKT DATUM TEXT     legt einen Termin an (DATUM als TT.MM.JJJJ)\n"
    "  set-master                             legt das Masterkennwort an oder ändert es\n"
    "  harden                                 härtet einen Tresor älteren Formats (Argon2id,\n"
    "                                         XChaCha20-Poly1305); zuvor ein Backup\n"
    "  screenshot get PROJEKT USERID DATEI    schreibt das gespeicherte Bild (JPEG)\n"
    "  screenshot set PROJEKT USERID DATEI [--quality N]\n"
    "                                         speichert ein JPEG-Bild unverändert oder eine\n"
    "                                         Bitmap als JPEG (Qualität 10 bis 90, Vorgabe 70)\n"
    "  backup [DATEI] / restore [DATEI]       sichert die Datenbank / stellt sie wieder her\n"
    "                                         (Vorgabe: tresorobackup.gbk im Programmordner)\n"
    "  search TEXT                            Projekte und Einträge, die TEXT enthalten (ohne\n"
    "                                         Kennwörter): Projekt, Art, gefundener Text\n"
    "  generate [--length N] [--no-symbols] [--with-lookalikes]\n"
    "                                         erzeugt ein Kennwort (Länge 4 bis 128, Vorgabe 20)\n"
    "  export PROJEKT|--all --format csv|keepass-xml [--output DATEI]\n"
    "                                         ACHTUNG: schreibt die Kennwörter im Klartext\n"
    "                                         (Datei mit Rechten 0600)\n"
    "  export PROJEKT|--all --format ics [--output DATEI]\n"
    "                                         Termine und ToDos als iCalendar-Datei\n"
    "  import DATEI --format keepass-xml|csv [--skip-invalid]\n"
    "                                         übernimmt Zugangsdaten aus KeePassXC (fragt\n"
    "                                         Masterkennwort); ohne --skip-invalid nichts,\n"
    "                                         wenn ein Eintrag nicht passt\n"
    "\n"
    "PROJEKT ist der Name oder #ID, USERID die UserID oder #ID der Zugangsdaten (show zeigt\n"
    "sie). Namen, die mit - beginnen, stehen nach --. Ohne Terminal liest tresoro-cli\n"
    "Kennwörter zeilenweise von der Standardeingabe. Exit-Status: 0 erledigt, 1 abgelehnt,\n"
    "2 falscher Aufruf oder keine Datenbank (auch: ein anderes Programm benutzt sie gerade).\n"
    "backup und restore enden mit 0 genau dann, wenn die neue Datei an ihrem Platz ist; ein\n"
    "Signal zum Beenden wartet bis zu ihrem Ende.\n";

using typed::Escaped;
using typed::TKind;

// Text from the terminal that is to be stored, refused when it cannot be.
QString Checked(const QString &text, const QString &what, TKind kind = TKind::SingleLine) {
    // typed::Refusal returns an empty text when the text may be stored as the given kind;
    // otherwise its reason becomes a refusal prefixed by what the text is.
    const QString why = typed::Refusal(text, kind);
    if (!why.isEmpty()) Refuse(what + QStringLiteral(": ") + why);
    return text;
}

// Text that is only looked up: what the code page cannot hold is stored nowhere.
QString Encodable(const QString &text, const QString &what) {
    // FirstUnencodable gives the index of the first character the code page lacks, or a negative
    // number when there is none.
    const qsizetype bad = cp1252::FirstUnencodable(text);
    if (bad >= 0) Refuse(what + QStringLiteral(": ") + cp1252::UnencodableMessage(text, bad));
    return text;
}

// The prompt's words without the colon and blank it ends in.
QString PromptName(const QString &prompt) {
    // Trimming first removes the trailing blank, so "Masterkennwort: " becomes "Masterkennwort";
    // every trailing colon is then chopped.
    QString name = prompt.trimmed();
    while (name.endsWith(QLatin1Char(':'))) name.chop(1);
    return name;
}

QString ReadInput(const QString &prompt, TKind kind) {
    // Secret prompts read without echo. No line at all, such as at the end of standard input, is a
    // refusal naming the prompt; a line that was read is checked as the given kind.
    std::optional<QString> line = terminal::ReadLine(prompt, kind == TKind::Secret);
    if (!line) Refuse(QStringLiteral("Keine Eingabe für \"%1\"").arg(PromptName(prompt)));
    return Checked(*line, PromptName(prompt), kind);
}

// The words after the command. Options ("--name value") are taken out by
// name; a word after "--" is always a positional argument, even one that
// begins with a dash, so that a name such as "-alt-" can still be given.
class TArgs {
public:
    // Only the first "--" splits: for add-project -- -alt- the head is [add-project] and the
    // literal part is [-alt-]; a later "--" stays in the literal part as a word.
    explicit TArgs(QStringList args) {
        const qsizetype split = args.indexOf(QStringLiteral("--"));
        if (split >= 0) {
            literal_ = args.mid(split + 1);
            args.resize(split);
        }
        head_ = std::move(args);
    }
    // An empty word list gives an empty command.
    QString Command() const { return head_.value(0); }
    // Index 0 is the command word and is never taken as an option. Name and value are both
    // removed, so Positional no longer sees them; a repeated option leaves its second copy behind,
    // which Positional then refuses as unknown.
    QString Option(const QString &name) {
        const qsizetype i = head_.indexOf(name);
        if (i < 1) return QString();
        if (i + 1 >= head_.size()) Usage(name + QStringLiteral(" braucht einen Wert"));
        const QString value = head_.at(i + 1);
        head_.remove(i, 2);
        return value;
    }
    // Removes only the first occurrence and says whether there was one.
    bool Flag(const QString &name) { return head_.removeOne(name); }
    // Exactly `count` positional arguments; a dash word where one belongs is
    // an option the command does not know, never a name.
    QStringList Positional(qsizetype count, const char *usage) const { return Positional(count, count, usage); }
    // Options and flags must be taken out before this is called, or their names count as unknown
    // options. A single "-" is no option and passes as a word. Literal words follow the head's
    // words, so add-access P -- -u- gives [P, -u-].
    QStringList Positional(qsizetype least, qsizetype most, const char *usage) const {
        const QString call = QStringLiteral("Aufruf: tresoro-cli ") + QString::fromUtf8(usage);
        for (qsizetype i = 1; i < head_.size(); ++i)
            if (head_.at(i).size() > 1 && head_.at(i).startsWith(QLatin1Char('-')))
                Usage(QStringLiteral("Unbekannte Option \"%1\"\n%2\n(Ein Name, der mit - beginnt, steht nach --.)")
                          .arg(Escaped(head_.at(i)), call));
        const QStringList all = head_.mid(1) + literal_;
        if (all.size() < least || all.size() > most) Usage(call);
        return all;
    }

private:
    QStringList head_, literal_;
};

// A field the dataset lacks gives an empty text instead of an error.
QString Field(TIBDataSet *ds, int row, const char *name) {
    const int f = ds->FieldIndex(QString::fromLatin1(name));
    return f < 0 ? QString() : DisplayText(ds->RowValue(row, f));
}

// The first line of an access record's remark, as a list shows it.
QString RemarkLine(TIBDataSet *ds, int row) {
    // Carriage returns are dropped and the rest escaped, so a remark cannot break the
    // one-line-per-record layout.
    return Escaped(Field(ds, row, "BESCHREIBUNG").section(QLatin1Char('\n'), 0, 0).remove(QLatin1Char('\r')));
}

// The shell the stores and rules see while no window exists: status text is kept only for
// CurrentStatusMessage, errors are collected for RunCli to print after the command, and saving
// cannot be switched on.
class TCliShell : public TShell {
public:
    explicit TCliShell(THotLog &log) : log_(log) {}
    void StatusMessage(const QString &text) override { status_ = text; }
    QString CurrentStatusMessage() const override { return status_; }
    void LogLine(const QString &message) override { ::LogLine(log_, message); }
    void SetSaveEnabled(bool) override {}
    bool SaveEnabled() const override { return false; }
    void ShowError(const std::exception &e) override { errors << TDialogs::ErrorText(QString::fromStdString(e.what())); }
    void EndProgram() override {}
    QStringList errors;

private:
    THotLog &log_;
    QString status_;
};

// Everything a command works with, opened once.
struct TSession {
    // The initializers follow the declaration order of the members below; master and access take
    // vault and shell by reference, so those must stay declared before them.
    TSession(const QString &programFile, const QString &database, const QStringList &args)
        : log(programFile, args), shell(log), dm(programFile), master(dm, shell, vault, &log),
          access(dm, shell, vault) {
        THLFileDef &def = log.FileDef();
        def.SetAppendMode(true);
        def.SizeLimitOn = true;
        // The log grows in append mode up to 1 MiB (1024 × 1024 bytes).
        def.MaxSize = 1048576;
        log.StartWriters();
        // A log that fails to start is reported and the command still runs.
        if (const QString failure = log.StartFailure(); !failure.isEmpty()) Err(failure + QLatin1Char('\n'));
        log.HeaderTemplate = THotLog::StandardHeaderTemplate();
        log.FooterTemplate = THotLog::StandardFooterTemplate();
        log.WriteTemplate(log.HeaderTemplate);
        dm.Log = &log;
        dm.DatabaseFile = database;
        // The hook captures this, so the destructor removes it before the database is closed.
        dm.IBDataSetProjekt->AfterPost = [this] { projects::AfterPost(dm, shell); };
    }
    // Closing failures are swallowed because a destructor must not throw while another exception
    // may be leaving the command.
    ~TSession() {
        dm.IBDataSetProjekt->AfterPost = nullptr;
        try {
            dm.CloseDatabase();
        } catch (...) {
        }
        log.WriteTemplate(log.FooterTemplate);
    }

    // A command that works on one project or sends statements of its own
    // (`light`) reads only what it needs; the others open the whole file as
    // the window does.
    void Open(bool light) {
        // An empty DatabaseFile means the data module's own default file, which is not checked
        // here.
        if (!dm.DatabaseFile.isEmpty() && !QFileInfo::exists(dm.DatabaseFile))
            Usage(QStringLiteral("Datenbank nicht gefunden: ") + dm.DatabaseFile);
        light_ = light;
        try {
            // Light opens only the settings; failing to open in either mode is a usage error,
            // status 2.
            if (light)
                dm.OpenSettings();
            else
                dm.OpenDatabase();
        } catch (const std::exception &e) {
            Usage(QStringLiteral("Datenbank kann nicht geöffnet werden: ") + QString::fromStdString(e.what()));
        }
        if (light) {
            // Until a project is named, the project list holds none.
            TIBDataSet *p = dm.IBDataSetProjekt;
            // A select that matches nothing, so the project dataset starts empty and ProjectIds
            // must ask the database.
            p->Close();
            p->SelectSQL = QStringList{QStringLiteral("select * from TBLPROJEKT where 1 = 0")};
            p->Open();
        }
        // Runs in both modes, after the project dataset has its final select.
        projects::CountProjekte(dm);
    }

    // The IDs of the projects "#ID" or a name means, in the file's order.
    QList<qint64> ProjectIds(const QString &wanted) {
        QList<qint64> found;
        // Full mode searches the rows already loaded, in their order, comparing "#ID" with each ID
        // as text.
        if (!light_) {
            TIBDataSet *p = dm.IBDataSetProjekt;
            const int id = p->FieldIndex(QStringLiteral("ID")), name = p->FieldIndex(QStringLiteral("PROJEKTNAME"));
            for (int row = 0; row < p->RecordCount(); ++row) {
                const qint64 rowId = p->RowValue(row, id).toLongLong();
                if (wanted.startsWith(QLatin1Char('#')) ? wanted.mid(1) == QString::number(rowId)
                                                      : p->RowValue(row, name).toString() == wanted)
                    found << rowId;
            }
            return found;
        }
        bool isNumber = false;
        // Parsed whatever the first character is but used only for "#ID"; a name the code page
        // cannot hold or longer than kProjectNameLength is answered with no match before any query
        // is sent.
        const qint64 number = wanted.mid(1).toLongLong(&isNumber);
        if (wanted.startsWith(QLatin1Char('#'))) {
            // "#007" is no project's "#ID": the ID is compared as its text.
            if (!isNumber || QString::number(number) != wanted.mid(1)) return found;
        } else if (cp1252::FirstUnencodable(wanted) >= 0 || wanted.size() > kProjectNameLength) {
            return found;  // no stored name can hold it
        }
        TSqlStatement select(dm.IBTransaction,
                             wanted.startsWith(QLatin1Char('#'))
                                 ? QStringLiteral("select ID, PROJEKTNAME from TBLPROJEKT where ID = :ID")
                                 : QStringLiteral("select ID, PROJEKTNAME from TBLPROJEKT where PROJEKTNAME = :NAME"));
        const QVector<TRowValues> rows =
            select.Fetch({wanted.startsWith(QLatin1Char('#')) ? QVariant(number) : QVariant(wanted)});
        for (const TRowValues &row : rows)
            // The database ignores trailing blanks when it compares; a name does not.
            if (wanted.startsWith(QLatin1Char('#')) || row.value(1).toString() == wanted) found << row.value(0).toLongLong();
        return found;
    }

    // "#ID" or a name; exactly one project, made current.
    qint64 Project(const QString &wanted) {
        // None found and more than one found are both refusals; two projects with one name give
        // e.g. "#3, #8", so the user can repeat the call with an ID.
        const QList<qint64> found = ProjectIds(wanted);
        if (found.isEmpty()) Refuse(QStringLiteral("Kein Projekt \"%1\" gefunden").arg(Escaped(wanted)));
        if (found.size() > 1) {
            QStringList ids;
            for (qint64 i : found) ids << QLatin1Char('#') + QString::number(i);
            Refuse(QStringLiteral("Mehrere Projekte heißen \"%1\": %2").arg(Escaped(wanted), ids.join(QStringLiteral(", "))));
        }
        if (light_) {
            // The project dataset holds this one project; its records follow it.
            TIBDataSet *p = dm.IBDataSetProjekt;
            // In light mode the dataset is reopened on this one ID, so projects::Select finds the
            // row and the detail datasets follow it.
            p->Close();
            p->SelectSQL = QStringList{QStringLiteral("select * from TBLPROJEKT where ID = %1").arg(found.first())};
            p->Open();
        }
        projects::Select(dm, found.first());
        return found.first();
    }

    // Makes the access record of the current project current: "#ID" or a
    // user ID that exactly one of its records has.
    void Access(const QString &wanted) {
        // A user ID the code page cannot hold is refused here rather than simply not found.
        Encodable(wanted, QStringLiteral("UserID"));
        TIBDataSet *ds = dm.IBDataSetZugangsdaten;
        const int user = ds->FieldIndex(QStringLiteral("USERID")), id = ds->FieldIndex(QStringLiteral("ID"));
        QList<int> rows;
        // Only the records of the current project are searched, so Project must have been called
        // first.
        for (int row = 0; row < ds->RecordCount(); ++row)
            if (wanted.startsWith(QLatin1Char('#')) ? wanted.mid(1) == QString::number(ds->RowValue(row, id).toLongLong())
                                                  : ds->RowValue(row, user).toString() == wanted)
                rows << row;
        if (rows.isEmpty()) Refuse(QStringLiteral("Keine Zugangsdaten zu UserID \"%1\" gefunden").arg(Escaped(wanted)));
        if (rows.size() > 1) {
            // The refusal lists each match as #ID with the first line of its remark, one per line.
            QString text = QStringLiteral("Die UserID \"%1\" ist mehrdeutig: %2 Zugangsdaten des Projekts haben sie. "
                                          "Bitte einen davon mit #ID angeben:")
                               .arg(Escaped(wanted))
                               .arg(rows.size());
            for (int row : rows) {
                const QString remark = RemarkLine(ds, row);
                text += QStringLiteral("\n  #") + Field(ds, row, "ID") + (remark.isEmpty() ? QString() : QStringLiteral("  ") + remark);
            }
            Refuse(text);
        }
        // The only match becomes the current row that later field reads and saves work on.
        ds->MoveTo(rows.first());
    }

    // Asks for the master password; a wrong one is refused.
    // Asks for the master password; what reads the vault's secrets.
    std::unique_ptr<vault::TMasterKey> MasterKey() {
        // With no stored digest there is nothing to check against, so no prompt is shown.
        if (vault::StoredMasterDigest(dm).isEmpty()) Refuse(QStringLiteral("Es ist noch kein Masterkennwort angelegt"));
        QString entry = ReadInput(QStringLiteral("Masterkennwort: "), TKind::Secret);
        // The typed password is wiped when the function leaves, by return or by throw.
        secure::TWipeOnExit wipe(entry);
        // Verify returns null for a wrong password; otherwise the key it returns is owned by the
        // caller.
        std::unique_ptr<vault::TMasterKey> key = vault::TMasterKey::Verify(dm, sha, entry);
        if (!key) Refuse(QStringLiteral("falsches Masterkennwort!"));
        return key;
    }
    // Only checks the password; the key is discarded at once.
    void RequireMaster() { MasterKey(); }

    void Save() {
        // SaveAll reports failures through the shell, whose collected errors become the refusal
        // text.
        if (!SaveAll(dm, shell, {})) Refuse(shell.errors.join(QLatin1Char('\n')));
    }

    THotLog log;
    TCliShell shell;
    TDataModule1 dm;
    TVaultState vault;
    TLbSHA1 sha;
    TMasterPassword master;
    TAccessDataRules access;

private:
    // Set by Open and read by ProjectIds and Project to choose between scanning loaded rows and
    // querying.
    bool light_ = false;
};

// Options after the positional arguments: "--name value".
QString TakeOption(QStringList &args, const QString &name) {
    // Unlike TArgs::Option this finds the name at any position, even before the command:
    // [--database x.gdb projects] gives x.gdb and leaves [projects].
    const qsizetype i = args.indexOf(name);
    if (i < 0) return QString();
    if (i + 1 >= args.size()) Usage(name + QStringLiteral(" braucht einen Wert"));
    const QString value = args.at(i + 1);
    args.remove(i, 2);
    return value;
}

void WriteOutput(const QString &path, const QByteArray &bytes, bool ownerOnly) {
    try {
        // Output-file errors become refusals with their own text, status 1.
        outputfile::Write(path, bytes, ownerOnly);
    } catch (const outputfile::EOutputFile &e) {
        Refuse(QString::fromStdString(e.what()));
    }
}

// Every field is quoted and inner quotes doubled: a"b becomes "a""b".
QString CsvField(const QString &text) {
    QString s = text;
    s.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + s + QLatin1Char('"');
}

// XML cannot hold control characters other than tab and line ends, not even
// as references: the others are written escaped, as a terminal shows them.
QString XmlText(const QString &text) {
    QString kept;
    for (QChar ch : text) {
        // Characters below the blank other than tab, line feed and carriage return are replaced by
        // their escaped form before the whole text is HTML-escaped.
        const bool allowed = ch >= QLatin1Char(' ') || ch == QLatin1Char('\t') || ch == QLatin1Char('\n') || ch == QLatin1Char('\r');
        kept += allowed ? QString(ch) : Escaped(QString(ch));
    }
    return kept.toHtmlEscaped();
}

// --- commands ----------------------------------------------------------------------

int Projects(TSession &s) {
    // projects is not a light command, so the dataset holds every project.
    TIBDataSet *p = s.dm.IBDataSetProjekt;
    for (int row = 0; row < p->RecordCount(); ++row)
        Out(Field(p, row, "ID") + QLatin1Char('\t') + Escaped(Field(p, row, "PROJEKTNAME")) + QLatin1Char('\n'));
    return kDone;
}

// show is light: Project loads only the chosen project and the detail datasets follow it.
int Show(TSession &s, const QString &wanted) {
    const qint64 id = s.Project(wanted);
    TDataModule1 &dm = s.dm;
    Out(QStringLiteral("Projekt #%1: %2\n").arg(id).arg(Escaped(dm.IBDataSetProjekt->FieldByName(QStringLiteral("PROJEKTNAME")).AsString())));
    auto section = [](const QString &title, TIBDataSet *ds, const std::function<QString(int)> &line) {
        // Each heading carries its section's record count, also when it is zero.
        Out(QStringLiteral("\n%1 (%2)\n").arg(title).arg(ds->RecordCount()));
        for (int row = 0; row < ds->RecordCount(); ++row) Out(QStringLiteral("  ") + line(row) + QLatin1Char('\n'));
    };
    TIBDataSet *a = dm.IBDataSetZugangsdaten;
    // Every value escaped: one line per record, whatever a name holds.
    auto text = [](TIBDataSet *ds, int row, const char *name) { return Escaped(Field(ds, row, name)); };
    section(QStringLiteral("Zugangsdaten"), a, [a, text](int row) {
        const int shot = a->FieldIndex(QStringLiteral("SCREENSHOT"));
        // The password is shown only as ja or nein, and the picture likewise by whether its column
        // is null.
        return QStringLiteral("#%1\t%2\tKennwort: %3\tBild: %4\t%5")
            .arg(Field(a, row, "ID"), text(a, row, "USERID"),
                 Field(a, row, "KENNWORT").isEmpty() ? QStringLiteral("nein") : QStringLiteral("ja"),
                 a->RowValue(row, shot).isNull() ? QStringLiteral("nein") : QStringLiteral("ja"), RemarkLine(a, row));
    });
    TIBDataSet *e = dm.IBDataSetEmail;
    section(QStringLiteral("E-Mail"), e, [e, text](int row) { return text(e, row, "EMAILADRESSE"); });
    TIBDataSet *t = dm.IBDataSetTelefon;
    section(QStringLiteral("Telefon"), t, [t, text](int row) { return text(t, row, "NAME") + QLatin1Char('\t') + text(t, row, "TELEFONNUMMER"); });
    TIBDataSet *d = dm.IBDataSetToDo;
    section(QStringLiteral("ToDos"), d, [d, text](int row) {
        // An empty progress shows as 0; done is ja only for the stored value 1.
        return QStringLiteral("%1\tFortschritt: %2 %\terledigt: %3\tfällig: %4")
            .arg(text(d, row, "BESCHREIBUNG"), Field(d, row, "FORTSCHRITT").isEmpty() ? QStringLiteral("0") : Field(d, row, "FORTSCHRITT"),
                 Field(d, row, "ERLEDIGT") == QLatin1String("1") ? QStringLiteral("ja") : QStringLiteral("nein"),
                 Field(d, row, "BISTERMIN"));
    });
    TIBDataSet *m = dm.IBDataSetTermine;
    section(QStringLiteral("Termine"), m, [m, text](int row) { return Field(m, row, "TERMINDATUM") + QLatin1Char('\t') + text(m, row, "BESCHREIBUNG"); });
    return kDone;
}

// Project and record are resolved and an empty stored password refused before the master password
// is asked, so no prompt is shown in vain.
int Reveal(TSession &s, const QString &wanted, const QString &userId) {
    s.Project(wanted);
    s.Access(userId);
    if (s.access.StoredForm().isEmpty()) Refuse(QStringLiteral("Für diesen Eintrag ist noch kein Kennwort gespeichert."));
    const std::unique_ptr<vault::TMasterKey> key = s.MasterKey();
    QString clear;
    try {
        // The ID is that of the row Access has just made current.
        clear = key->OpenPassword(s.dm.IBDataSetZugangsdaten->FieldByName(QStringLiteral("ID")).AsLargeInt(),
                                  s.access.StoredForm());
    } catch (const vault::hardened::EDamaged &) {
        // A stored value that cannot be opened is refused with the rules' own message.
        Refuse(TAccessDataRules::kDamagedPassword);
    }
    // Both the clear text and its escaped copy are wiped on return.
    secure::TWipeOnExit wipe(clear);
    // A stored password too is one line that cannot steer the terminal.
    QString shown = Escaped(clear);
    secure::TWipeOnExit wipeShown(shown);
    Out(shown + QLatin1Char('\n'));
    return kDone;
}

int AddProject(TSession &s, const QString &name) {
    // No project may exist before a master password does.
    if (vault::StoredMasterDigest(s.dm).isEmpty())
        Refuse(QStringLiteral("Projekte können erst angelegt werden, wenn ein Masterkennwort existiert"));
    const QString checked = Checked(name, QStringLiteral("Projektname"));
    // A blank name is a wrong call, status 2; a too long one is a refusal, status 1.
    if (checked.trimmed().isEmpty()) Usage(QStringLiteral("Der Projektname ist leer"));
    if (checked.size() > 100) Refuse(QStringLiteral("Der Projektname hat höchstens 100 Zeichen"));
    // add-project is light, so the project dataset is empty when the row is appended; the ID
    // printed afterwards is the one the save gave it.
    s.dm.IBDataSetProjekt->Append();
    s.dm.IBDataSetProjekt->FieldByName(QStringLiteral("PROJEKTNAME")).SetValue(checked);
    s.Save();
    Out(s.dm.IBDataSetProjekt->FieldByName(QStringLiteral("ID")).AsString() + QLatin1Char('\n'));
    return kDone;
}

int AddAccess(TSession &s, TArgs args) {
    // Taken before Positional, which would otherwise refuse --remark; no remark gives an empty
    // text.
    const QString remark = Checked(args.Option(QStringLiteral("--remark")), QStringLiteral("Bemerkung"), TKind::MultiLine);
    const QStringList words = args.Positional(2, "add-access PROJEKT USERID [--remark TEXT]");
    const QString userId = Checked(words.at(1), QStringLiteral("UserID"));
    // Checked before any lookup or prompt.
    if (userId.size() > 40) Refuse(QStringLiteral("Die UserID hat höchstens 40 Zeichen"));
    s.Project(words.at(0));
    // The master password is checked before the access password is even asked for.
    s.RequireMaster();
    QString password = ReadInput(QStringLiteral("Kennwort: "), TKind::Secret);
    secure::TWipeOnExit wipe(password);
    // The limit is read from the database, not fixed.
    const int limit = vault::PasswordMaxLength(s.dm);
    if (password.size() > limit) Refuse(QStringLiteral("Das Kennwort hat höchstens %1 Zeichen").arg(limit));
    // The rules read their input through these callbacks as they would read the window's boxes;
    // the password is read by reference, so it must live through Add, PasswordBoxLeft and Save.
    s.access.UserIdText = [userId] { return userId; };
    s.access.PasswordText = [&password] { return password; };
    s.access.RemarkText = [remark] { return MemoToStored(remark); };
    s.access.Add();
    // An empty line stores no password, as an untouched password box does.
    s.access.PasswordBoxLeft(password);
    s.Save();
    return kDone;
}

int SetMaster(TSession &s) {
    const QString stored = vault::StoredMasterDigest(s.dm);
    // Only a vault that already has a master password needs the old one; its key and legacy digest
    // let the save open every stored password before sealing it again.
    if (!stored.isEmpty()) {
        QString old = ReadInput(QStringLiteral("Altes Kennwort: "), TKind::Secret);
        secure::TWipeOnExit wipe(old);
        std::shared_ptr<vault::TMasterKey> key = vault::TMasterKey::Verify(s.dm, s.sha, old);
        if (!key) Refuse(QStringLiteral("falsches Masterkennwort, nur Anzeige möglich!"));
        s.vault.NeuverschluesselungAktiv = true;
        s.vault.AlterMasterDigest = key->LegacyDigest();
        s.vault.AlterSchluessel = std::move(key);
    }
    QString first = ReadInput(QStringLiteral("Neues Kennwort: "), TKind::Secret);
    QString second = ReadInput(QStringLiteral("Kennwort wiederholen: "), TKind::Secret);
    secure::TWipeOnExit wipeFirst(first), wipeSecond(second);
    const QString hint = ReadInput(QStringLiteral("Hinweistext: "), TKind::MultiLine);
    // All three answers are read before the lengths are checked.
    if (first.size() > vault::kMasterPasswordMaxLength || second.size() > vault::kMasterPasswordMaxLength)
        Refuse(QStringLiteral("Das Masterkennwort hat höchstens %1 Zeichen").arg(vault::kMasterPasswordMaxLength));
    // The hint goes into the settings row opened for editing, before SaveNew stores the new
    // password.
    s.master.StartEditingRow();
    s.dm.IBDataSetAllgemein->FieldByName(QStringLiteral("PASSPHRASE")).SetValue(MemoToStored(hint));
    const TMasterSaveResult result = s.master.SaveNew(s.sha, first, second);
    // Re-enciphering mode is switched off whether or not the save succeeded.
    s.vault.NeuverschluesselungAktiv = false;
    if (!result.Refusals.isEmpty()) {
        // Refusals leave the settings row in edit mode, so the edit is cancelled first.
        s.dm.IBDataSetAllgemein->Cancel();
        Refuse(result.Refusals.join(QLatin1Char('\n')));
    }
    if (!result.Saved) Refuse(result.FailureMessage + QLatin1Char('\n') + TDialogs::ErrorText(result.ErrorText));
    return kDone;
}

int Screenshot(TSession &s, TArgs args) {
    // Taken before Positional even for get, which ignores it.
    const QString quality_ = args.Option(QStringLiteral("--quality"));
    const QStringList words = args.Positional(4, "screenshot get|set PROJEKT USERID DATEI");
    s.Project(words.at(1));
    s.Access(words.at(2));
    TIBDataSet *ds = s.dm.IBDataSetZugangsdaten;
    const QString path = words.at(3);
    // The first word picks the direction; any word other than get or set is a usage error.
    if (words.at(0) == QLatin1String("get")) {
        QByteArray bytes = ds->FieldByName(QStringLiteral("SCREENSHOT")).AsBytes();
        if (bytes.isEmpty()) Refuse(QStringLiteral("Zu diesen Zugangsdaten ist kein Bild gespeichert"));
        const bool hardened = vault::IsHardened(s.dm);
        // In a hardened vault the stored bytes are sealed and need the master key; in a legacy
        // vault they are written as stored.
        if (hardened) {
            // A sealed picture is opened in memory and written only where asked.
            const std::unique_ptr<vault::TMasterKey> key = s.MasterKey();
            try {
                bytes = key->OpenPicture(ds->FieldByName(QStringLiteral("ID")).AsLargeInt(), bytes);
            } catch (const vault::hardened::EDamaged &) {
                Refuse(QStringLiteral("Das gespeicherte Bild dieses Eintrags ist beschädigt und kann nicht entschlüsselt werden"));
            }
        }
        // The file is written with owner-only rights.
        WriteOutput(path, bytes, true);
        return kDone;
    }
    if (words.at(0) != QLatin1String("set")) Usage(QStringLiteral("Aufruf: tresoro-cli screenshot get|set PROJEKT USERID DATEI"));
    bool ok = true;
    // toInt sets ok to false for text that is no number; an absent option means 70.
    const int quality = quality_.isEmpty() ? 70 : quality_.toInt(&ok);
    if (!ok || quality < 10 || quality > 90) Usage(QStringLiteral("--quality ist eine Zahl von 10 bis 90"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) Refuse(QStringLiteral("Datei kann nicht gelesen werden: ") + path);
    // A file starting with the bitmap signature BM is converted to JPEG at the given quality;
    // anything else goes to the JPEG import.
    const bool bitmap = file.peek(2) == "BM";
    file.close();
    // The record is put in edit mode before the column wrapper is made; any failure below cancels
    // the edit.
    ds->Edit();
    TScreenshotColumn column(ds);
    TPictureSink sink;
    sink.LogLine = [&s](const QString &line) { s.shell.LogLine(line); };
    sink.Display.FitWidth = sink.Display.FitHeight = 1;  // nothing is shown; the smallest scale checks it decodes
    sink.InMemory = vault::IsHardened(s.dm);  // no clear picture on disk, not even for a moment
    try {
        if (bitmap)
            StoreBitmapAsJpeg(DecodeBmp(ReadWholeFile(path)), quality, s.dm.ProgramFolder, column, sink);
        else
            ImportJpegFile(path, column, sink);
    } catch (const std::exception &e) {
        ds->Cancel();
        Refuse(QStringLiteral("Das Bild wurde nicht gespeichert: ") + TDialogs::ErrorText(QString::fromStdString(e.what())));
    }
    s.Save();
    return kDone;
}

// Options first, then two positional words; every check comes before Project, so a wrong call
// reads no project.
int AddToDo(TSession &s, TArgs args) {
    const QString due = args.Option(QStringLiteral("--due"));
    const QString progressText = args.Option(QStringLiteral("--progress"));
    const QStringList words = args.Positional(2, "add-todo PROJEKT TEXT [--due DATUM] [--progress N]");
    const QString text = Checked(words.at(1), QStringLiteral("Beschreibung"));
    if (text.size() > 80) Refuse(QStringLiteral("Die Beschreibung hat höchstens 80 Zeichen"));
    bool ok = true;
    const int progress = progressText.isEmpty() ? 0 : progressText.toInt(&ok);
    // Only values SnapProgress keeps unchanged pass, so 30 is refused; the range check adds 0 to
    // 100.
    if (!ok || planning::SnapProgress(progress) != progress || progress < 0 || progress > 100)
        Usage(QStringLiteral("--progress ist 0, 25, 50, 75 oder 100"));
    // Only a due date the parser calls invalid is refused here; other kinds pass.
    if (ParseDateEntry(due).kind == TDateEntry::Kind::Invalid) Refuse(NotADateMessage(due));
    const QVariant project = QVariant::fromValue(s.Project(words.at(0)));
    TIBDataSet *ds = s.dm.IBDataSetToDo;
    // The hooks fill project, due date, progress and done flag when the new row is posted, then
    // refresh after it; they capture locals by reference and are removed after the save.
    ds->BeforePost = [&] { planning::WriteToDo(*ds, project, {due, progress, planning::DoneForProgress(progress)}); };
    ds->AfterPost = [&s] { projects::DetailAfterPost(s.dm, s.shell, QStringLiteral("ToDodaten")); };
    ds->Append();
    ds->FieldByName(QStringLiteral("BESCHREIBUNG")).SetValue(text);
    s.Save();
    ds->BeforePost = nullptr;
    ds->AfterPost = nullptr;
    return kDone;
}

int AddAppointment(TSession &s, const TArgs &args) {
    const QStringList words = args.Positional(3, "add-appointment PROJEKT DATUM TEXT");
    const QString date = words.at(1);
    const QString text = Checked(words.at(2), QStringLiteral("Beschreibung"));
    if (text.size() > 80) Refuse(QStringLiteral("Die Beschreibung hat höchstens 80 Zeichen"));
    const TDateEntry entry = ParseDateEntry(date);
    if (entry.kind != TDateEntry::Kind::Date) Refuse(NotADateMessage(date));
    const QVariant project = QVariant::fromValue(s.Project(words.at(0)));
    TIBDataSet *ds = s.dm.IBDataSetTermine;
    // The date is passed as typed; WriteAppointment stores it when the row is posted.
    ds->BeforePost = [&] { planning::WriteAppointment(*ds, project, date); };
    ds->AfterPost = [&s] { projects::DetailAfterPost(s.dm, s.shell, QStringLiteral("Termindaten")); };
    ds->Append();
    ds->FieldByName(QStringLiteral("BESCHREIBUNG")).SetValue(text);
    s.Save();
    ds->BeforePost = nullptr;
    ds->AfterPost = nullptr;
    return kDone;
}

// Appointments and to-dos hold no secret: no master password is asked.
int ExportCalendar(TSession &s, const QList<qint64> &ids, const QString &output) {
    const QList<planning::ics::TItem> items = planning::ics::ReadItems(s.dm, ids);
    const QByteArray bytes = planning::ics::Write(items, QDateTime::currentDateTimeUtc());
    // Without --output the calendar goes to standard output.
    if (output.isEmpty())
        Out(QString::fromUtf8(bytes));
    else
        WriteOutput(output, bytes, true);
    s.shell.LogLine(QStringLiteral("%1 Termine und ToDos wurden als iCalendar exportiert").arg(items.size()));
    return kDone;
}

int Import(TSession &s, TArgs args) {
    namespace im = vault::import;
    // Option and flag are taken out before Positional so that they are not refused as unknown.
    const QString format = args.Option(QStringLiteral("--format"));
    const bool skipInvalid = args.Flag(QStringLiteral("--skip-invalid"));
    const QString file = args.Positional(1, "import DATEI --format keepass-xml|csv [--skip-invalid]").at(0);
    if (format != QLatin1String("csv") && format != QLatin1String("keepass-xml")) Usage(QStringLiteral("--format ist keepass-xml oder csv"));
    std::vector<im::TEntry> entries;
    // A file that cannot be read is refused before the master password is asked.
    try {
        entries = im::ReadFile(file, format == QLatin1String("csv") ? im::TFormat::Csv : im::TFormat::KeePassXml);
    } catch (const im::EImportFile &e) {
        Refuse(QString::fromStdString(e.what()));
    }
    const std::unique_ptr<vault::TMasterKey> key = s.MasterKey();
    // MakePlan checks every entry against the vault; Summary describes the plan for the file.
    const im::TPlan plan = im::MakePlan(s.dm, *key, std::move(entries));
    const QString summary = im::Summary(plan, file, 1000);
    // Without --skip-invalid one unfitting entry stops the whole import, and nothing is stored.
    if (!plan.Invalid.isEmpty() && !skipInvalid)
        Refuse(summary + QStringLiteral("Nichts wurde gespeichert (mit --skip-invalid wird der Rest gespeichert)."));
    const im::TResult done = im::StorePlan(s.dm, s.shell, *key, plan, file);
    Out(summary + QStringLiteral("Gespeichert: %1 Zugangsdaten, neue Projekte: %2\n").arg(done.Records).arg(done.Projects));
    return kDone;
}

int Export(TSession &s, TArgs args) {
    const QString format = args.Option(QStringLiteral("--format"));
    const QString output = args.Option(QStringLiteral("--output"));
    const bool all = args.Flag(QStringLiteral("--all"));
    // With --all no project word is allowed, without it exactly one.
    const QStringList words = args.Positional(all ? 0 : 1, "export PROJEKT|--all --format csv|keepass-xml [--output DATEI]");
    if (format != QLatin1String("csv") && format != QLatin1String("keepass-xml") && format != QLatin1String("ics"))
        Usage(QStringLiteral("--format ist csv, keepass-xml oder ics"));
    QList<qint64> ids;
    // export is not light, so the project dataset holds every project.
    if (all) {
        TIBDataSet *p = s.dm.IBDataSetProjekt;
        for (int row = 0; row < p->RecordCount(); ++row) ids << p->RowValue(row, p->FieldIndex(QStringLiteral("ID"))).toLongLong();
    } else {
        ids << s.Project(words.at(0));
    }
    // Calendar export needs no master key; with --all it is given an empty list instead of the
    // collected IDs.
    if (format == QLatin1String("ics")) return ExportCalendar(s, all ? QList<qint64>() : ids, output);
    const std::unique_ptr<vault::TMasterKey> key = s.MasterKey();
    QString text;
    const bool csv = format == QLatin1String("csv");
    if (csv) {
        text = QStringLiteral("\"Group\",\"Title\",\"Username\",\"Password\",\"URL\",\"Notes\"\r\n");
    } else {
        text = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?>\n<KeePassFile>\n"
                              "\t<Meta><Generator>tresoro-cli</Generator></Meta>\n\t<Root>\n\t\t<Group>\n\t\t\t<Name>Tresoro</Name>\n");
    }
    for (qint64 id : ids) {
        // Selecting each project makes the access dataset hold that project's records.
        projects::Select(s.dm, id);
        const QString project = s.dm.IBDataSetProjekt->FieldByName(QStringLiteral("PROJEKTNAME")).AsString();
        TIBDataSet *a = s.dm.IBDataSetZugangsdaten;
        if (!csv) text += QStringLiteral("\t\t\t<Group>\n\t\t\t\t<Name>%1</Name>\n").arg(XmlText(project));
        for (int row = 0; row < a->RecordCount(); ++row) {
            const QString user = Field(a, row, "USERID");
            const QString stored = Field(a, row, "KENNWORT");
            const QString notes = Field(a, row, "BESCHREIBUNG");
            // An empty stored password stays empty and is not opened.
            QString clear = stored.isEmpty() ? QString() : key->OpenPassword(Field(a, row, "ID").toLongLong(), stored);
            secure::TWipeOnExit wipe(clear);
            if (csv) {
                // Columns are group, title, user name, password, URL and notes; the user ID fills
                // both title and user name and the URL stays empty.
                text += QStringList{CsvField(project), CsvField(user), CsvField(user), CsvField(clear), CsvField(QString()),
                                    CsvField(notes)}
                            .join(QLatin1Char(',')) +
                        QStringLiteral("\r\n");
            } else {
                // The password value is marked ProtectInMemory; every value goes through XmlText.
                auto str = [](const char *key, const QString &value, bool protect = false) {
                    return QStringLiteral("\t\t\t\t\t<String><Key>%1</Key><Value%2>%3</Value></String>\n")
                        .arg(QString::fromLatin1(key), protect ? QStringLiteral(" ProtectInMemory=\"True\"") : QString(),
                             XmlText(value));
                };
                text += QStringLiteral("\t\t\t\t<Entry>\n") + str("Title", user) + str("UserName", user) +
                        str("Password", clear, true) + str("URL", QString()) + str("Notes", QString(notes).remove(QLatin1Char('\r'))) +
                        QStringLiteral("\t\t\t\t</Entry>\n");
            }
        }
        if (!csv) text += QStringLiteral("\t\t\t</Group>\n");
    }
    if (!csv) text += QStringLiteral("\t\t</Group>\n\t</Root>\n</KeePassFile>\n");
    QByteArray bytes = text.toUtf8();
    // Both the text and its UTF-8 bytes hold clear passwords and are wiped on return.
    secure::TWipeOnExit wipeText(text), wipeBytes(bytes);
    if (output.isEmpty())
        Out(text);
    else
        WriteOutput(output, bytes, true);
    s.shell.LogLine(QStringLiteral("Zugangsdaten von %1 Projekt(en) wurden exportiert (%2)").arg(ids.size()).arg(format));
    return kDone;
}

// The same service run as the window's menu commands; the command line is
// the user's answer to their question.
int BackupOrRestore(TSession &s, const TArgs &args, bool backup) {
    // Zero words keeps the service's default backup file; one word names it.
    const QStringList words = args.Positional(0, 1, "backup|restore [DATEI]");
    // The run's question is answered Yes, its success box needs no answer
    // (the exit status says it), its error boxes become the refusal's text.
    class TRunDialogs : public TDialogs {
    public:
        explicit TRunDialogs(QStringList &errors) : errors_(errors) {}
        int MessageBox(const QString &text, const QString &, TMsgIcon icon, int buttons) override {
            // Every yes/no question is answered yes; messages with the error icon are collected
            // into the shell's errors, and any other box is acknowledged.
            if (buttons & mbYes) return mbYes;
            if (icon == TMsgIcon::Error) errors_ << text;
            return mbOK;
        }
        // Input queries are declined and file dialogs return empty names.
        bool InputQuery(const QString &, const QString &, QString &, bool, int) override { return false; }
        QString OpenFileName(const QString &, const QString &, const QString &, bool) override { return {}; }
        QString SaveFileName(const QString &, const QString &, const QString &, const QString &) override { return {}; }
        int ShowModal(QDialog *) override { return 0; }
        void Beep() override {}

    private:
        QStringList &errors_;
    };
    // Held beyond the run itself, so that its report is never cut off.
    TTerminationHold hold;
    TBackupRestore run(s.dm, s.shell);
    // A given file name is made absolute.
    if (words.size() == 1) run.BackupFileName = QFileInfo(words.at(0)).absoluteFilePath();
    // Reopening is no part of the run's outcome: the file is in place or not.
    QString reopenError;
    // The run reopens the whole database through this callback; a failure is only recorded, since
    // it does not change whether the file was replaced.
    run.Reload = [&s, &reopenError] {
        try {
            s.dm.OpenDatabase();
        } catch (const std::exception &e) {
            reopenError = TDialogs::ErrorText(QString::fromStdString(e.what()));
        }
    };
    // These dialogs are installed for the run alone and removed directly after it.
    TDialogs::Install(std::make_unique<TRunDialogs>(s.shell.errors));
    const bool ok = backup ? run.Backuperzeugen1Click() : run.RestoredesBackups1Click();
    TDialogs::Install(nullptr);

    // What the run left behind, which is what the exit status says: 0 only
    // when the new file is in place.
    QStringList report = s.shell.errors;
    // The collected errors are copied into the report and cleared, so RunCli does not print them a
    // second time.
    s.shell.errors.clear();
    // A failed run that said nothing still gets one line.
    if (!ok && report.isEmpty())
        report << QStringLiteral("%1 fehlgeschlagen").arg(backup ? QStringLiteral("Backup") : QStringLiteral("Restore"));
    if (!reopenError.isEmpty()) report << QStringLiteral("Die Datenbank ließ sich danach nicht öffnen: ") + reopenError;
    // A termination signal that came during the run was held back by hold; the report names it.
    if (const int signal = TerminationPending())
        report << QStringLiteral("Das Signal %1 kam während des Laufs; er wurde trotzdem zu Ende geführt.").arg(signal);
    const QString outcome =
        backup ? (run.Replaced() ? QStringLiteral("Das Backup %1 wurde geschrieben.").arg(run.BackupFile())
                                 : QStringLiteral("Kein neues Backup; das vorige Backup %1 bleibt erhalten.").arg(run.BackupFile()))
               : (run.Replaced() ? QStringLiteral("Die Datenbank %1 wurde aus dem Backup %2 wiederhergestellt.")
                                       .arg(run.DatabaseFile(), run.BackupFile())
                                 : QStringLiteral("Die Datenbank %1 bleibt unverändert.").arg(run.DatabaseFile()));
    // The exit status follows Replaced alone: not replaced is a refusal with report and outcome on
    // standard error; replaced prints the report to standard error and the outcome to standard
    // output, status 0.
    if (!run.Replaced()) Refuse((report << outcome).join(QLatin1Char('\n')));
    for (const QString &line : std::as_const(report)) Err(line + QLatin1Char('\n'));
    Out(outcome + QLatin1Char('\n'));
    return kDone;
}

// Legacy vault to hardened: the master password checked, a backup first
// (as before a change of the master password), then one transaction.
int Harden(TSession &s, const TArgs &args) {
    // harden takes no further words.
    args.Positional(0, "harden");
    if (vault::StoredMasterDigest(s.dm).isEmpty()) Refuse(QStringLiteral("Es ist noch kein Masterkennwort angelegt"));
    if (vault::IsHardened(s.dm)) Refuse(QStringLiteral("Der Tresor ist bereits gehärtet"));
    QString entry = ReadInput(QStringLiteral("Masterkennwort: "), TKind::Secret);
    secure::TWipeOnExit wipe(entry);
    // Only the check; the same typed password is handed to HardenVault below.
    if (!vault::TMasterKey::Verify(s.dm, s.sha, entry)) Refuse(QStringLiteral("falsches Masterkennwort!"));
    // A backup to the default file comes first; if it is not replaced the call refuses and the
    // vault is not touched.
    BackupOrRestore(s, TArgs({QStringLiteral("backup")}), true);
    const vault::THardenResult done = vault::HardenVault(s.dm, s.shell, s.sha, entry);
    // The engine leaves what it replaced in the file's free pages; a file
    // rebuilt from a backup of the hardened vault holds only sealed values.
    const QString database = s.dm.DatabaseFile.isEmpty() ? s.dm.ProgramFolder + QStringLiteral("tresoro.gdb") : s.dm.DatabaseFile;
    // For /x/tresoro.gdb the rebuild backup is /x/tresoro.gdb.haertung.gbk.
    const QString rebuild = database + QStringLiteral(".haertung.gbk");
    try {
        // Backup then restore rebuilds the file; on any failure the rebuild backup is removed and
        // the exception passed on, and after success it is removed as well.
        BackupOrRestore(s, TArgs({QStringLiteral("backup"), rebuild}), true);
        BackupOrRestore(s, TArgs({QStringLiteral("restore"), rebuild}), false);
    } catch (...) {
        QFile::remove(rebuild);
        throw;
    }
    QFile::remove(rebuild);
    Out(QStringLiteral("Tresor gehärtet: %1 Kennwörter und %2 Bilder neu verschlüsselt\n").arg(done.Passwords).arg(done.Pictures));
    return kDone;
}

int Search(TSession &s, const TArgs &args) {
    // The search text is one positional word; an empty one is a usage error.
    const QString text = args.Positional(1, "search TEXT").at(0);
    if (text.isEmpty()) Usage(QStringLiteral("Aufruf: tresoro-cli search TEXT (TEXT nicht leer)"));
    Encodable(text, QStringLiteral("Suchtext"));
    // The finder queries through the session's transaction, so the light open suffices.
    search::TProjectSearch finder(s.dm.IBTransaction);
    const QVector<search::THit> hits = finder.Hits(text);
    for (const search::THit &hit : hits)
        Out(Escaped(hit.ProjectName) + QLatin1Char('\t') + search::KindName(hit.Kind) + QLatin1Char('\t') + Escaped(hit.Text) +
            QLatin1Char('\n'));
    // Hits are printed first; finding nothing is a refusal, status 1.
    if (hits.isEmpty()) Refuse(QStringLiteral("Nichts gefunden zu \"%1\"").arg(Escaped(text)));
    return kDone;
}

// Commands that take no words still call Positional, so extra words are refused.
int Command(TSession &s, const QStringList &words) {
    TArgs args(words);
    const QString command = args.Command();
    // Reached when --help follows --database, since RunCli answers it earlier only as the first
    // word.
    if (command == QLatin1String("--help") || command == QLatin1String("-h")) {
        args.Positional(0, "--help");
        Out(QString::fromUtf8(kHelp));
        return kDone;
    }
    if (command == QLatin1String("projects")) {
        args.Positional(0, "projects");
        return Projects(s);
    }
    if (command == QLatin1String("show")) return Show(s, args.Positional(1, "show PROJEKT").at(0));
    if (command == QLatin1String("reveal")) {
        const QStringList w = args.Positional(2, "reveal PROJEKT USERID|#ID");
        return Reveal(s, w.at(0), w.at(1));
    }
    if (command == QLatin1String("add-project")) return AddProject(s, args.Positional(1, "add-project NAME").at(0));
    if (command == QLatin1String("add-access")) return AddAccess(s, args);
    if (command == QLatin1String("set-master")) {
        args.Positional(0, "set-master");
        return SetMaster(s);
    }
    if (command == QLatin1String("screenshot")) return Screenshot(s, args);
    if (command == QLatin1String("add-todo")) return AddToDo(s, args);
    if (command == QLatin1String("backup")) return BackupOrRestore(s, args, true);
    if (command == QLatin1String("restore")) return BackupOrRestore(s, args, false);
    if (command == QLatin1String("harden")) return Harden(s, args);
    if (command == QLatin1String("add-appointment")) return AddAppointment(s, args);
    if (command == QLatin1String("export")) return Export(s, args);
    if (command == QLatin1String("import")) return Import(s, args);
    if (command == QLatin1String("search")) return Search(s, args);
    // Usage throws, so control never reaches the end of the function.
    Usage(QStringLiteral("Unbekannter Befehl \"%1\"; tresoro-cli --help zeigt alle").arg(Escaped(command)));
}

int Dispatch(TSession &s, const QStringList &words) { return Command(s, words); }

// Needs no database: the password is only printed.
int Generate(TArgs args) {
    vault::TGeneratorOptions options;
    const QString length = args.Option(QStringLiteral("--length"));
    // Symbols are on and lookalikes avoided unless the flags say otherwise.
    options.Symbols = !args.Flag(QStringLiteral("--no-symbols"));
    options.AvoidLookalikes = !args.Flag(QStringLiteral("--with-lookalikes"));
    args.Positional(0, "generate [--length N] [--no-symbols] [--with-lookalikes]");
    bool ok = true;
    // Without --length the options' own default stays; the range check is GeneratorRefusal's.
    if (!length.isEmpty()) options.Length = length.toInt(&ok);
    if (!ok || !vault::GeneratorRefusal(options).isEmpty())
        Usage(QStringLiteral("--length ist eine Zahl von %1 bis %2").arg(vault::kGeneratorMinLength).arg(vault::kGeneratorMaxLength));
    // The newline is appended before the wipe is set up, so the whole printed copy is wiped.
    QString password = vault::GeneratePassword(options) + QLatin1Char('\n');
    secure::TWipeOnExit wipe(password);
    Out(password);
    return kDone;
}

}  // namespace

int RunCli(const QString &programFile, const QStringList &argsIn) {
    QStringList args = argsIn;
    // No words at all is a wrong call with help on standard error, status 2; --help or -h as first
    // word prints it to standard output, status 0.
    if (args.isEmpty() || args.first() == QLatin1String("--help") || args.first() == QLatin1String("-h")) {
        if (args.isEmpty()) {
            Err(QString::fromUtf8(kHelp));
            return kUsage;
        }
        Out(QString::fromUtf8(kHelp));
        return kDone;
    }
    try {
        // Taken from any position before the command word is read, and inside the try so a missing
        // value is status 2.
        const QString database = TakeOption(args, QStringLiteral("--database"));
        if (args.value(0) == QLatin1String("generate")) return Generate(TArgs(args));
        // Without --database the file is tresoro.gdb beside the program file, made absolute.
        const QString file = QFileInfo(database.isEmpty() ? QFileInfo(programFile).absolutePath() + QStringLiteral("/tresoro.gdb")
                                                          : database)
                                 .absoluteFilePath();
        if (!QFileInfo::exists(file)) Usage(QStringLiteral("Datenbank nicht gefunden: ") + file);
        // One program at a time on the database, from the first step to the
        // last: the window and every other command hold the same lock.
        TDatabaseLock lock(file);
        // Failing to lock is status 2; when another program holds the lock the text also asks to
        // call again after it ends.
        if (!lock.TryAcquire(QStringLiteral("tresoro-cli ") + args.value(0))) {
            if (!lock.HeldByOther()) Usage(lock.ErrorText());
            Usage(lock.ErrorText() + QStringLiteral(" tresoro-cli arbeitet nicht gleichzeitig mit einem anderen Programm auf "
                                                    "der Datenbank; bitte nach dessen Ende erneut aufrufen."));
        }
        // Declared after the lock, so the session is destroyed and the database closed before the
        // lock is released. The log receives the arguments as given, --database included.
        TSession session(programFile, database.isEmpty() ? QString() : file, argsIn);
        const QString command = args.value(0);
        // These commands open light: only the settings and what each command names are read.
        static const QStringList kLight{QStringLiteral("reveal"),      QStringLiteral("show"),
                                        QStringLiteral("search"),      QStringLiteral("add-project"),
                                        QStringLiteral("add-access"),  QStringLiteral("add-todo"),
                                        QStringLiteral("add-appointment")};
        session.Open(kLight.contains(command));
        const int rc = Dispatch(session, args);
        // Errors the shell collected are printed after the command, also after a success.
        for (const QString &e : session.shell.errors) Err(e + QLatin1Char('\n'));
        return rc;
    } catch (const EUsage &e) {
        Err(QString::fromStdString(e.what()) + QLatin1Char('\n'));
        return kUsage;
    } catch (const ERefused &e) {
        Err(QString::fromStdString(e.what()) + QLatin1Char('\n'));
        return kRefused;
    } catch (const std::exception &e) {
        // Any other failure is a refusal, its text formatted as the dialogs would show it.
        Err(TDialogs::ErrorText(QString::fromStdString(e.what())) + QLatin1Char('\n'));
        return kRefused;
    }
}
