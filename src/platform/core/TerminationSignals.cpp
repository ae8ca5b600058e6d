/*
 * Reads SIGTERM and SIGINT while they stay blocked, either through a signal descriptor watched by
 * the event loop or through a detached thread waiting in sigwait. The watch thread and
 * TTerminationHold share a hold count and the first kept signal, both under gMutex. EndBySignal
 * ends the process by the signal's default action.
 */
#include "platform/core/TerminationSignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <csignal>
#include <mutex>
#include <sys/signalfd.h>
#include <thread>
#include <unistd.h>

namespace {

sigset_t TerminationSet() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    return set;
}

// The watch thread and the holds meet here.
std::mutex gMutex;
int gHolds = 0;
int gPending = 0;

[[noreturn]] void EndBySignal(int signal) {
    // As if the signal had never been blocked: the parent sees how it ended.
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, signal);
    // Still blocked, the raised signal would only wait; unblocked with the default action it ends
    // the process. The _exit after it gives the shell's code, 143 for SIGTERM (15), should raise
    // return.
    pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
    ::raise(signal);
    ::_exit(128 + signal);
}

}  // namespace

void BlockTerminationSignals() {
    const sigset_t set = TerminationSet();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void InstallTerminationHandler(std::function<void()> onTerminate) {
    static bool installed = false;
    if (installed) return;
    const sigset_t set = TerminationSet();
    // The descriptor only receives signals that are blocked, which BlockTerminationSignals
    // arranges beforehand.
    const int fd = signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
    if (fd < 0) return;
    installed = true;
    // It lives as long as the application object.
    auto *notifier = new QSocketNotifier(fd, QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QObject::destroyed, [fd] { ::close(fd); });
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [fd, onTerminate = std::move(onTerminate)] {
        signalfd_siginfo info;
        // The descriptor is non-blocking: every queued signal is read away, so one wake-up runs
        // onTerminate once.
        while (::read(fd, &info, sizeof info) == ssize_t(sizeof info)) {
        }
        onTerminate();
    });
}

void StartTerminationWatch(std::function<void()> beforeEnd) {
    static bool started = false;
    if (started) return;
    started = true;
    std::thread([beforeEnd = std::move(beforeEnd)] {
        const sigset_t set = TerminationSet();
        for (;;) {
            int signal = 0;
            if (sigwait(&set, &signal) != 0) continue;
            std::lock_guard<std::mutex> lock(gMutex);
            if (gHolds > 0) {
                // Only the first signal during a hold is kept; later ones are dropped.
                if (gPending == 0) gPending = signal;
                continue;
            }
            // Still under the lock: no hold can begin before the program has ended.
            if (beforeEnd) beforeEnd();
            EndBySignal(signal);
        }
    }).detach();
}

int TerminationPending() {
    std::lock_guard<std::mutex> lock(gMutex);
    return gPending;
}

TTerminationHold::TTerminationHold() {
    std::lock_guard<std::mutex> lock(gMutex);
    ++gHolds;
}

TTerminationHold::~TTerminationHold() {
    std::lock_guard<std::mutex> lock(gMutex);
    --gHolds;
}
