// A 50 MiB download from a loopback server through the update engine
// (control file, progress events, checks) against the same download by
// QNetworkAccessManager alone, in the same process, both writing the file
// to disk the same way. Goal: ratio under 1.2.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <algorithm>
#include <cstdio>

#include "LoopbackServer.h"
#include "services/core/update/Download.h"
#include "services/core/update/UpdatePrompts.h"
#include "services/core/update/WebUpdate.h"

namespace {
struct TYes : TUpdatePrompts {
    bool Question(const QString &) override { return true; }
};

double ViaEngine(TLoopbackServer &server, qint64 size) {
    QTemporaryDir prog, tmp;
    TWebUpdate engine;
    engine.URL = server.Url(QStringLiteral("/update/tresoro.inf"));
    engine.ProgramFolder = prog.path() + QLatin1Char('/');
    engine.TempFolder = tmp.path() + QLatin1Char('/');
    engine.SetPrompts(std::make_shared<TYes>());
    qint64 events = 0;
    QObject::connect(&engine, &TWebUpdate::OnFileProgress, [&](qint64, qint64) { ++events; });
    QElapsedTimer t;
    t.start();
    const auto r = engine.DoUpdate();
    const double s = t.nsecsElapsed() / 1e9;
    if (r != TWebUpdate::TResult::Downloaded || QFileInfo(prog.filePath(QStringLiteral("big.bin"))).size() != size) {
        std::fprintf(stderr, "engine download failed\n");
        std::exit(1);
    }
    if (events < size / 4096) std::exit(1);
    return s;
}

// The same file work as the engine: the body read in the engine's blocks
// into a temporary file beside the target, then renamed into place.
double ViaManager(TLoopbackServer &server, qint64 size) {
    QTemporaryDir prog;
    const QString target = prog.filePath(QStringLiteral("big.bin"));
    QElapsedTimer t;
    t.start();
    QTemporaryFile out(prog.filePath(QStringLiteral("WUPDXXXXXX")));
    if (!out.open()) std::exit(1);
    QNetworkAccessManager net;
    QNetworkReply *reply = net.get(QNetworkRequest(QUrl(server.Url(QStringLiteral("/f/big.bin")))));
    QEventLoop loop;
    auto drain = [&] {
        char block[FetchBlockSize];
        for (qint64 n; (n = reply->read(block, sizeof block)) > 0;) out.write(block, n);
    };
    QObject::connect(reply, &QNetworkReply::readyRead, drain);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    drain();
    out.close();
    if (std::rename(QFile::encodeName(out.fileName()).constData(), QFile::encodeName(target).constData()) != 0) std::exit(1);
    out.setAutoRemove(false);
    const double s = t.nsecsElapsed() / 1e9;
    delete reply;
    if (QFileInfo(target).size() != size) std::exit(1);
    return s;
}
}  // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const qint64 size = qint64(50) * 1024 * 1024;
    TLoopbackServer server;
    server.Serve(QStringLiteral("/update/tresoro.inf"),
                 "[update]\nunconditional=1\n[files]\ncount=1\n[file1]\nurl=/f/big.bin\n");
    server.Serve(QStringLiteral("/f/big.bin"), QByteArray(size, 'q'));
    double engine = 1e9, manager = 1e9;
    for (int round = 0; round < 3; ++round) {
        manager = std::min(manager, ViaManager(server, size));
        engine = std::min(engine, ViaEngine(server, size));
    }
    std::printf("engine_50mib_seconds: %.3f\n", engine);
    std::printf("manager_50mib_seconds: %.3f\n", manager);
    std::printf("ratio: %.2f\n", engine / manager);
    return 0;
}
