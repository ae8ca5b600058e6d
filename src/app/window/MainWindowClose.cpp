// Closing the main window: the question about unsaved work and the clean-up.

#include "app/window/MainWindowParts.h"

// Returns true to let the window close. A close already agreed to, or one before any data module
// is attached, passes without a question.
bool TfrmMain::FormCloseQuery() {
    if (closingWithoutSave_ || !DataModule1) return true;
    TDataModule1 *dm = DataModule1;
    const TIBDataSet *watched[] = {dm->IBDataSetZugangsdaten, dm->IBDataSetEmail,   dm->IBDataSetTelefon,
                                   dm->IBDataSetToDo,         dm->IBDataSetProjekt, dm->IBDataSetTermine};
    bool editing = false;
    // Only an edit state in any of the six data sets leads to the question; with none, the window
    // closes at once.
    for (const TIBDataSet *ds : watched) editing = editing || IsEditing(ds->State());
    if (!editing) return true;
    if (!TDialogs::Current().ConfirmDestructive(
            QStringLiteral("Daten wurden noch nicht gespeichert.\rFenster ohne zu speichern schließen?")))
        return false;
    // Closing the database drops the pending edits. A failure there is shown, but the close still
    // goes ahead.
    try {
        dm->CloseDatabase();
    } catch (const std::exception &e) {
        ShowError(e);
    }
    // Set last, so that a later pass through closeEvent returns true at its first check.
    closingWithoutSave_ = true;
    return true;
}

void TfrmMain::CloseWithoutAsking() {
    closingWithoutSave_ = true;
    // The flag is set before close(), so the closeEvent this triggers passes FormCloseQuery
    // without asking.
    if (DataModule1) links::Guard([this] { DataModule1->CloseDatabase(); });
    close();
}

void TfrmMain::closeEvent(QCloseEvent *event) {
    if (FormCloseQuery()) {
        HelpViewer.CloseAll();
        event->accept();
    } else {
        event->ignore();
    }
}

void TfrmMain::FormDestroy() {
    destroyed_ = true;
    // The log gets its footer before the help windows close.
    Log.WriteTemplate(Log.FooterTemplate);
    HelpViewer.CloseAll();
}

// --- the shell --------------------------------------------------------------------
