#include <QCoreApplication>

#include "app/core/Cli.h"
#include "platform/core/TerminationSignals.h"
#include "platform/core/Terminal.h"

int main(int argc, char **argv) {
    // Before any thread, the database engine's included: a termination signal
    // must never reach the engine's own handler in the middle of a run.
    BlockTerminationSignals();
    StartTerminationWatch(terminal::RestoreEcho);
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    return RunCli(QCoreApplication::applicationFilePath(), args);
}
