#include <QCoreApplication>

#include "app/core/Cli.h"
#include "platform/core/TerminationSignals.h"

int main(int argc, char **argv) {
    // Before any thread exists: no thread takes Ctrl+C or SIGTERM through a
    // handler; a prompt reads them from a signal descriptor.
    BlockTerminationSignals();
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    return RunCli(QCoreApplication::applicationFilePath(), args);
}
