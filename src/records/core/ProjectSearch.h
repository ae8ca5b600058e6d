#pragma once
// Finding projects by a text in their name or in any of their records:
// user ID and remark of access data, e-mail address, phone number and name,
// to-do and appointment text. Never a password. The database does the
// matching (CONTAINING under the file's WIN1252 collation: case-insensitive
// for a to z and for umlauts), with statements of its own on the one
// connection: no dataset is opened or moved by a search.

#include <QHash>
#include <QString>
#include <QVector>

class TDataModule1;
class TIBDataSet;
class TIBTransaction;
class TSqlStatement;

namespace search {

enum class TKind { Project = 0, AccessUserId, AccessRemark, Email, PhoneNumber, PhoneName, ToDo, Appointment };
constexpr int kKindCount = 8;

// How a line of the terminal program and a status text name the kind.
QString KindName(TKind kind);
// The dataset that shows records of this kind (none for the project itself).
TIBDataSet *DataSetOf(TDataModule1 &dm, TKind kind);

// A project's first match, in the order of the kinds, then by record ID.
struct TProjectMatch {
    TKind Kind = TKind::Project;
    qint64 RecordId = 0;
};

// One matching field, for a listing.
struct THit {
    qint64 ProjectId = 0;
    QString ProjectName;
    TKind Kind = TKind::Project;
    qint64 RecordId = 0;
    QString Text;  // the matching field; of a remark, its matching line
};

// What may be searched for: empty when `text` can be; otherwise why not
// (characters the database's code page cannot hold).
QString Refusal(const QString &text);

// Whether `text` holds `wanted` as the search compares: case-insensitive for
// a to z and umlauts. Used to pick the matching line of a remark.
bool Contains(const QString &text, const QString &wanted);

// What the search field searches while the user types: every searched
// field of the file in memory, folded once, so a key stroke costs a pass
// over memory instead of a scan of every table. Loaded with one short
// statement per field on first use; the datasets' changes keep it up to
// date (Sync), a reopened file makes it load again.
class TSearchIndex {
public:
    explicit TSearchIndex(TDataModule1 &dm) : dm_(dm) {}
    void Load();
    bool Loaded() const { return loaded_; }
    void Invalidate() { loaded_ = false; entries_.clear(); }
    // After `ds` changed (rows read, written, added or removed): what the
    // index holds for the projects of its rows, and for the current
    // project, is replaced by the rows. No-op while nothing is loaded.
    void Sync(TIBDataSet *ds);
    // As TProjectSearch::Projects, from memory (loads first when needed).
    QHash<qint64, TProjectMatch> Projects(const QString &text);
    int Size() const { return int(entries_.size()); }

private:
    struct TEntry {
        qint64 Project;
        TKind Kind;
        qint64 Record;
        QString Folded;
    };
    void Add(qint64 project, TKind kind, qint64 record, const QString &text);
    TDataModule1 &dm_;
    QVector<TEntry> entries_;
    bool loaded_ = false;
};

class TProjectSearch {
public:
    explicit TProjectSearch(TIBTransaction &transaction);
    ~TProjectSearch();
    TProjectSearch(const TProjectSearch &) = delete;
    TProjectSearch &operator=(const TProjectSearch &) = delete;

    // The matching projects with their first match: one statement.
    QHash<qint64, TProjectMatch> Projects(const QString &text);
    // Every matching field, by project name, project, kind and record:
    // one short statement per kind.
    QVector<THit> Hits(const QString &text);

    // The statement Projects sends, with `?` for each of its ParameterCount
    // parameters (all the searched text).
    static QString ProjectsStatement();
    static int ProjectsParameterCount();
    static QString HitsStatement(TKind kind);
    // The statement that loads one field into the index.
    static QString IndexStatement(TKind kind);

private:
    TIBTransaction &transaction_;
};

}  // namespace search
