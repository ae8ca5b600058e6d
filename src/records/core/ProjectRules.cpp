/*
 * Keeps the shared project bookkeeping on the data module. CountProjekte counts the project rows,
 * sets ProjekteVorhanden and informs the detail tabs. AfterPost commits retaining, recounts and
 * logs the project's upper-case name from NameUpper; DetailAfterPost only commits and logs.
 * SettleDetails writes or drops every pending detail edit before the current project changes.
 * Select moves the project dataset to a given ID and then filters the detail datasets to it.
 */
#include "records/core/ProjectRules.h"

#include "platform/core/Dialogs.h"
#include "platform/core/GermanFormat.h"
#include "records/core/DetailKinds.h"
#include "store/core/DataModule.h"
#include "store/core/Shell.h"

namespace projects {

void CountProjekte(TDataModule1 &dm) {
    qint64 count = 0;
    {
        // The block ends the wait cursor once the query returns, before the detail tabs are told.
        TWaitCursor wait;
        count = dm.QueryValue(QStringLiteral("select count(id) from tblprojekt")).toLongLong();
    }
    // Any count above zero, even a single project, counts as projects being present.
    dm.ProjekteVorhanden = count != 0;
    NotifyDetailTabs(dm);
}

QString NameUpper(TDataModule1 &dm) {
    TIBDataSet *ds = dm.IBDataSetProjekt;
    const int f = ds->FieldIndex(QStringLiteral("PROJEKTNAME"));
    // A dataset without a PROJEKTNAME field yields an empty name, so the log line still forms.
    return f < 0 ? QString() : de::UpperAZ(ds->CurrentValue(f).toString());
}

void AfterPost(TDataModule1 &dm, TShell &shell) {
    dm.IBTransaction.CommitRetaining();
    CountProjekte(dm);
    shell.LogLine(QStringLiteral("Projekt ") + NameUpper(dm) + QStringLiteral(" wurde gesichert"));
}

void DetailAfterPost(TDataModule1 &dm, TShell &shell, const QString &what) {
    dm.IBTransaction.CommitRetaining();
    shell.LogLine(what + QStringLiteral(" zu Projekt ") + NameUpper(dm) + QStringLiteral(" wurden gesichert"));
}

bool SettleDetails(TDataModule1 &dm) {
    bool planning = false;
    for (const TDetailKind &kind : kDetailKinds) {
        TIBDataSet *ds = dm.*kind.DataSet;
        // Datasets that are not being edited have nothing to write and are left untouched.
        if (!IsEditing(ds->State())) continue;
        ds->UpdateLinks();
        // Read before CheckBrowseMode settles the record, so the flag still reflects the user's
        // change.
        const bool written = ds->Modified();
        ds->CheckBrowseMode();
        if (written && (ds == dm.IBDataSetToDo || ds == dm.IBDataSetTermine)) planning = true;
    }
    return planning;
}

bool Select(TDataModule1 &dm, qint64 id) {
    TIBDataSet *p = dm.IBDataSetProjekt;
    const int f = p->FieldIndex(QStringLiteral("ID"));
    // The scan is linear over the loaded rows; with no ID field the loop never runs and the result
    // is false.
    for (int row = 0; f >= 0 && row < p->RecordCount(); ++row) {
        if (p->RowValue(row, f).toLongLong() != id) continue;
        p->MoveTo(row);
        FilterDetailsByProjekt(dm);
        return true;
    }
    return false;
}

}  // namespace projects
