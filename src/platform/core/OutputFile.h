#pragma once
// Files the user names as an output (an export, a saved picture). Only a
// regular file is replaced, or a new one made: a device, a pipe, a folder or
// a link is refused before anything is written, so that a program run with
// rights of its own never turns a device node into a file of clear
// passwords. The bytes go to a file beside the target that is renamed over
// it, so that a failed write leaves the old file whole.

#include <QByteArray>
#include <QString>
#include <stdexcept>

namespace outputfile {

struct EOutputFile : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The system's reason for an error number: a German sentence first, the
// system's own text after it in parentheses.
QString SystemReason(int error);

// Writes `bytes` to `path`; `ownerOnly` gives the file the permissions 0600.
// Throws EOutputFile with a message the user can act on.
void Write(const QString &path, const QByteArray &bytes, bool ownerOnly);

}  // namespace outputfile
