#pragma once
// Moving in from another vault: the unencrypted KeePass 2 XML and the CSV
// that KeePassXC writes (and that our own export writes) become projects and
// access records. Reading, mapping and checking are apart from storing, so a
// front end can show what will happen before anything is written.
//
// A group becomes a project named by its path below the root group, joined
// with " / "; entries of the root group itself go to a project named after
// it. Title, URL and notes make the remark. Nothing is cut or changed: an
// entry that does not fit is named with its reason.

#include <QList>
#include <QString>
#include <QStringList>
#include <stdexcept>
#include <vector>

class TDataModule1;
class TShell;

namespace vault {
class TMasterKey;
}

namespace vault::import {

enum class TFormat { KeePassXml, Csv };

// A file that cannot be read at all: broken, hostile, of another kind. The
// message is German and names no secret.
class EImportFile : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Bounds a hostile file meets before it costs memory or time.
struct TLimits {
    qint64 MaxFileBytes = 64LL << 20;
    qsizetype MaxFieldChars = 1 << 20;  // one CSV record, one XML text
    int MaxDepth = 64;
    qsizetype MaxEntries = 1000000;
};

struct TEntry {
    TEntry() = default;
    TEntry(const TEntry &) = default;
    TEntry &operator=(const TEntry &) = default;
    TEntry(TEntry &&) = default;
    TEntry &operator=(TEntry &&) = default;
    ~TEntry();

    QString Where;    // "Zeile 4", "Eintrag 3": where the user finds it in the file
    QString Project;  // the group's path below the root group
    QString Title, UserName, Password, Url, Notes;
    // Set by the reader: why the entry cannot be taken as it is.
    QString Invalid;
    bool InRecycleBin = false;

    // Title, URL and notes, each on lines of its own. A title that only
    // repeats the user name (our own export writes it so) is left out.
    QString Remark() const;
    // How the summary names the entry: never by its password.
    QString Label() const;
};

// The format's name as the command line takes it: "keepass-xml", "csv".
QString FormatName(TFormat format);
// Reads the whole file within the limits; throws EImportFile.
std::vector<TEntry> ReadFile(const QString &path, TFormat format, const TLimits &limits = {});
std::vector<TEntry> ParseKeePassXml(const QByteArray &bytes, const TLimits &limits = {});
std::vector<TEntry> ParseCsv(const QByteArray &bytes, const TLimits &limits = {});

struct TSkip {
    QString Entry;   // the entry's label
    QString Reason;
};

// What an import will do, worked out against the vault before anything is
// stored.
struct TPlan {
    std::vector<TEntry> Store;   // in file order
    QStringList NewProjects;     // to be created, in order of first use
    QStringList KnownProjects;   // already in the vault, reused
    QList<TSkip> Invalid;        // do not fit; block the import unless skipped
    QList<TSkip> Duplicates;     // the project has this user ID with this password
    int RecycleBin = 0;          // deleted entries of the other vault, left out
    int Read = 0;                // entries in the file
};

// `key` opens the vault's passwords for the duplicate check.
TPlan MakePlan(TDataModule1 &dm, const TMasterKey &key, std::vector<TEntry> entries);

// The summary a user confirms (window) or reads (terminal); lists are cut
// after `maxListed` lines each.
QString Summary(const TPlan &plan, const QString &fileName, int maxListed = 20);

struct TResult {
    int Projects = 0;
    int Records = 0;
};

// Stores the plan's projects and records in one transaction: a failure (or
// a kill) leaves the vault as it was. Passwords are sealed as typed ones are,
// in the vault's format. The log names the file and the counts. The
// datasets are reopened afterwards. Throws with a German message.
TResult StorePlan(TDataModule1 &dm, TShell &shell, const TMasterKey &key, const TPlan &plan, const QString &fileName);

}  // namespace vault::import
