#include "platform/core/Terminal.h"

#include <QStringList>

#include "platform/core/TypedText.h"

#include <atomic>
#include <cstdio>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace terminal {

namespace {
// The echo a hidden prompt turned off, for a signal that ends the program
// while the prompt waits.
termios gSaved{};
std::atomic<bool> gHidden{false};
}  // namespace

void RestoreEcho() {
    if (!gHidden.exchange(false)) return;
    // What was typed into the hidden prompt goes with the program: the
    // terminal must not show it once its echo is back.
    tcflush(STDIN_FILENO, TCIFLUSH);
    tcsetattr(STDIN_FILENO, TCSANOW, &gSaved);
}

bool InputIsTerminal() { return isatty(STDIN_FILENO) == 1; }

std::optional<QString> ReadLine(const QString &prompt, bool secret) {
    const bool tty = InputIsTerminal();
    // The echo goes off before the prompt shows: what is typed once it is
    // there is never echoed, however quickly it comes.
    termios saved{};
    const bool hide = tty && secret && tcgetattr(STDIN_FILENO, &saved) == 0;
    if (hide) {
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        gSaved = saved;
        gHidden = true;
        tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    if (tty) {
        std::fputs(prompt.toUtf8().constData(), stderr);
        std::fflush(stderr);
    }
    std::string line;
    bool any = false;
    for (int c; (c = std::fgetc(stdin)) != EOF;) {
        any = true;
        if (c == '\n') break;
        line.push_back(char(c));
    }
    if (hide) {
        gHidden = false;
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        std::fputs("\n", stderr);
    }
    if (!any) return std::nullopt;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    QString text = QString::fromUtf8(line.data(), qsizetype(line.size()));
    // Wipe what the line held; the caller's copy is its own.
    std::fill(line.begin(), line.end(), '\0');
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
