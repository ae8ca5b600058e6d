#include "records/core/ProjectSearch.h"

#include <algorithm>
#include <tuple>

#include "platform/core/Cp1252.h"
#include "store/core/DataModule.h"
#include "store/core/SqlStatement.h"

namespace search {

namespace {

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

const TSource &SourceOf(TKind kind) { return kSources[int(kind)]; }

// The folding the search compares by: what the collation's upper case
// makes of a to z and the umlauts; ß has no capital in the code page.
QChar Fold(QChar c) {
    const ushort u = c.unicode();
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

bool Contains(const QString &text, const QString &wanted) {
    if (wanted.isEmpty()) return true;
    const qsizetype n = wanted.size();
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
        const QString kind = QString::number(int(s.Kind));
        if (s.Kind == TKind::Project)
            parts << QStringLiteral("select ID, %1, ID from TBLPROJEKT where PROJEKTNAME containing ?").arg(kind);
        else
            parts << QStringLiteral("select PROJEKTID, %1, min(ID) from %2 where %3 containing ? group by PROJEKTID")
                         .arg(kind, QLatin1String(s.Table), QLatin1String(s.Column));
    }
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
    const QVector<TRowValues> rows = st.Fetch(TRowValues(ProjectsParameterCount(), text));
    for (const TRowValues &row : rows) {
        const qint64 project = row.at(0).toLongLong();
        const TProjectMatch match{TKind(row.at(1).toInt()), row.at(2).toLongLong()};
        auto it = found.find(project);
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
        for (const TRowValues &row : st.Fetch({text})) {
            THit hit{row.at(0).toLongLong(), row.at(1).toString(), s.Kind, row.at(2).toLongLong(), row.at(3).toString()};
            if (s.Blob) {
                // The remark's matching line, not all of it.
                const QStringList lines = hit.Text.split(QLatin1Char('\n'));
                auto line = std::find_if(lines.begin(), lines.end(), [&](const QString &l) { return Contains(l, text); });
                hit.Text = line == lines.end() ? lines.value(0) : *line;
                hit.Text.remove(QLatin1Char('\r'));
            }
            hits << hit;
        }
    }
    std::stable_sort(hits.begin(), hits.end(), [](const THit &a, const THit &b) {
        const int byName = QString::compare(a.ProjectName, b.ProjectName, Qt::CaseInsensitive);
        if (byName != 0) return byName < 0;
        return std::tuple(a.ProjectId, int(a.Kind), a.RecordId) < std::tuple(b.ProjectId, int(b.Kind), b.RecordId);
    });
    return hits;
}

}  // namespace search
