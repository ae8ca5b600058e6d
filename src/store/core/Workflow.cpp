#include "store/core/Workflow.h"

#include "store/core/Enabling.h"

#include "platform/core/Dialogs.h"
#include "platform/core/GermanFormat.h"
#include "store/core/FieldText.h"

const TEnabling &DetailEnabling(TDataSetState state, bool projekteVorhanden) {
    return enabling::kContacts.Row(state, projekteVorhanden);
}

bool DeleteCurrentRecord(TIBDataSet &ds, TIBTransaction &transaction, const QString &keyField, const TDeleteTexts &texts,
                         TShell &shell, const std::function<void()> &afterCommit) {
    // A new record is named by what the user typed into it, not yet handed
    // to the record; a field that would refuse its text does not matter for
    // a record about to be dropped.
    if (ds.State() == TDataSetState::dsInsert) {
        try {
            ds.UpdateLinks();
        } catch (const std::exception &) {
        }
    }
    const int f = ds.FieldIndex(keyField);
    const QString key = f < 0 ? QString() : de::UpperAZ(DisplayText(ds.CurrentValue(f)));
    if (key.isEmpty()) {
        shell.StatusMessage(texts.NothingToDelete);
        return false;
    }
    if (!TDialogs::Current().ConfirmDestructive(texts.Question + key + QStringLiteral(" gelöscht werden?"))) {
        shell.StatusMessage(QStringLiteral("Löschaktion wurde abgebrochen"));
        return false;
    }
    ds.Delete();
    transaction.CommitRetaining();
    if (afterCommit) afterCommit();
    shell.LogLine(texts.LogPrefix + key + texts.LogSuffix);
    shell.StatusMessage(texts.StatusPrefix + key + texts.StatusSuffix);
    return true;
}
