#include "platform/core/Terminal.h"

#include <QStringList>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <string>
#include <termios.h>
#include <unistd.h>

#include "platform/core/TypedText.h"

namespace terminal {
namespace {

int gWakeWrite = -1;

extern "C" void WakePrompt(int signal) {
    const int saved = errno;
    const unsigned char number = static_cast<unsigned char>(signal);
    if (gWakeWrite >= 0) (void)!::write(gWakeWrite, &number, 1);
    errno = saved;
}

// For the time of a prompt, Ctrl+C and SIGTERM wake the prompt instead of
// whatever handles them otherwise (the database client ignores them for its
// own shutdown, which left a prompt waiting and the echo off). The signals
// are let through in this thread; a handler on any thread only writes their
// number to a pipe the prompt watches.
class TPromptSignals {
public:
    TPromptSignals() {
        if (::pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0) return;
        gWakeWrite = pipe_[1];
        struct sigaction wake {};
        wake.sa_handler = WakePrompt;
        sigemptyset(&wake.sa_mask);
        ::sigaction(SIGINT, &wake, &oldInt_);
        ::sigaction(SIGTERM, &wake, &oldTerm_);
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, SIGINT);
        sigaddset(&set, SIGTERM);
        pthread_sigmask(SIG_UNBLOCK, &set, &oldMask_);
    }
    ~TPromptSignals() {
        if (pipe_[0] < 0) return;
        pthread_sigmask(SIG_SETMASK, &oldMask_, nullptr);
        ::sigaction(SIGINT, &oldInt_, nullptr);
        ::sigaction(SIGTERM, &oldTerm_, nullptr);
        gWakeWrite = -1;
        ::close(pipe_[0]);
        ::close(pipe_[1]);
    }
    TPromptSignals(const TPromptSignals &) = delete;
    TPromptSignals &operator=(const TPromptSignals &) = delete;
    int Fd() const { return pipe_[0]; }
    // The signal that arrived, or 0.
    int Arrived() const {
        unsigned char number = 0;
        return pipe_[0] >= 0 && ::read(pipe_[0], &number, 1) == 1 ? number : 0;
    }

private:
    int pipe_[2] = {-1, -1};
    struct sigaction oldInt_ {}, oldTerm_ {};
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
