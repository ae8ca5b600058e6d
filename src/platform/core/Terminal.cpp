#include "platform/core/Terminal.h"

#include <QStringList>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/signalfd.h>
#include <string>
#include <termios.h>
#include <unistd.h>

#include "platform/core/TypedText.h"

namespace terminal {
namespace {

// For the time of a prompt, Ctrl+C and SIGTERM wake the prompt instead of
// whatever handles them otherwise (the database client ignores them for its
// own shutdown, which left a prompt waiting and the echo off). They are read
// from a signal descriptor, never through a handler: a handler that runs
// while the engine is attached leaves its detach spinning. The program blocks
// them in every thread from its start; the prompt blocks them in its own
// thread as well, so that they stay pending for the descriptor.
class TPromptSignals {
public:
    TPromptSignals() {
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, SIGINT);
        sigaddset(&set, SIGTERM);
        pthread_sigmask(SIG_BLOCK, &set, &oldMask_);
        fd_ = signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
    }
    ~TPromptSignals() {
        if (fd_ >= 0) ::close(fd_);
        pthread_sigmask(SIG_SETMASK, &oldMask_, nullptr);
    }
    TPromptSignals(const TPromptSignals &) = delete;
    TPromptSignals &operator=(const TPromptSignals &) = delete;
    int Fd() const { return fd_; }
    // The signal that arrived, or 0.
    int Arrived() const {
        signalfd_siginfo info{};
        return fd_ >= 0 && ::read(fd_, &info, sizeof info) == ssize_t(sizeof info) ? int(info.ssi_signo) : 0;
    }

private:
    int fd_ = -1;
    sigset_t oldMask_{};
};

// The terminal's settings as they were before the prompt, put back however
// the prompt ends.
class TEchoOff {
public:
    explicit TEchoOff(bool hide) {
        hidden_ = hide && tcgetattr(STDIN_FILENO, &saved_) == 0;
        if (!hidden_) return;
        termios quiet = saved_;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    ~TEchoOff() {
        if (!hidden_) return;
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_);
        std::fputs("\n", stderr);
    }
    TEchoOff(const TEchoOff &) = delete;
    TEchoOff &operator=(const TEchoOff &) = delete;

private:
    termios saved_{};
    bool hidden_ = false;
};

}  // namespace

EInterrupted::EInterrupted(int signal) : std::runtime_error("interrupted"), Signal(signal) {}

bool InputIsTerminal() { return isatty(STDIN_FILENO) == 1; }

std::optional<QString> ReadLine(const QString &prompt, bool secret) {
    const bool tty = InputIsTerminal();
    // Signals and echo are set before the prompt shows: whatever the user
    // does once it is there meets the prompt's rules.
    const TPromptSignals wake;
    std::string line;
    auto wipe = [&line] { std::fill(line.begin(), line.end(), '\0'); };
    bool any = false;
    {
        const TEchoOff echo(tty && secret);
        if (tty) {
            std::fputs(prompt.toUtf8().constData(), stderr);
            std::fflush(stderr);
        }
        for (;;) {
            pollfd watched[2] = {{STDIN_FILENO, POLLIN, 0}, {wake.Fd(), POLLIN, 0}};
            if (::poll(watched, wake.Fd() >= 0 ? 2 : 1, -1) < 0 && errno != EINTR) break;
            // A signal wins over what was typed after it.
            if (const int signal = wake.Arrived()) {
                wipe();
                if (tty && !secret) std::fputs("\n", stderr);
                throw EInterrupted(signal);
            }
            if (!(watched[0].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char c = 0;
            const ssize_t n = ::read(STDIN_FILENO, &c, 1);
            if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            if (n <= 0) break;
            any = true;
            if (c == '\n') break;
            line.push_back(c);
        }
    }
    if (!any) return std::nullopt;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    QString text = QString::fromUtf8(line.data(), qsizetype(line.size()));
    // Wipe what the line held; the caller's copy is its own.
    wipe();
    return text;
}

void Out(const QString &text) {
    std::fputs(text.toUtf8().constData(), stdout);
    std::fflush(stdout);
}

void Err(const QString &text) {
    // Messages quote names and arguments: their control characters are shown
    // escaped, the message's own line ends stay.
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString &line : lines) line = typed::Escaped(line);
    std::fputs(lines.join(QLatin1Char('\n')).toUtf8().constData(), stderr);
    std::fflush(stderr);
}

}  // namespace terminal
