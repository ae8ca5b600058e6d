#pragma once
// Lines from a terminal or from standard input, for the terminal program:
// UTF-8 at the edge, a secret read without echo when standard input is a
// terminal.

#include <QString>
#include <optional>
#include <stdexcept>

namespace terminal {
bool InputIsTerminal();
// Shows `prompt` on standard error (on a terminal only) and reads one line
// without its line end; echo is off while a secret is typed. Nothing at the
// end of input. Ctrl+C or SIGTERM at the prompt ends the program by the
// signal (the watch thread of TerminationSignals.h): the echo is restored
// and nothing typed is kept.
std::optional<QString> ReadLine(const QString &prompt, bool secret);
void Out(const QString &text);  // standard output, UTF-8
void Err(const QString &text);  // standard error, UTF-8
// Turns the echo back on if a secret prompt turned it off (for a signal that
// ends the program during the prompt).
void RestoreEcho();
}  // namespace terminal
