/*
 * Runs the update window. The button calls TWebUpdate::DoUpdate synchronously, and while that call
 * runs the engine's signals update the status bar, the progress bar and the cursors, and the
 * window still gets events. A close during a run therefore only asks the engine to cancel and sets
 * closeAfterRun_. BitBtnWebUpdateClick acts on that flag, on readyAfterRun_ and on afterRun_ once
 * DoUpdate returns. FormClose writes the automatic setting to the database at most once per
 * showing, and only after the check box has changed.
 */
#include "services/window/UpdateWindow.h"
#include "services/window/UpdatePromptsWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QGridLayout>
#include <QScreen>
#include <optional>
#include <stdexcept>

#include "platform/window/icons/ImageListMain.h"
#include "platform/core/Dialogs.h"
#include "platform/core/GermanFormat.h"
#include "services/core/update/WebUpdate.h"
#include "services/core/updatecheck/UpdateCheck.h"
#include "store/core/DataModule.h"
#include "store/core/Shell.h"
#include "store/window/DataLinks.h"

TfrmUpdate::TfrmUpdate(QWidget *parent, TDataModule1 &dm, TShell &shell)
    : QDialog(parent), dm_(dm), shell_(shell), engine_(std::make_unique<TWebUpdate>()) {
    setObjectName(QStringLiteral("frmUpdate"));
    setWindowTitle(QStringLiteral("WebUpdate"));
    setModal(true);
    resize(507, 140);
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(8, 8, 8, 0);
    BitBtnWebUpdate = new QPushButton(ImageListMain::Icon(ImageListMain::UpdateCheck), QStringLiteral("auf Update prüfen"), this);
    BitBtnWebUpdate->setObjectName(QStringLiteral("BitBtnWebUpdate"));
    LabelUpdateVersuch = new QLabel(this);
    LabelUpdateVersuch->setObjectName(QStringLiteral("LabelUpdateVersuch"));
    LabelUpdateVersuch->setTextFormat(Qt::PlainText);
    CBAutomaticUpdateEnabled = new QCheckBox(QStringLiteral("automatisch nach Updates suchen"), this);
    CBAutomaticUpdateEnabled->setObjectName(QStringLiteral("CBAutomaticUpdateEnabled"));
    CBAutomaticUpdateEnabled->setChecked(true);
    ProgressBarWebUpdate = new QProgressBar(this);
    ProgressBarWebUpdate->setObjectName(QStringLiteral("ProgressBarWebUpdate"));
    ProgressBarWebUpdate->setValue(0);
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    grid->addWidget(BitBtnWebUpdate, 0, 0);
    grid->addWidget(LabelUpdateVersuch, 0, 1);
    grid->addWidget(CBAutomaticUpdateEnabled, 1, 0, 1, 2);
    grid->addWidget(ProgressBarWebUpdate, 2, 0, 1, 2);
    grid->addWidget(StatusBar1, 3, 0, 1, 2);
    grid->setColumnStretch(1, 1);

    connect(BitBtnWebUpdate, &QPushButton::clicked, this, &TfrmUpdate::BitBtnWebUpdateClick);
    // stateChanged also fires for setChecked from code. When FormShow loads a value that differs
    // from the box's current state, UpdateSettingChanged is set as well.
    connect(CBAutomaticUpdateEnabled, &QCheckBox::stateChanged, this, &TfrmUpdate::CBAutomaticUpdateEnabledClick);
    connect(engine_.get(), &TWebUpdate::OnStatus, this, &TfrmUpdate::WebUpdateStatus);
    connect(engine_.get(), &TWebUpdate::OnFileProgress, this, &TfrmUpdate::WebUpdateFileProgress);
    connect(engine_.get(), &TWebUpdate::OnBeforeFileDownload, this, &TfrmUpdate::WebUpdateBeforeFileDownload);
    connect(engine_.get(), &TWebUpdate::OnFileDownloaded, this, &TfrmUpdate::WebUpdateFileDownloaded);
    // The updater must find the database closed and this program's handles gone.
    engine_->BeforeHandOver = [this] { links::Guard([this] { dm_.CloseDatabase(); }); };
    // The prompts are shared with the engine and reach this dialog only through a QPointer, so
    // their windows open over this one.
    engine_->SetPrompts(std::make_shared<TWindowUpdatePrompts>(this));
}

// Pops any override cursors a download left pushed, so the application cursor does not stay busy
// after the window is gone.
TfrmUpdate::~TfrmUpdate() { RestoreScreenCursor(); }

void TfrmUpdate::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    // The window is centred on the screen's available area at every show, not only the first.
    if (QScreen *screen = this->screen()) move(screen->availableGeometry().center() - rect().center());
    // closed_ is reset so that the FormClose after this showing may save again.
    closed_ = false;
    FormShow();
}

void TfrmUpdate::FormShow() {
    ReadyButton();
    ProgressBarWebUpdate->setValue(0);
    const QDate last = updatecheck::LastCheck(dm_);
    LabelUpdateVersuch->setText(QStringLiteral("Letzter Updateversuch:  ") + de::DateText(last));
    const QString automatic = updatecheck::AutomaticText(dm_);
    // An empty value or "1" means on and "0" means off. Any other stored text leaves the box as it
    // was.
    if (automatic == QLatin1String("1") || automatic.isEmpty()) CBAutomaticUpdateEnabled->setChecked(true);
    else if (automatic == QLatin1String("0")) CBAutomaticUpdateEnabled->setChecked(false);
    // Drops the busy cursor a download set on the window itself, which RestoreScreenCursor leaves
    // in place.
    unsetCursor();
}

void TfrmUpdate::ReadyButton() {
    BitBtnWebUpdate->setText(QStringLiteral("auf Update prüfen"));
    BitBtnWebUpdate->setEnabled(true);
}

void TfrmUpdate::CBAutomaticUpdateEnabledClick() { UpdateSettingChanged = true; }

void TfrmUpdate::done(int result) {
    // Closing while the engine runs cancels the check and closes once the
    // engine has returned: its events still arrive here until then.
    if (running_) {
        // accept, reject and Escape all arrive here. During a run nothing is saved and the window
        // stays open; it closes from BitBtnWebUpdateClick after DoUpdate returns.
        CancelRun();
        return;
    }
    FormClose();
    QDialog::done(result);
}

void TfrmUpdate::closeEvent(QCloseEvent *event) {
    if (running_) {
        // Ignoring the event keeps the window open; close() is called again once the run has
        // ended.
        event->ignore();
        CancelRun();
        return;
    }
    FormClose();
    QDialog::closeEvent(event);
}

void TfrmUpdate::CancelRun(std::function<void()> afterRun) {
    if (!running_) {
        // With no run, the callback runs at once and the window is not closed.
        if (afterRun) afterRun();
        return;
    }
    // A later call without a callback keeps the earlier one; a later callback replaces it.
    if (afterRun) afterRun_ = std::move(afterRun);
    closeAfterRun_ = true;
    engine_->Cancel();
}

void TfrmUpdate::FormClose() {
    // Both closeEvent and done call this, and one close can pass through both. Only the first call
    // after a show may save.
    if (closed_) return;
    closed_ = true;
    if (!UpdateSettingChanged) return;
    links::Guard([this] {
        // The wait cursor lasts only for the database write and goes when the lambda ends.
        TWaitCursor wait;
        if (CBAutomaticUpdateEnabled->isChecked())
            updatecheck::SetAutomaticOn(dm_);
        else
            updatecheck::SetAutomaticOff(dm_);
    });
}

void TfrmUpdate::BitBtnWebUpdateClick() {
    // One check at a time: a second would pull the first one's connection away.
    if (running_) return;
    BitBtnWebUpdate->setText(QStringLiteral("Updateprüfung gestartet..."));
    BitBtnWebUpdate->setEnabled(false);
    TWebUpdate &engine = *engine_;
    // A URL or TempFolder set beforehand, for example by tests through WebUpdate(), is kept.
    // ProgramFolder and ProcessId are refreshed on every check.
    if (engine.URL.isEmpty()) engine.URL = updatecheck::UpdateUrl(dm_.ProgramFolder);
    engine.ProgramFolder = dm_.ProgramFolder;
    // The trailing slash lets the engine append file names, so /tmp becomes /tmp/.
    if (engine.TempFolder.isEmpty()) engine.TempFolder = QDir::tempPath() + QLatin1Char('/');
    engine.ProcessId = QCoreApplication::applicationPid();
    running_ = true;
    closeAfterRun_ = false;
    readyAfterRun_ = false;
    // If DoUpdate throws, NoConnection remains the result, so OnTerminate cannot fire after an
    // error.
    TWebUpdate::TResult result = TWebUpdate::TResult::NoConnection;
    std::optional<std::runtime_error> error;
    try {
        result = engine.DoUpdate();
    } catch (const std::exception &e) {
        // Only the message is kept. The shell shows it after running_ and the cursors have been
        // reset, outside the catch block.
        error.emplace(e.what());
    }
    running_ = false;
    RestoreScreenCursor();
    if (error) shell_.ShowError(*error);
    // The button comes back only now: until the engine has returned, a
    // second check would run inside the first.
    if (readyAfterRun_) ReadyButton();
    // close() now reaches closeEvent with running_ false, so FormClose runs and the window really
    // closes.
    if (closeAfterRun_) {
        closeAfterRun_ = false;
        close();
    }
    if (afterRun_) {
        // The callback is moved out and the member cleared before it runs, so a callback that
        // calls CancelRun again starts from an empty slot.
        const std::function<void()> then = std::move(afterRun_);
        afterRun_ = nullptr;
        then();
    }
    // The hand-over to the updater is reported last, after the window's own clean-up.
    if (result == TWebUpdate::TResult::Terminate && OnTerminate) OnTerminate();
}

void TfrmUpdate::WebUpdateStatus(int number, const QString &text, int errorCode, int statusCode) {
    Q_UNUSED(number);
    // For example, text "Download" with error 0 and status 3 shows "Download, Status: 3 Error: 0".
    StatusBar1->showMessage(text + QStringLiteral(", Status: ") + QString::number(statusCode) + QStringLiteral(" Error: ") +
                            QString::number(errorCode));
    if (statusCode == 6) {
        // The control file, or a file it names: the box says which and why.
        const QString file = engine_->FailedFile;
        TDialogs::Current().MessageBox(
            file.isEmpty()
                ? QStringLiteral("Datei TRESORO.INF auf Updateserver nicht gefunden -> WUPDATE.LOG\r\nInternetzugang freigeschaltet?")
                : QStringLiteral("Die Datei %1 konnte nicht vom Updateserver geladen werden (HTTP-Status %2) -> WUPDATE.LOG")
                      .arg(file).arg(errorCode),
            QStringLiteral("Fehler"), TMsgIcon::None, mbOK);
        // The button is readied only after DoUpdate returns, not here.
        readyAfterRun_ = true;
    } else if (statusCode == 4) {
        TDialogs::Current().MessageBox(QStringLiteral("Keine neue Version von Tresoro verfügbar\r\nDies ist die aktuelle Version."),
                                       QStringLiteral("Information"), TMsgIcon::None, mbOK);
        readyAfterRun_ = true;
        // The engine is still running its check: the window closes once it returns.
        closeAfterRun_ = true;
        // The check date is recorded even though nothing was downloaded.
        links::Guard([this] { updatecheck::WriteLastUpdateCheck(dm_); });
    }
}

void TfrmUpdate::WebUpdateFileProgress(qint64 fileSize, qint64 received) {
    // Both values are clamped to 0..INT_MAX because QProgressBar takes int. A file larger than
    // that fills the bar at INT_MAX.
    ProgressBarWebUpdate->setMaximum(int(qBound(qint64(0), fileSize, qint64(INT_MAX))));
    ProgressBarWebUpdate->setValue(int(qBound(qint64(0), received, qint64(INT_MAX))));
}

void TfrmUpdate::WebUpdateBeforeFileDownload() {
    // The desktop's busy cursor, for the whole screen and this window.
    QApplication::setOverrideCursor(Qt::BusyCursor);
    // Qt stacks override cursors and each one needs its own restore, so every push is counted.
    ++screenCursors_;
    setCursor(Qt::BusyCursor);
}

void TfrmUpdate::WebUpdateFileDownloaded() {
    links::Guard([this] { updatecheck::WriteLastUpdateCheck(dm_); });
    RestoreScreenCursor();  // the window keeps its own
}

void TfrmUpdate::RestoreScreenCursor() {
    // Restores exactly as many overrides as were pushed and ends at 0, so a second call does
    // nothing.
    for (; screenCursors_ > 0; --screenCursors_) QApplication::restoreOverrideCursor();
}
