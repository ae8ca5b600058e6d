/*
 * Searches projects by text in eight columns across six tables, in two ways. TProjectSearch asks
 * the database: Projects runs one union statement and Hits runs one statement per source.
 * TSearchIndex holds upper-case-folded copies of every searched value in memory. It loads on first
 * use and is refreshed per dataset by Sync. Both paths return nothing for empty text or for text
 * that Refusal flags as not encodable in cp1252. Both keep one match per project, the one with the
 * lowest (kind, record ID) pair.
 */
#include "records/core/ProjectSearch.h"

#include <QSet>
#include <algorithm>
#include <array>
#include <tuple>

#include "platform/core/Cp1252.h"
#include "store/core/DataModule.h"
#include "store/core/FieldText.h"
#include "store/core/SqlStatement.h"

namespace search {

namespace {

// One searched column. Blob marks a multi-line remark whose hit text is cut down to the matching
// line.
struct TSource {
    TKind Kind;
    const char *Table;
    const char *Column;
    bool Blob;
};

// Every searched field; KENNWORT is none of them.
constexpr TSource kSources[] = {
    {TKind::Project, "TBLPROJEKT", "PROJEKTNAME", false},
    {TKind::AccessUserId, "TBLZUGANGSDATEN", "USERID", false},
    {TKind::AccessRemark, "TBLZUGANGSDATEN", "BESCHREIBUNG", true},
    {TKind::Email, "TBLEMAIL", "EMAILADRESSE", false},
    {TKind::PhoneNumber, "TBLTELEFON", "TELEFONNUMMER", false},
    {TKind::PhoneName, "TBLTELEFON", "NAME", false},
    {TKind::ToDo, "TBLTODO", "BESCHREIBUNG", false},
    {TKind::Appointment, "TBLTERMINE", "BESCHREIBUNG", false},
};

// The array is indexed by the kind's number, so the entry at position i in kSources must carry the
// kind whose value is i.
const TSource &SourceOf(TKind kind) { return kSources[int(kind)]; }

// The folding the search compares by: what the collation's upper case
// makes of a to z and the umlauts; ß has no capital in the code page.
QChar Fold(QChar c) {
    const ushort u = c.unicode();
    // For example, 'q' (0x71) becomes 'Q' (0x51). In the switch, ä, ö and ü map to Ä, Ö and Ü.
    if (u >= 'a' && u <= 'z') return QChar(u - 32);
    switch (u) {
    case 0xE4: return QChar(0xC4);
    case 0xF6: return QChar(0xD6);
    case 0xFC: return QChar(0xDC);
    default: return c.toUpper();
    }
}

}  // namespace

QString KindName(TKind kind) {
    switch (kind) {
    case TKind::Project: return QStringLiteral("Projekt");
    case TKind::AccessUserId: return QStringLiteral("Zugangsdaten (UserID)");
    case TKind::AccessRemark: return QStringLiteral("Zugangsdaten (Bemerkung)");
    case TKind::Email: return QStringLiteral("E-Mail");
    case TKind::PhoneNumber: return QStringLiteral("Telefon (Nummer)");
    case TKind::PhoneName: return QStringLiteral("Telefon (Name)");
    case TKind::ToDo: return QStringLiteral("ToDo");
    case TKind::Appointment: return QStringLiteral("Termin");
    }
    return {};
}

TIBDataSet *DataSetOf(TDataModule1 &dm, TKind kind) {
    switch (kind) {
    case TKind::Project: return nullptr;
    case TKind::AccessUserId:
    case TKind::AccessRemark: return dm.IBDataSetZugangsdaten;
    case TKind::Email: return dm.IBDataSetEmail;
    case TKind::PhoneNumber:
    case TKind::PhoneName: return dm.IBDataSetTelefon;
    case TKind::ToDo: return dm.IBDataSetToDo;
    case TKind::Appointment: return dm.IBDataSetTermine;
    }
    return nullptr;
}

QString Refusal(const QString &text) {
    const qsizetype bad = cp1252::FirstUnencodable(text);
    return bad < 0 ? QString() : cp1252::UnencodableMessage(text, bad);
}

namespace {
QString Folded(const QString &text) {
    // The first 256 characters (nearly every one a text holds) from a table.
    static const auto table = [] {
        std::array<char16_t, 256> t{};
        // Built once, on the first call. For instance, entry 0xE4 (ä) holds 0xC4 (Ä).
        for (int u = 0; u < 256; ++u) t[size_t(u)] = Fold(QChar(u)).unicode();
        return t;
    }();
    QString out(text.size(), Qt::Uninitialized);
    QChar *to = out.data();
    // Characters above 255 fall back to Fold one by one; the output keeps the input's length.
    for (const QChar c : text) *to++ = c.unicode() < 256 ? QChar(table[c.unicode()]) : Fold(c);
    return out;
}
}  // namespace

bool Contains(const QString &text, const QString &wanted) {
    // An empty needle is found in any text, even an empty one.
    if (wanted.isEmpty()) return true;
    const qsizetype n = wanted.size();
    // A plain substring scan that folds both sides per character. For example, "Bäcker" contains
    // "ÄC" at i = 1.
    for (qsizetype i = 0; i + n <= text.size(); ++i) {
        qsizetype k = 0;
        while (k < n && Fold(text.at(i + k)) == Fold(wanted.at(k))) ++k;
        if (k == n) return true;
    }
    return false;
}

TProjectSearch::TProjectSearch(TIBTransaction &transaction) : transaction_(transaction) {}
TProjectSearch::~TProjectSearch() = default;


QString TProjectSearch::ProjectsStatement() {
    // Per kind the lowest record ID of each project: at most one row per
    // project and kind however short the text, so a single letter does not
    // fetch every row of the file.
    QStringList parts;
    for (const TSource &s : kSources) {
        // The kind's number becomes the second output column, and Projects turns it back into a
        // TKind.
        const QString kind = QString::number(int(s.Kind));
        if (s.Kind == TKind::Project)
            parts << QStringLiteral("select ID, %1, ID from TBLPROJEKT where PROJEKTNAME containing ?").arg(kind);
        else
            parts << QStringLiteral("select PROJEKTID, %1, min(ID) from %2 where %3 containing ? group by PROJEKTID")
                         .arg(kind, QLatin1String(s.Table), QLatin1String(s.Column));
    }
    // Each part holds one placeholder, so the statement needs as many parameters as kSources has
    // entries.
    return parts.join(QStringLiteral("\nunion all "));
}

int TProjectSearch::ProjectsParameterCount() { return kKindCount; }

QString TProjectSearch::HitsStatement(TKind kind) {
    const TSource &s = SourceOf(kind);
    if (kind == TKind::Project)
        return QStringLiteral("select ID, PROJEKTNAME, ID, PROJEKTNAME from TBLPROJEKT where PROJEKTNAME containing ?");
    return QStringLiteral("select p.ID, p.PROJEKTNAME, r.ID, r.%2 from %1 r join TBLPROJEKT p on p.ID = r.PROJEKTID "
                          "where r.%2 containing ?")
        .arg(QLatin1String(s.Table), QLatin1String(s.Column));
}

QHash<qint64, TProjectMatch> TProjectSearch::Projects(const QString &text) {
    QHash<qint64, TProjectMatch> found;
    if (text.isEmpty() || !Refusal(text).isEmpty()) return found;
    // Prepared each time: nothing of the search outlives it on the connection
    // (a backup or restore detaches the file).
    TSqlStatement st(transaction_, ProjectsStatement());
    // The search text is passed once for each placeholder.
    const QVector<TRowValues> rows = st.Fetch(TRowValues(ProjectsParameterCount(), text));
    for (const TRowValues &row : rows) {
        const qint64 project = row.at(0).toLongLong();
        const TProjectMatch match{TKind(row.at(1).toInt()), row.at(2).toLongLong()};
        auto it = found.find(project);
        // When one project matches in several kinds, the lowest kind wins, then the lowest record.
        // For example, Project (0, 7) beats Email (3, 12).
        if (it == found.end())
            found.insert(project, match);
        else if (std::pair(int(match.Kind), match.RecordId) < std::pair(int(it->Kind), it->RecordId))
            *it = match;
    }
    return found;
}

QVector<THit> TProjectSearch::Hits(const QString &text) {
    QVector<THit> hits;
    if (text.isEmpty() || !Refusal(text).isEmpty()) return hits;
    for (const TSource &s : kSources) {
        TSqlStatement st(transaction_, HitsStatement(s.Kind));
        // Every row here is one hit; unlike Projects, nothing is reduced per project.
        for (const TRowValues &row : st.Fetch({text})) {
            THit hit{row.at(0).toLongLong(), row.at(1).toString(), s.Kind, row.at(2).toLongLong(), row.at(3).toString()};
            if (s.Blob) {
                // The remark's matching line, not all of it.
                const QStringList lines = hit.Text.split(QLatin1Char('\n'));
                // Contains folds only the way Fold does, so a line may not be found. The first
                // line is then shown instead.
                auto line = std::find_if(lines.begin(), lines.end(), [&](const QString &l) { return Contains(l, text); });
                hit.Text = line == lines.end() ? lines.value(0) : *line;
                // This strips the carriage returns that CRLF line ends leave behind after
                // splitting on '\n'.
                hit.Text.remove(QLatin1Char('\r'));
            }
            hits << hit;
        }
    }
    // Hits are ordered by project name, ignoring case. Ties go by project ID, kind and record ID,
    // so two projects of the same name stay apart.
    std::stable_sort(hits.begin(), hits.end(), [](const THit &a, const THit &b) {
        const int byName = QString::compare(a.ProjectName, b.ProjectName, Qt::CaseInsensitive);
        if (byName != 0) return byName < 0;
        return std::tuple(a.ProjectId, int(a.Kind), a.RecordId) < std::tuple(b.ProjectId, int(b.Kind), b.RecordId);
    });
    return hits;
}

QString TProjectSearch::IndexStatement(TKind kind) {
    const TSource &src = SourceOf(kind);
    // The project's ID fills both the owner and the record column, so every statement returns the
    // columns Load reads: owner, record, text.
    if (kind == TKind::Project) return QStringLiteral("select ID, ID, PROJEKTNAME from TBLPROJEKT");
    // Null values are filtered in SQL; empty strings are dropped later by Add.
    return QStringLiteral("select PROJEKTID, ID, %2 from %1 where %2 is not null").arg(QLatin1String(src.Table), QLatin1String(src.Column));
}

// --- the index ---------------------------------------------------------------------------

void TSearchIndex::Add(qint64 project, TKind kind, qint64 record, const QString &text) {
    // Empty text cannot match any non-empty search, so it is not stored.
    if (text.isEmpty()) return;
    entries_.push_back({project, kind, record, Folded(text)});
}

void TSearchIndex::Load() {
    entries_.clear();
    // loaded_ stays false until the last source is read, so a throw mid-load makes the next
    // Projects call load again.
    loaded_ = false;
    for (const TSource &s : kSources) {
        TSqlStatement st(dm_.IBTransaction, TProjectSearch::IndexStatement(s.Kind));
        for (const TRowValues &row : st.Fetch()) Add(row.at(0).toLongLong(), s.Kind, row.at(1).toLongLong(), DisplayText(row.at(2)));
    }
    loaded_ = true;
}

void TSearchIndex::Sync(TIBDataSet *ds) {
    if (!loaded_ || !ds || !ds->Active()) return;
    const bool projects = ds == dm_.IBDataSetProjekt;
    QVector<TKind> kinds;
    for (const TSource &s : kSources)
        if (projects ? s.Kind == TKind::Project : DataSetOf(dm_, s.Kind) == ds) kinds << s.Kind;
    if (kinds.isEmpty()) return;
    const int id = ds->FieldIndex(QStringLiteral("ID"));
    // For projects the owner column is the ID column itself.
    const int owner = projects ? id : ds->FieldIndex(QStringLiteral("PROJEKTID"));
    if (id < 0 || owner < 0) return;
    // The projects the rows speak for: those they belong to, and the
    // current one (whose last record may just have gone).
    QSet<qint64> covered;
    for (int r = 0; r < ds->RecordCount(); ++r)
        if (!ds->RowValue(r, id).isNull()) covered.insert(ds->RowValue(r, owner).toLongLong());
    TIBDataSet *p = dm_.IBDataSetProjekt;
    const int pid = p->FieldIndex(QStringLiteral("ID"));
    if (!projects && p->Active() && p->RecNo() >= 0 && pid >= 0 && !p->CurrentValue(pid).isNull())
        covered.insert(p->CurrentValue(pid).toLongLong());
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                  [&](const TEntry &e) {
                                      // A project that is gone takes its records with it.
                                      if (projects) return e.Kind == TKind::Project || !covered.contains(e.Project);
                                      // For a detail dataset only this dataset's kinds of the
                                      // covered projects are replaced; other projects' entries
                                      // stay as they are.
                                      return kinds.contains(e.Kind) && covered.contains(e.Project);
                                  }),
                   entries_.end());
    for (int r = 0; r < ds->RecordCount(); ++r) {
        if (ds->RowValue(r, id).isNull()) continue;  // not written yet
        for (TKind kind : kinds) {
            const int f = ds->FieldIndex(QLatin1String(SourceOf(kind).Column));
            if (f >= 0)
                Add(ds->RowValue(r, owner).toLongLong(), kind, ds->RowValue(r, id).toLongLong(), DisplayText(ds->RowValue(r, f)));
        }
    }
}

QHash<qint64, TProjectMatch> TSearchIndex::Projects(const QString &text) {
    QHash<qint64, TProjectMatch> found;
    if (text.isEmpty() || !Refusal(text).isEmpty()) return found;
    // The index loads lazily, on the first search.
    if (!loaded_) Load();
    const QString wanted = Folded(text);
    for (const TEntry &e : std::as_const(entries_)) {
        // Both sides are folded, so a plain QString::contains matches the same way Contains does.
        if (!e.Folded.contains(wanted)) continue;
        auto it = found.find(e.Project);
        if (it == found.end())
            found.insert(e.Project, {e.Kind, e.Record});
        else if (std::pair(int(e.Kind), e.Record) < std::pair(int(it->Kind), it->RecordId))
            *it = {e.Kind, e.Record};
    }
    return found;
}

}  // namespace search
