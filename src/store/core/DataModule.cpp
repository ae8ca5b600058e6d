/*
 * Holds the vault's one database connection and its datasets: seven table datasets and one free
 * query, all on IBTransaction, each with a data source for the windows. The constructor only sets
 * credentials, hooks, SQL and generators; the file is first touched in Connect. BeforeConnect
 * chooses the file and starts a timer. AfterConnect restricts the file's mode, logs the connect
 * time and calls OnAfterConnect. OpenDatabase and OpenSettings reopen datasets and then refuse a
 * file whose stored format is newer than kKnownFormat, closing it again.
 */
#include "store/core/DataModule.h"

#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>

#include "platform/core/log/HotLog.h"
#include "platform/core/Stopwatch.h"

#ifndef TRESORO_SYSDBA_PASSWORD
// Used only when the build does not set the password.
#define TRESORO_SYSDBA_PASSWORD "masterkey"
#endif

namespace {

// `when` chooses the dataset event at which the named generator fills the ID.
TGeneratorField Generator(const char *name, TGeneratorField::Apply when) {
    TGeneratorField g;
    g.Generator = QString::fromLatin1(name);
    g.ApplyEvent = when;
    return g;
}

}  // namespace

TIBDataSet *TDataModule1::MakeDataSet(const QString &name, TDataSource *&source, const QString &sourceName) {
    // Every dataset is a child of this object and uses IBTransaction, which the free query shares
    // too.
    auto *ds = new TIBDataSet(IBDatabase, name, this);
    ds->Transaction = &IBTransaction;
    // The source is handed back through the reference, so one call sets both member pointers.
    source = new TDataSource(ds, sourceName, this);
    return ds;
}

TDataModule1::TDataModule1(const QString &programFile, QObject *parent)
    : QObject(parent), ProgramFile(programFile), IBTransaction(IBDatabase) {
    setObjectName(QStringLiteral("DataModule1"));
    IBDatabase.UserName = QStringLiteral("sysdba");
    IBDatabase.Password = QStringLiteral(TRESORO_SYSDBA_PASSWORD);
    IBDatabase.SQLDialect = 3;
    IBDatabase.DefaultTransaction = &IBTransaction;
    // The hooks capture this. They run inside IBDatabase's open and close, which the destructor
    // performs while the object is still whole.
    IBDatabase.BeforeConnect = [this] { IBDatabaseBeforeConnect(); };
    IBDatabase.AfterConnect = [this] { IBDatabaseAfterConnect(); };
    IBDatabase.AfterDisconnect = [this] { IBDatabaseAfterDisconnect(); };

    using A = TGeneratorField::Apply;

    IBDataSetProjekt = MakeDataSet(QStringLiteral("IBDataSetProjekt"), DataSourceProjekt, QStringLiteral("DataSourceProjekt"));
    // Project rows take their ID from the generator on a new record, and the other tables on post.
    // The settings table has no generator because its rows are keyed by MASTERKENNWORT.
    IBDataSetProjekt->GeneratorField = Generator("GEN_TBLPROJEKT_ID", A::OnNewRecord);
    IBDataSetProjekt->SelectSQL = {QStringLiteral("select * from TBLPROJEKT")};
    IBDataSetProjekt->InsertSQL = {QStringLiteral("insert into TBLPROJEKT"), QStringLiteral("  (ID, PROJEKTNAME)"),
                                   QStringLiteral("values"), QStringLiteral("  (:ID, :PROJEKTNAME)")};
    // Updates also write ID and find the row by OLD_ID, so a record whose ID changed in memory
    // still updates the row it was read from.
    IBDataSetProjekt->ModifySQL = {QStringLiteral("update TBLPROJEKT"), QStringLiteral("set"), QStringLiteral("  ID = :ID,"),
                                   QStringLiteral("  PROJEKTNAME = :PROJEKTNAME"), QStringLiteral("where"),
                                   QStringLiteral("  ID = :OLD_ID")};
    IBDataSetProjekt->DeleteSQL = {QStringLiteral("delete from TBLPROJEKT"), QStringLiteral("where"), QStringLiteral("  ID = :OLD_ID")};
    // RefreshSQL reads one row back by its current :ID.
    IBDataSetProjekt->RefreshSQL = {QStringLiteral("Select "), QStringLiteral("  ID,"), QStringLiteral("  PROJEKTNAME"),
                                    QStringLiteral("from TBLPROJEKT "), QStringLiteral("where"), QStringLiteral("  ID = :ID")};

    IBDataSetZugangsdaten = MakeDataSet(QStringLiteral("IBDataSetZugangsdaten"), DataSourceZugangsdaten,
                                        QStringLiteral("DataSourceZugangsdaten"));
    IBDataSetZugangsdaten->GeneratorField = Generator("GEN_TBLZUGANGSDATEN_ID", A::OnPost);
    IBDataSetZugangsdaten->SelectSQL = {QStringLiteral("select * from TBLZUGANGSDATEN")};
    // Every column, the password and screenshot included, is written on each insert and update,
    // and RefreshSQL reads the same columns back.
    IBDataSetZugangsdaten->InsertSQL = {
        QStringLiteral("insert into TBLZUGANGSDATEN"),
        QStringLiteral("  (ID, USERID, KENNWORT, BESCHREIBUNG, SCREENSHOT, PROJEKTID)"), QStringLiteral("values"),
        QStringLiteral("  (:ID, :USERID, :KENNWORT, :BESCHREIBUNG, :SCREENSHOT, :PROJEKTID)")};
    IBDataSetZugangsdaten->ModifySQL = {
        QStringLiteral("update TBLZUGANGSDATEN"), QStringLiteral("set"), QStringLiteral("  ID = :ID,"),
        QStringLiteral("  USERID = :USERID,"), QStringLiteral("  KENNWORT = :KENNWORT,"),
        QStringLiteral("  BESCHREIBUNG = :BESCHREIBUNG,"), QStringLiteral("  SCREENSHOT = :SCREENSHOT,"),
        QStringLiteral("  PROJEKTID = :PROJEKTID"), QStringLiteral("where"), QStringLiteral("  ID = :OLD_ID")};
    IBDataSetZugangsdaten->DeleteSQL = {QStringLiteral("delete from TBLZUGANGSDATEN"), QStringLiteral("where"),
                                        QStringLiteral("  ID = :OLD_ID")};
    IBDataSetZugangsdaten->RefreshSQL = {QStringLiteral("Select "),        QStringLiteral("  ID,"),
                                         QStringLiteral("  USERID,"),      QStringLiteral("  KENNWORT,"),
                                         QStringLiteral("  BESCHREIBUNG,"), QStringLiteral("  SCREENSHOT,"),
                                         QStringLiteral("  PROJEKTID"),    QStringLiteral("from TBLZUGANGSDATEN "),
                                         QStringLiteral("where"),          QStringLiteral("  ID = :ID")};

    IBDataSetEmail = MakeDataSet(QStringLiteral("IBDataSetEmail"), DataSourceEmail, QStringLiteral("DataSourceEmail"));
    IBDataSetEmail->GeneratorField = Generator("GEN_TBLEMAIL_ID", A::OnPost);
    IBDataSetEmail->SelectSQL = {QStringLiteral("select * from TBLEMAIL")};
    IBDataSetEmail->InsertSQL = {QStringLiteral("insert into TBLEMAIL"), QStringLiteral("  (ID, EMAILADRESSE, PROJEKTID)"),
                                 QStringLiteral("values"), QStringLiteral("  (:ID, :EMAILADRESSE, :PROJEKTID)")};
    IBDataSetEmail->ModifySQL = {QStringLiteral("update TBLEMAIL"), QStringLiteral("set"), QStringLiteral("  ID = :ID,"),
                                 QStringLiteral("  EMAILADRESSE = :EMAILADRESSE,"), QStringLiteral("  PROJEKTID = :PROJEKTID"),
                                 QStringLiteral("where"), QStringLiteral("  ID = :OLD_ID")};
    IBDataSetEmail->DeleteSQL = {QStringLiteral("delete from TBLEMAIL"), QStringLiteral("where"), QStringLiteral("  ID = :OLD_ID")};
    IBDataSetEmail->RefreshSQL = {QStringLiteral("Select "),       QStringLiteral("  ID,"),
                                  QStringLiteral("  EMAILADRESSE,"), QStringLiteral("  PROJEKTID"),
                                  QStringLiteral("from TBLEMAIL "), QStringLiteral("where"),
                                  QStringLiteral("  ID = :ID")};

    IBDataSetTelefon = MakeDataSet(QStringLiteral("IBDataSetTelefon"), DataSourceTelefon, QStringLiteral("DataSourceTelefon"));
    IBDataSetTelefon->GeneratorField = Generator("GEN_TBLTELEFON_ID", A::OnPost);
    // The same pattern as the other tables: ID from the generator on post, row found by OLD_ID for
    // update and delete.
    IBDataSetTelefon->SelectSQL = {QStringLiteral("select * from  TBLTELEFON")};
    IBDataSetTelefon->InsertSQL = {QStringLiteral("insert into TBLTELEFON"),
                                   QStringLiteral("  (ID, TELEFONNUMMER, NAME, PROJEKTID)"), QStringLiteral("values"),
                                   QStringLiteral("  (:ID, :TELEFONNUMMER, :NAME, :PROJEKTID)")};
    IBDataSetTelefon->ModifySQL = {QStringLiteral("update TBLTELEFON"), QStringLiteral("set"), QStringLiteral("  ID = :ID,"),
                                   QStringLiteral("  TELEFONNUMMER = :TELEFONNUMMER,"), QStringLiteral("  NAME = :NAME,"),
                                   QStringLiteral("  PROJEKTID = :PROJEKTID"), QStringLiteral("where"),
                                   QStringLiteral("  ID = :OLD_ID")};
    IBDataSetTelefon->DeleteSQL = {QStringLiteral("delete from TBLTELEFON"), QStringLiteral("where"), QStringLiteral("  ID = :OLD_ID")};
    IBDataSetTelefon->RefreshSQL = {QStringLiteral("Select "),         QStringLiteral("  ID,"),
                                    QStringLiteral("  TELEFONNUMMER,"), QStringLiteral("  NAME,"),
                                    QStringLiteral("  PROJEKTID"),     QStringLiteral("from TBLTELEFON "),
                                    QStringLiteral("where"),           QStringLiteral("  ID = :ID")};

    IBDataSetTermine = MakeDataSet(QStringLiteral("IBDataSetTermine"), DataSourceTermine, QStringLiteral("DataSourceTermine"));
    IBDataSetTermine->GeneratorField = Generator("GEN_TBLTERMINE_ID", A::OnPost);
    IBDataSetTermine->SelectSQL = {QStringLiteral("select * from TBLTERMINE")};
    // The column list and the values list are in the same order. RefreshSQL lists the same columns
    // in another order, which only changes the order of the result columns.
    IBDataSetTermine->InsertSQL = {QStringLiteral("insert into TBLTERMINE"),
                                   QStringLiteral("  (BESCHREIBUNG, ID, PROJEKTID, TERMINDATUM)"), QStringLiteral("values"),
                                   QStringLiteral("  (:BESCHREIBUNG, :ID, :PROJEKTID, :TERMINDATUM)")};
    IBDataSetTermine->ModifySQL = {QStringLiteral("update TBLTERMINE"),          QStringLiteral("set"),
                                   QStringLiteral("  BESCHREIBUNG = :BESCHREIBUNG,"), QStringLiteral("  ID = :ID,"),
                                   QStringLiteral("  PROJEKTID = :PROJEKTID,"),   QStringLiteral("  TERMINDATUM = :TERMINDATUM"),
                                   QStringLiteral("where"),                      QStringLiteral("  ID = :OLD_ID")};
    IBDataSetTermine->DeleteSQL = {QStringLiteral("delete from TBLTERMINE"), QStringLiteral("where"), QStringLiteral("  ID = :OLD_ID")};
    IBDataSetTermine->RefreshSQL = {QStringLiteral("Select "),        QStringLiteral("  ID,"),
                                    QStringLiteral("  TERMINDATUM,"), QStringLiteral("  BESCHREIBUNG,"),
                                    QStringLiteral("  PROJEKTID"),    QStringLiteral("from TBLTERMINE "),
                                    QStringLiteral("where"),          QStringLiteral("  ID = :ID")};

    IBDataSetToDo = MakeDataSet(QStringLiteral("IBDataSetToDo"), DataSourceToDo, QStringLiteral("DataSourceToDo"));
    IBDataSetToDo->GeneratorField = Generator("GEN_TBLTODO_ID", A::OnPost);
    // Unquoted names are not case-sensitive, so tbltodo names the same table as the upper-case
    // names used elsewhere.
    IBDataSetToDo->SelectSQL = {QStringLiteral("select * from tbltodo")};
    IBDataSetToDo->InsertSQL = {QStringLiteral("insert into tbltodo"),
                                QStringLiteral("  (BESCHREIBUNG, BISTERMIN, ERLEDIGT, FORTSCHRITT, ID, PROJEKTID)"),
                                QStringLiteral("values"),
                                QStringLiteral("  (:BESCHREIBUNG, :BISTERMIN, :ERLEDIGT, :FORTSCHRITT, :ID, :PROJEKTID)")};
    IBDataSetToDo->ModifySQL = {QStringLiteral("update tbltodo"),           QStringLiteral("set"),
                                QStringLiteral("  BESCHREIBUNG = :BESCHREIBUNG,"), QStringLiteral("  BISTERMIN = :BISTERMIN,"),
                                QStringLiteral("  ERLEDIGT = :ERLEDIGT,"),   QStringLiteral("  FORTSCHRITT = :FORTSCHRITT,"),
                                QStringLiteral("  ID = :ID,"),               QStringLiteral("  PROJEKTID = :PROJEKTID"),
                                QStringLiteral("where"),                    QStringLiteral("  ID = :OLD_ID")};
    IBDataSetToDo->DeleteSQL = {QStringLiteral("delete from tbltodo"), QStringLiteral("where"), QStringLiteral("  ID = :OLD_ID")};
    IBDataSetToDo->RefreshSQL = {QStringLiteral("Select "),        QStringLiteral("  ID,"),
                                 QStringLiteral("  BESCHREIBUNG,"), QStringLiteral("  FORTSCHRITT,"),
                                 QStringLiteral("  ERLEDIGT,"),    QStringLiteral("  BISTERMIN,"),
                                 QStringLiteral("  PROJEKTID"),    QStringLiteral("from tbltodo "),
                                 QStringLiteral("where"),          QStringLiteral("  ID = :ID")};

    IBDataSetAllgemein = MakeDataSet(QStringLiteral("IBDataSetAllgemein"), DataSourceAllgemein, QStringLiteral("DataSourceAllgemein"));
    IBDataSetAllgemein->SelectSQL = {QStringLiteral("select * from TBLALLGEMEIN")};
    // Only five columns are written. FORMATVERSION, which RefuseNewerFormat reads, is in neither
    // the insert nor the update list, so this program never writes it.
    IBDataSetAllgemein->InsertSQL = {
        QStringLiteral("insert into TBLALLGEMEIN"),
        QStringLiteral("  (AUTOMATICUPDATE, LASTUPDATETESTDATUM, MASTERKENNWORT, PASSPHRASE, ZEITSTEMPEL)"),
        QStringLiteral("values"), QStringLiteral("  (:AUTOMATICUPDATE, :LASTUPDATETESTDATUM, :MASTERKENNWORT, :PASSPHRASE, "),
        QStringLiteral("   :ZEITSTEMPEL)")};
    IBDataSetAllgemein->ModifySQL = {QStringLiteral("update TBLALLGEMEIN"),
                                     QStringLiteral("set"),
                                     QStringLiteral("  AUTOMATICUPDATE = :AUTOMATICUPDATE,"),
                                     QStringLiteral("  LASTUPDATETESTDATUM = :LASTUPDATETESTDATUM,"),
                                     QStringLiteral("  MASTERKENNWORT = :MASTERKENNWORT,"),
                                     QStringLiteral("  PASSPHRASE = :PASSPHRASE,"),
                                     QStringLiteral("  ZEITSTEMPEL = :ZEITSTEMPEL"),
                                     QStringLiteral("where"),
                                     QStringLiteral("  MASTERKENNWORT = :OLD_MASTERKENNWORT")};
    IBDataSetAllgemein->DeleteSQL = {QStringLiteral("delete from TBLALLGEMEIN"), QStringLiteral("where"),
                                     QStringLiteral("  MASTERKENNWORT = :OLD_MASTERKENNWORT")};
    IBDataSetAllgemein->RefreshSQL = {QStringLiteral("Select "),          QStringLiteral("  MASTERKENNWORT,"),
                                      QStringLiteral("  PASSPHRASE,"),    QStringLiteral("  ZEITSTEMPEL,"),
                                      QStringLiteral("  AUTOMATICUPDATE,"), QStringLiteral("  LASTUPDATETESTDATUM"),
                                      QStringLiteral("from TBLALLGEMEIN "), QStringLiteral("where"),
                                      QStringLiteral("  MASTERKENNWORT = :MASTERKENNWORT")};

    IBQueryZugangsdaten = new TIBQuery(IBDatabase, QStringLiteral("IBQueryZugangsdaten"), this);
    // QueryValue replaces this query's SQL on each call, so a caller cannot rely on rows from an
    // earlier query.
    IBQueryZugangsdaten->Transaction = &IBTransaction;
    DataSourceQueryZugangsdaten = new TDataSource(IBQueryZugangsdaten, QStringLiteral("DataSourceQueryZugangsdaten"), this);
}

TDataModule1::~TDataModule1() {
    try {
        // Close may throw, and a destructor must not, so any error is dropped here.
        IBDatabase.Close();
    } catch (...) {
    }
    // The datasets know the connection, which is a member and goes before
    // the QObject children would: delete them while it still exists.
    qDeleteAll(findChildren<TDataSource *>(Qt::FindDirectChildrenOnly));
    // Sources go first, each having been built on its dataset; only direct children of the listed
    // types are deleted.
    qDeleteAll(findChildren<TIBDataSet *>(Qt::FindDirectChildrenOnly));
}

QList<TIBDataSet *> TDataModule1::DataSets() const {
    // This order is the order in which OpenDatabase closes and reopens the datasets.
    return {IBDataSetProjekt, IBDataSetZugangsdaten, IBDataSetTelefon, IBDataSetEmail,
            IBDataSetTermine, IBDataSetToDo,         IBDataSetAllgemein};
}

void TDataModule1::IBDatabaseBeforeConnect() {
    // Recomputed at each connect from ProgramFile. For example, /opt/tresoro/tresoro gives
    // /opt/tresoro/, and with DatabaseFile empty the database is /opt/tresoro/tresoro.gdb. The
    // slash test matters only for a folder that already ends in one.
    ProgramFolder = QFileInfo(ProgramFile).absolutePath();
    if (!ProgramFolder.endsWith(QLatin1Char('/'))) ProgramFolder += QLatin1Char('/');
    IBDatabase.DatabaseName = DatabaseFile.isEmpty() ? ProgramFolder + QStringLiteral("tresoro.gdb") : DatabaseFile;
    // A fresh timer for each connect, so the logged time covers this connect alone.
    connectWatch_ = std::make_unique<TQTimer>();
    connectWatch_->AutoUnit = true;
    connectWatch_->ClearMarks();
    connectWatch_->StartMark();
}

namespace {
// The file holds every secret of the vault: whatever mode an installation,
// a copy or a restore left it with, only its owner may read it. What the
// owner lacks is never added.
void KeepForOwnerOnly(const QString &file) {
    const QByteArray path = QFile::encodeName(file);
    struct stat st {};
    // Mode 0644 has group and other bits 044 and becomes 0600, with any special bits kept. A file
    // at 0600, or one whose stat fails, is left alone.
    if (::stat(path.constData(), &st) != 0 || (st.st_mode & 077) == 0) return;
    ::chmod(path.constData(), st.st_mode & 07700);  // not ours to change: the open has told what matters
}
}  // namespace

void TDataModule1::IBDatabaseAfterConnect() {
    // The watch exists only once BeforeConnect has run, hence the check.
    if (connectWatch_) connectWatch_->StopMark();
    // Runs on every connect, so a file whose mode was widened between sessions is restricted
    // again.
    KeepForOwnerOnly(IBDatabase.DatabaseName);
    if (Log) {
        LogLine(*Log, QStringLiteral("connected to: ") + IBDatabase.DatabaseName);
        // With no watch, an empty time is logged.
        LogLine(*Log, QStringLiteral("time to connect : ") + (connectWatch_ ? connectWatch_->ElapsedText(0) : QString()));
    }
    if (OnAfterConnect) OnAfterConnect();
}

void TDataModule1::IBDatabaseAfterDisconnect() {
    if (OnAfterDisconnect) OnAfterDisconnect();
}

void TDataModule1::Connect() {
    // When already connected nothing happens, and the connect hooks do not run again.
    if (IBDatabase.Connected()) return;
    try {
        IBDatabase.Open();
    } catch (const EDatabaseError &e) {
        // Only EDatabaseError is turned into EConnectError, keeping its message; other exceptions
        // pass through unchanged.
        throw EConnectError(e.Message());
    }
}

void TDataModule1::OpenDatabase() {
    Connect();
    for (TIBDataSet *ds : DataSets()) {
        // Close comes before Open so that a dataset already open rereads its rows.
        ds->Close();
        ds->Open();
    }
    // The format check comes after every dataset has opened. A newer file is then closed and the
    // error thrown, so callers must expect an exception after the opens succeeded.
    RefuseNewerFormat();
}

void TDataModule1::OpenSettings() {
    // Only the settings table is reopened, and it is also what the format check reads.
    Connect();
    IBDataSetAllgemein->Close();
    IBDataSetAllgemein->Open();
    RefuseNewerFormat();
}

void TDataModule1::RefuseNewerFormat() {
    // A file of a newer format is neither read nor written by this program.
    const int f = IBDataSetAllgemein->FieldIndex(QStringLiteral("FORMATVERSION"));
    // A missing column or an empty table counts as format 0, which always passes. Only the current
    // record's value counts: a stored 3 against a known 2 closes the file and throws.
    const int format = f >= 0 && !IBDataSetAllgemein->IsEmpty() ? IBDataSetAllgemein->CurrentValue(f).toInt() : 0;
    if (format > kKnownFormat) {
        // The file is closed before the error is raised, so nothing stays connected to a file of a
        // newer format.
        CloseDatabase();
        throw EDatabaseError(QStringLiteral("Die Datenbank %1 hat das Format %2, dieses Programm kennt höchstens das "
                                            "Format %3. Bitte eine neuere Version von Tresoro verwenden; die Datei "
                                            "bleibt unverändert")
                                 .arg(IBDatabase.DatabaseName)
                                 .arg(format)
                                 .arg(kKnownFormat));
    }
}

// Also reached from the update window's hand-over, which closes the database before the updater
// runs.
void TDataModule1::CloseDatabase() { IBDatabase.Close(); }

QVariant TDataModule1::QueryValue(const QString &sql) {
    // The query is closed first, because its SQL is replaced below.
    IBQueryZugangsdaten->Close();
    IBQueryZugangsdaten->SQL() = QStringList{sql};
    IBQueryZugangsdaten->Open();
    // An empty result or a result with no columns gives a null QVariant. Otherwise only the first
    // field of the first row is returned; for example, a count query returns the count.
    const QVariant v = IBQueryZugangsdaten->IsEmpty() || IBQueryZugangsdaten->FieldCount() == 0
                           ? QVariant()
                           : IBQueryZugangsdaten->Fields(0).Value();
    return v;
}
