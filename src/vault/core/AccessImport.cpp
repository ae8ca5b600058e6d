/*
 * Turns a KeePass 2 XML export or a CSV export into a list of entries, checks them against the
 * vault, and stores what is left in one transaction. ReadFile bounds and reads the file, and a
 * parser fills each TEntry's project, title, user name, password, URL and notes. MakePlan sorts
 * the entries into recycle-bin skips, invalid ones, duplicates and records to store. Summary turns
 * that plan into German text, and StorePlan writes the plan's projects and records. Every refusal
 * of the file throws EImportFile through Refuse, so a bad file yields no entries at all, and clear
 * passwords and raw bytes are wiped once used.
 */
#include "vault/core/AccessImport.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QStringDecoder>
#include <QXmlStreamReader>
#include <memory>
#include <optional>

#include "platform/core/TypedText.h"
#include "store/core/DataModule.h"
#include "store/core/DatabaseError.h"
#include "store/core/FieldText.h"
#include "store/core/Shell.h"
#include "store/core/SqlStatement.h"
#include "vault/core/MasterPassword.h"
#include "vault/core/PasswordCipher.h"
#include "vault/core/Secrets.h"
#include "vault/core/VaultKeys.h"

namespace vault::import {

namespace {

// The widths of USERID and PROJEKTNAME, which MakePlan checks before anything is written.
constexpr int kUserIdLength = 40;
constexpr int kProjectNameLength = 100;
// Joins the group names below the root into one project name, in both the XML and the CSV paths:
// "Web" then "Mail" gives "Web / Mail".
const QString kJoin = QStringLiteral(" / ");

// Each refusal aborts the whole read; the caller sees the German text as the exception's message.
[[noreturn]] void Refuse(const QString &text) { throw EImportFile(text.toStdString()); }

// Puts a name into a message in double quotes, escaped by typed::Escaped first.
QString Quoted(const QString &text) { return QLatin1Char('"') + typed::Escaped(text) + QLatin1Char('"'); }

// --- KeePass 2 XML ---------------------------------------------------------------

struct TGroup {
    QString Name, Uuid;
};

// A streaming reader that tracks the element path and the stack of open groups. It collects text
// only for the elements it needs, and it builds one TEntry between an Entry's start and end.
class TXmlReader {
public:
    TXmlReader(const QByteArray &bytes, const TLimits &limits) : xml_(bytes), limits_(limits) {
        // No document of this kind declares entities; a DTD is refused when
        // it is seen, and expansion stays small even before that.
        xml_.setEntityExpansionLimit(64);
    }

    // A single pass over the tokens. Because Refuse never returns, the DTD and entity cases need
    // no break.
    std::vector<TEntry> Read() {
        while (!xml_.atEnd()) {
            switch (xml_.readNext()) {
            case QXmlStreamReader::DTD:
                Refuse(QStringLiteral("Die XML-Datei enthält eine Dokumenttyp-Deklaration (DTD); eine KeePass-XML-Datei "
                                      "hat keine, sie wird nicht gelesen"));
            case QXmlStreamReader::EntityReference:
                Refuse(QStringLiteral("Die XML-Datei verweist auf eine unbekannte Entität; sie wird nicht gelesen"));
            case QXmlStreamReader::StartElement:
                Start();
                break;
            case QXmlStreamReader::EndElement:
                End();
                break;
            case QXmlStreamReader::Characters:
                // Text is appended only while collecting, but a single oversized chunk is refused
                // even outside a collected element, so no large text goes unchecked.
                if (collect_ || xml_.text().size() > limits_.MaxFieldChars) {
                    if (collect_) text_ += xml_.text();
                    if (text_.size() > limits_.MaxFieldChars || xml_.text().size() > limits_.MaxFieldChars)
                        Refuse(QStringLiteral("Die XML-Datei enthält in Zeile %1 einen Text über %2 Zeichen; sie wird nicht "
                                              "gelesen")
                                   .arg(xml_.lineNumber())
                                   .arg(limits_.MaxFieldChars));
                }
                break;
            default:
                break;
            }
        }
        // A truncated document gets its own message; any other parse error reports the line and
        // column.
        if (xml_.hasError()) {
            if (xml_.error() == QXmlStreamReader::PrematureEndOfDocumentError)
                Refuse(QStringLiteral("Die XML-Datei endet mitten im Dokument (Zeile %1)").arg(xml_.lineNumber()));
            Refuse(QStringLiteral("Die Datei ist kein gültiges XML (Zeile %1, Spalte %2)")
                       .arg(xml_.lineNumber())
                       .arg(xml_.columnNumber()));
        }
        if (!sawRoot_) Refuse(QStringLiteral("Die Datei ist keine KeePass-XML-Datei (kein Element <KeePassFile>)"));
        // An entry counts as in the recycle bin only when the bin is enabled. The flag is read in
        // Meta, which may come anywhere, so it is applied after the whole file.
        for (TEntry &e : entries_) e.InRecycleBin = e.InRecycleBin && recycleEnabled_;
        return std::move(entries_);
    }

private:
    // The depth check runs before the push, so the path never holds more than MaxDepth names.
    // Inside History, only the nesting is counted until History closes.
    void Start() {
        const QString name = xml_.name().toString();
        if (path_.isEmpty() && name != QLatin1String("KeePassFile"))
            Refuse(QStringLiteral("Die Datei ist keine KeePass-XML-Datei (erwartet: <KeePassFile>, gefunden: <%1>)")
                       .arg(typed::Escaped(name.left(40))));
        if (path_.size() >= limits_.MaxDepth)
            Refuse(QStringLiteral("Die XML-Datei ist tiefer als %1 Ebenen verschachtelt; sie wird nicht gelesen").arg(limits_.MaxDepth));
        sawRoot_ = true;
        const QString parent = path_.isEmpty() ? QString() : path_.last();
        path_ << name;
        collect_ = false;
        // Starting History sets history_ to 1, each inner start raises it and each end lowers it,
        // so the History element's own end brings it back to 0.
        if (history_ > 0) {
            ++history_;
            return;
        }
        // A group is pushed only under Root or Group, and End pops with the same parent test,
        // which keeps groups_ in step with the open Group elements.
        if (name == QLatin1String("Group") && (parent == QLatin1String("Root") || parent == QLatin1String("Group"))) {
            groups_.push_back({});
        } else if (name == QLatin1String("Entry") && parent == QLatin1String("Group")) {
            if (qsizetype(entries_.size()) >= limits_.MaxEntries)
                Refuse(QStringLiteral("Die Datei enthält mehr als %1 Einträge").arg(limits_.MaxEntries));
            entry_ = std::make_unique<TEntry>();
            entry_->Where = QStringLiteral("Eintrag %1").arg(entries_.size() + 1);
        } else if (name == QLatin1String("History") && entry_) {
            history_ = 1;  // earlier versions of the entry: not entries of their own
        } else if (name == QLatin1String("Value") && parent == QLatin1String("String") && entry_) {
            // The attribute is compared case-insensitively, so "true" and "TRUE" both mark the
            // value as protected.
            protected_ = xml_.attributes().value(QLatin1String("Protected")).compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
            StartText();
        } else if ((name == QLatin1String("Key") && parent == QLatin1String("String") && entry_) ||
                   ((name == QLatin1String("Name") || name == QLatin1String("UUID")) && parent == QLatin1String("Group")) ||
                   ((name == QLatin1String("RecycleBinUUID") || name == QLatin1String("RecycleBinEnabled")) &&
                    parent == QLatin1String("Meta"))) {
            StartText();
        }
    }

    void StartText() {
        collect_ = true;
        text_.clear();
    }

    // The parent is taken after popping, so it names the element that contains the one just
    // closed, as in Start.
    void End() {
        const QString name = path_.takeLast();
        const QStringView parent = path_.isEmpty() ? QStringView() : QStringView(path_.last());
        const bool wasCollecting = collect_;
        collect_ = false;
        if (history_ > 0) {
            --history_;
            return;
        }
        if (name == QLatin1String("Group") && !groups_.empty() &&
            (parent == QLatin1String("Root") || parent == QLatin1String("Group"))) {
            groups_.pop_back();
        } else if (name == QLatin1String("Entry") && entry_ && parent == QLatin1String("Group")) {
            FinishEntry();
        } else if (!wasCollecting) {
            return;
        } else if (name == QLatin1String("Key") && entry_) {
            key_ = text_;
        } else if (name == QLatin1String("Value") && entry_) {
            Assign();
        } else if (name == QLatin1String("Name") && parent == QLatin1String("Group") && !groups_.empty()) {
            groups_.back().Name = text_;
        } else if (name == QLatin1String("UUID") && parent == QLatin1String("Group") && !groups_.empty()) {
            groups_.back().Uuid = text_.trimmed();
        } else if (name == QLatin1String("RecycleBinUUID")) {
            recycleUuid_ = text_.trimmed();
        } else if (name == QLatin1String("RecycleBinEnabled")) {
            recycleEnabled_ = text_.trimmed().compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
        }
        secure::Wipe(text_);
    }

    // The last Key read picks the field. Keys other than the five named ones are ignored.
    void Assign() {
        QString *field = key_ == QLatin1String("Title")      ? &entry_->Title
                         : key_ == QLatin1String("UserName") ? &entry_->UserName
                         : key_ == QLatin1String("Password") ? &entry_->Password
                         : key_ == QLatin1String("URL")      ? &entry_->Url
                         : key_ == QLatin1String("Notes")    ? &entry_->Notes
                                                             : nullptr;
        if (!field) return;
        // A protected value is never stored. The entry is marked invalid with the field's key, and
        // MakePlan lists it as not stored.
        if (protected_)
            entry_->Invalid = QStringLiteral("das Feld %1 ist in der Datei verschlüsselt (geschützter Wert); bitte "
                                             "unverschlüsselt exportieren")
                                  .arg(key_);
        else
            *field = text_;
    }

    // With groups Root "Datenbank" > "Web" > "Mail", the project is "Web / Mail". An entry in the
    // root group alone gets "Datenbank", and an entry with no group gets an empty name, which
    // MakePlan refuses.
    void FinishEntry() {
        QStringList names;
        for (const TGroup &g : groups_) names << g.Name;
        // Entries of the root group go to a project named after it.
        entry_->Project = names.size() <= 1 ? names.value(0) : names.mid(1).join(kJoin);
        // An empty recycle-bin UUID, or one whose Base64 decodes to sixteen zero bytes, marks no
        // group. Otherwise the entry is in the bin when any enclosing group has that UUID, as read
        // so far.
        const bool nullUuid = recycleUuid_.isEmpty() || QByteArray::fromBase64(recycleUuid_.toLatin1()).count('\0') == 16;
        for (const TGroup &g : groups_)
            if (!nullUuid && g.Uuid == recycleUuid_) entry_->InRecycleBin = true;
        entries_.push_back(std::move(*entry_));
        entry_.reset();
    }

    QXmlStreamReader xml_;
    const TLimits &limits_;
    // The names of the open elements, from the root down to the current one.
    QStringList path_;
    std::vector<TGroup> groups_;
    std::vector<TEntry> entries_;
    std::unique_ptr<TEntry> entry_;
    QString text_, key_, recycleUuid_;
    bool collect_ = false, protected_ = false, sawRoot_ = false, recycleEnabled_ = false;
    // How many History levels are still open; while it is above 0, Start and End change nothing
    // but the path.
    int history_ = 0;
};

// --- CSV -----------------------------------------------------------------------

const QStringList kCsvHeader{QStringLiteral("Group"), QStringLiteral("Title"), QStringLiteral("Username"),
                             QStringLiteral("Password"), QStringLiteral("URL"), QStringLiteral("Notes")};

// One record of RFC 4180 CSV at a time; quoted fields may hold line breaks.
class TCsvReader {
public:
    // Keeps a reference to the text, so the decoded string must outlive the reader.
    TCsvReader(const QString &text, const TLimits &limits) : text_(text), limits_(limits) {}
    bool AtEnd() const { return pos_ >= text_.size(); }
    int Line() const { return line_; }
    // Returns the fields of one record and leaves pos_ after its line end. An empty line gives one
    // empty field. For example, "a""b",c yields a"b and c.
    QStringList Next() {
        QStringList fields;
        QString field;
        bool quoted = false, wasQuoted = false;
        const qsizetype start = pos_;
        recordLine_ = line_;
        while (pos_ < text_.size()) {
            // The bound is on the characters of the whole record read so far, not on a single
            // field.
            if (pos_ - start > limits_.MaxFieldChars)
                Refuse(QStringLiteral("Zeile %1 der CSV-Datei ist länger als %2 Zeichen; die Datei wird nicht gelesen")
                           .arg(recordLine_)
                           .arg(limits_.MaxFieldChars));
            const QChar c = text_.at(pos_++);
            if (quoted) {
                if (c == QLatin1Char('"')) {
                    // Inside quotes, a doubled quote is one literal quote; a single quote closes
                    // the field.
                    if (pos_ < text_.size() && text_.at(pos_) == QLatin1Char('"')) {
                        field += c;
                        ++pos_;
                    } else {
                        quoted = false;
                    }
                } else {
                    if (c == QLatin1Char('\n')) ++line_;
                    field += c;
                }
            } else if (c == QLatin1Char('"') && field.isEmpty() && !wasQuoted) {
                quoted = wasQuoted = true;
            } else if (c == QLatin1Char(',')) {
                fields << field;
                field.clear();
                wasQuoted = false;
            } else if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
                if (c == QLatin1Char('\r') && pos_ < text_.size() && text_.at(pos_) == QLatin1Char('\n')) ++pos_;
                ++line_;
                break;
            } else if (wasQuoted) {
                Refuse(QStringLiteral("Zeile %1 der CSV-Datei: nach einem Feld in Anführungszeichen folgt weiterer Text")
                           .arg(recordLine_));
            } else {
                field += c;
            }
        }
        // Running out of text inside quotes is refused and names the line where the record began.
        if (quoted)
            Refuse(QStringLiteral("Die CSV-Datei endet in einem Feld in Anführungszeichen, das in Zeile %1 beginnt")
                       .arg(recordLine_));
        fields << field;
        return fields;
    }
    int RecordLine() const { return recordLine_; }

private:
    const QString &text_;
    const TLimits &limits_;
    qsizetype pos_ = 0;
    int line_ = 1, recordLine_ = 1;
};

// --- storing ---------------------------------------------------------------------

QString Key(const QString &project, const QString &user) { return project + QChar(0x1F) + user; }

// "1 Eintrag passt", "2 Einträge passen": the number with the fitting words.
QString Counted(qsizetype n, const char *one, const char *many) {
    // With n of 1 the first wording is used; with 0 or 2 and more, the second.
    return QString::number(n) + QLatin1Char(' ') + QString::fromUtf8(n == 1 ? one : many);
}

}  // namespace

// The password is wiped whenever an entry is destroyed, including the copies that are skipped or
// invalid.
TEntry::~TEntry() { secure::Wipe(Password); }

// CRLF in the notes becomes LF first, so the first-line test also works for Windows notes.
QString TEntry::Remark() const {
    QStringList lines;
    const QString notes = QString(Notes).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // The title is kept only when it adds something. For example, with Title "Mail", UserName "u1"
    // and notes "Mail\nold", the title is dropped because the notes already start with it.
    if (!Title.isEmpty() && Title != UserName && notes.section(QLatin1Char('\n'), 0, 0) != Title) lines << Title;
    if (!Url.isEmpty()) lines << Url;
    if (!notes.isEmpty()) lines << notes;
    return lines.join(QLatin1Char('\n'));
}

QString TEntry::Label() const {
    const QString name = !Title.isEmpty() ? Title : UserName;
    // The entry's place (line or entry number), plus its title or else its user name, cut to 60
    // characters and quoted.
    return Where + (name.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(Quoted(name.left(60))));
}

QString FormatName(TFormat format) { return format == TFormat::Csv ? QStringLiteral("csv") : QStringLiteral("keepass-xml"); }

std::vector<TEntry> ReadFile(const QString &path, TFormat format, const TLimits &limits) {
    const QFileInfo info(path);
    if (!info.exists()) Refuse(QStringLiteral("Die Datei %1 gibt es nicht").arg(Quoted(path)));
    if (!info.isFile()) Refuse(QStringLiteral("%1 ist keine Datei").arg(Quoted(path)));
    // This size check happens before opening the file. The read below then takes at most one byte
    // over the bound, so growth during the read is caught as well.
    if (info.size() > limits.MaxFileBytes)
        Refuse(QStringLiteral("Die Datei ist größer als %1 MiB; so große Exporte werden nicht gelesen").arg(limits.MaxFileBytes >> 20));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        Refuse(QStringLiteral("Die Datei %1 lässt sich nicht lesen: %2").arg(Quoted(path), file.errorString()));
    // A file that grows while it is read is still read only up to the bound.
    QByteArray bytes = file.read(limits.MaxFileBytes + 1);
    secure::TWipeOnExit wipe(bytes);
    // The limit is shown in MiB: the byte limit shifted right by 20.
    if (bytes.size() > limits.MaxFileBytes)
        Refuse(QStringLiteral("Die Datei ist größer als %1 MiB; so große Exporte werden nicht gelesen").arg(limits.MaxFileBytes >> 20));
    return format == TFormat::Csv ? ParseCsv(bytes, limits) : ParseKeePassXml(bytes, limits);
}

std::vector<TEntry> ParseKeePassXml(const QByteArray &bytes, const TLimits &limits) {
    if (bytes.trimmed().isEmpty()) Refuse(QStringLiteral("Die Datei ist leer"));
    TXmlReader reader(bytes, limits);
    return reader.Read();
}

std::vector<TEntry> ParseCsv(const QByteArray &bytes, const TLimits &limits) {
    // The decoder is stateless and strict, so any invalid byte sequence sets hasError and the
    // whole file is refused rather than read with replacement characters.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    secure::TWipeOnExit wipe(text);
    if (utf8.hasError()) Refuse(QStringLiteral("Die CSV-Datei ist nicht in UTF-8 geschrieben"));
    // A leading byte order mark would otherwise become part of the first header name.
    if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
    if (text.trimmed().isEmpty()) Refuse(QStringLiteral("Die Datei ist leer"));
    TCsvReader csv(text, limits);
    const QStringList header = csv.Next();
    // The header names must match exactly and in this order, case included; extra columns may
    // follow.
    if (header.size() < kCsvHeader.size() || header.mid(0, kCsvHeader.size()) != kCsvHeader)
        Refuse(QStringLiteral("Die CSV-Datei hat nicht den erwarteten Kopf: die erste Zeile muss mit "
                              "\"Group\",\"Title\",\"Username\",\"Password\",\"URL\",\"Notes\" beginnen"));
    // Exactly these six columns: our own export, whose group is the project's
    // name. KeePassXC adds more, and its group is a path from the root group.
    const bool paths = header.size() > kCsvHeader.size();
    std::vector<TEntry> entries;
    while (!csv.AtEnd()) {
        QStringList fields = csv.Next();
        // A blank line is skipped without counting as an entry or being marked invalid.
        if (fields.size() == 1 && fields.first().isEmpty()) continue;  // an empty line
        if (qsizetype(entries.size()) >= limits.MaxEntries)
            Refuse(QStringLiteral("Die Datei enthält mehr als %1 Einträge").arg(limits.MaxEntries));
        TEntry e;
        e.Where = QStringLiteral("Zeile %1").arg(csv.RecordLine());
        // A record with the wrong number of fields is kept as an invalid entry, so the summary can
        // list it by its line.
        if (fields.size() != header.size()) {
            e.Invalid = QStringLiteral("%1 statt %2 Felder").arg(fields.size()).arg(header.size());
            for (QString &f : fields) secure::Wipe(f);
            entries.push_back(std::move(e));
            continue;
        }
        const QString group = fields.at(0);
        // "Root/Web/Mail" gives "Web / Mail", and "Root" alone gives "Root", as the XML reader
        // does with its group stack.
        if (paths) {
            const QStringList parts = group.split(QLatin1Char('/'));
            e.Project = parts.size() <= 1 ? parts.value(0) : parts.mid(1).join(kJoin);
        } else {
            e.Project = group;
        }
        e.Title = fields.at(1);
        e.UserName = fields.at(2);
        e.Password = fields.at(3);
        e.Url = fields.at(4);
        e.Notes = fields.at(5);
        for (QString &f : fields) secure::Wipe(f);
        entries.push_back(std::move(e));
    }
    return entries;
}

// Reads the vault's projects and stored records once. It then walks the entries in file order, so
// of two equal entries the later one is the duplicate. The entries are moved into plan.Store.
TPlan MakePlan(TDataModule1 &dm, const TMasterKey &key, std::vector<TEntry> entries) {
    TPlan plan;
    plan.Read = int(entries.size());
    const int passwordLimit = PasswordMaxLength(dm);

    // Project names may repeat, and the rows come ordered by ID, so the first row seen for a name
    // wins.
    QHash<QString, qint64> projects;  // name -> the lowest ID of that name
    QHash<QString, QList<std::pair<qint64, QString>>> stored;  // project + user -> (ID, stored form)
    {
        TSqlStatement p(dm.IBTransaction, QStringLiteral("select ID, PROJEKTNAME from TBLPROJEKT order by ID"));
        for (const TRowValues &row : p.Fetch())
            if (!projects.contains(row.value(1).toString())) projects.insert(row.value(1).toString(), row.value(0).toLongLong());
        TSqlStatement a(dm.IBTransaction, QStringLiteral("select Z.ID, P.PROJEKTNAME, Z.USERID, Z.KENNWORT from TBLZUGANGSDATEN Z "
                                                         "join TBLPROJEKT P on P.ID = Z.PROJEKTID"));
        for (const TRowValues &row : a.Fetch())
            stored[Key(row.value(1).toString(), row.value(2).toString())] << std::pair{row.value(0).toLongLong(), row.value(3).toString()};
    }
    QHash<QString, QList<qsizetype>> planned;  // project + user -> indexes into plan.Store
    QSet<QString> known;

    // The first check that fails gives the reason, in this order: marked invalid, empty or bad
    // project name, user ID, password, then remark.
    auto why = [&](const TEntry &e) -> QString {
        if (!e.Invalid.isEmpty()) return e.Invalid;
        if (e.Project.trimmed().isEmpty()) return QStringLiteral("die Gruppe hat keinen Namen");
        if (QString r = typed::Refusal(e.Project, typed::TKind::SingleLine); !r.isEmpty()) return QStringLiteral("Projektname: ") + r;
        if (e.Project.size() > kProjectNameLength)
            return QStringLiteral("der Projektname hat %1 Zeichen, höchstens %2 passen").arg(e.Project.size()).arg(kProjectNameLength);
        if (QString r = typed::Refusal(e.UserName, typed::TKind::SingleLine); !r.isEmpty()) return QStringLiteral("UserID: ") + r;
        if (e.UserName.size() > kUserIdLength)
            return QStringLiteral("die UserID hat %1 Zeichen, höchstens %2 passen").arg(e.UserName.size()).arg(kUserIdLength);
        if (QString r = typed::Refusal(e.Password, typed::TKind::Secret); !r.isEmpty()) return r;
        if (e.Password.size() > passwordLimit)
            return QStringLiteral("das Kennwort ist länger als %1 Zeichen, die dieser Tresor aufnimmt").arg(passwordLimit);
        if (QString r = typed::Refusal(e.Remark(), typed::TKind::MultiLine); !r.isEmpty()) return QStringLiteral("Bemerkung: ") + r;
        return {};
    };

    for (TEntry &e : entries) {
        if (e.InRecycleBin) {
            ++plan.RecycleBin;
            continue;
        }
        if (const QString reason = why(e); !reason.isEmpty()) {
            plan.Invalid << TSkip{e.Label(), reason};
            continue;
        }
        // The key joins the project and the user with the unit separator U+001F, so "ab"+"c" and
        // "a"+"bc" get different keys.
        const QString k = Key(e.Project, e.UserName);
        bool duplicate = false;
        // Within the file, an entry is a duplicate when the same project and user are already
        // planned with an equal password.
        for (qsizetype i : planned.value(k))
            if (plan.Store[size_t(i)].Password == e.Password) duplicate = true;
        // Stored records are compared only for a project that already exists; a new project has
        // none.
        if (!duplicate && projects.contains(e.Project)) {
            for (const auto &[id, form] : stored.value(k)) {
                // An empty side cannot be deciphered. It is a duplicate only when both the stored
                // form and the typed password are empty.
                if (form.isEmpty() || e.Password.isEmpty()) {
                    duplicate = duplicate || (form.isEmpty() && e.Password.isEmpty());
                    continue;
                }
                try {
                    // Each stored form with the same project and user is deciphered with the
                    // verified master key and compared in clear; the clear text is wiped at the
                    // end of the step.
                    QString clear = key.OpenPassword(id, form);
                    secure::TWipeOnExit wipe(clear);
                    if (clear == e.Password) duplicate = true;
                } catch (const std::exception &) {
                    // A damaged stored form matches nothing; the entry is new.
                }
                if (duplicate) break;
            }
        }
        if (duplicate) {
            plan.Duplicates << TSkip{e.Label(), QStringLiteral("das Projekt %1 hat diese UserID mit diesem Kennwort schon")
                                                    .arg(Quoted(e.Project))};
            continue;
        }
        // The known set makes each project name appear once, in either the known list or the new
        // list.
        if (projects.contains(e.Project)) {
            if (!known.contains(e.Project)) plan.KnownProjects << e.Project;
        } else if (!known.contains(e.Project)) {
            plan.NewProjects << e.Project;
        }
        known.insert(e.Project);
        planned[k] << qsizetype(plan.Store.size());
        plan.Store.push_back(std::move(e));
    }
    return plan;
}

// Lists at most maxListed lines per section. With maxListed 3 and five duplicates, three lines are
// shown followed by "… und 2 weitere".
QString Summary(const TPlan &plan, const QString &fileName, int maxListed) {
    auto list = [maxListed](const QStringList &lines) {
        QString out;
        for (qsizetype i = 0; i < lines.size() && i < maxListed; ++i) out += QStringLiteral("    ") + lines.at(i) + QLatin1Char('\n');
        if (lines.size() > maxListed) out += QStringLiteral("    … und %1 weitere\n").arg(lines.size() - maxListed);
        return out;
    };
    auto quoted = [](const QStringList &names) {
        QStringList out;
        for (const QString &n : names) out << Quoted(n);
        return out;
    };
    auto skips = [](const QList<TSkip> &s) {
        QStringList out;
        for (const TSkip &k : s) out << k.Entry + QStringLiteral(": ") + k.Reason;
        return out;
    };
    QString text = QStringLiteral("Import aus %1: %2 gelesen\n").arg(Quoted(QFileInfo(fileName).fileName()), Counted(plan.Read, "Eintrag", "Einträge"));
    text += QStringLiteral("  %1 Zugangsdaten werden gespeichert\n").arg(plan.Store.size());
    // The new-projects line is always written, even for zero; the other sections appear only when
    // they have entries.
    text += QStringLiteral("  %1 angelegt\n").arg(Counted(plan.NewProjects.size(), "Projekt wird", "Projekte werden")) + list(quoted(plan.NewProjects));
    if (!plan.KnownProjects.isEmpty())
        text += QStringLiteral("  %1 Einträge\n").arg(Counted(plan.KnownProjects.size(), "vorhandenes Projekt erhält", "vorhandene Projekte erhalten")) +
                list(quoted(plan.KnownProjects));
    if (!plan.Duplicates.isEmpty())
        text += QStringLiteral("  %1 übersprungen\n").arg(Counted(plan.Duplicates.size(), "Duplikat wird", "Duplikate werden")) + list(skips(plan.Duplicates));
    if (plan.RecycleBin > 0) text += QStringLiteral("  %1 übersprungen\n").arg(Counted(plan.RecycleBin, "Eintrag aus dem Papierkorb wird", "Einträge aus dem Papierkorb werden"));
    if (!plan.Invalid.isEmpty())
        text += QStringLiteral("  %1 nicht gespeichert\n").arg(Counted(plan.Invalid.size(), "Eintrag passt nicht und wird", "Einträge passen nicht und werden")) +
                list(skips(plan.Invalid));
    return text;
}

// Writes new projects first, then all records, and commits once. Any failure rolls back
// everything, so the database ends up either with the whole plan or with none of it.
TResult StorePlan(TDataModule1 &dm, TShell &shell, const TMasterKey &key, const TPlan &plan, const QString &fileName) {
    const QString name = QFileInfo(fileName).fileName();
    TResult result;
    // A hardened vault seals through the stored header; otherwise the legacy cipher is built from
    // the key's digest.
    std::optional<hardened::THeader> header;
    std::unique_ptr<TPasswordKey> legacy;
    if (key.Hardened())
        header = StoredHeader(dm);
    else
        legacy = std::make_unique<TPasswordKey>(key.LegacyDigest());
    try {
        TIBTransaction &tr = dm.IBTransaction;
        // The IDs drawn in one step each; a rollback leaves a gap, as any failed insert does.
        auto draw = [&tr](const char *generator, qsizetype count) -> qint64 {
            TSqlStatement gen(tr, QStringLiteral("select gen_id(%1, %2) from RDB$DATABASE").arg(QLatin1String(generator)).arg(count));
            // gen_id advances the generator by count and returns its new value. So with the
            // generator at 10 and a count of 3, it returns 13, the first ID is 11, and the IDs
            // used are 11 to 13.
            return gen.Fetch().value(0).value(0).toLongLong() - count + 1;
        };
        QHash<QString, qint64> projectIds;
        {
            TSqlStatement p(tr, QStringLiteral("select ID, PROJEKTNAME from TBLPROJEKT order by ID"));
            for (const TRowValues &row : p.Fetch())
                if (!projectIds.contains(row.value(1).toString())) projectIds.insert(row.value(1).toString(), row.value(0).toLongLong());
        }
        if (!plan.NewProjects.isEmpty()) {
            qint64 id = draw("GEN_TBLPROJEKT_ID", plan.NewProjects.size());
            TSqlStatement insert(tr, QStringLiteral("insert into TBLPROJEKT (ID, PROJEKTNAME) values (?, ?)"));
            for (const QString &project : plan.NewProjects) {
                insert.Execute({id, project});
                projectIds.insert(project, id++);
                ++result.Projects;
            }
        }
        if (!plan.Store.empty()) {
            const qint64 first = draw("GEN_TBLZUGANGSDATEN_ID", qsizetype(plan.Store.size()));
            // One key agreement for the whole import; each password gets its own nonce.
            std::optional<hardened::TSealer> sealer;
            if (header) sealer.emplace(*header);
            // Each password is sealed with its own record's ID, first plus its index, which is the
            // same ID the insert below uses.
            auto form = [&](size_t i) -> QVariant {
                const QString &clear = plan.Store[i].Password;
                // An empty password is stored as NULL, so it matches the empty stored form that
                // MakePlan treats as "no password".
                if (clear.isEmpty()) return {};  // as an untouched password box: no password
                return sealer ? sealer->SealPassword(first + qint64(i), clear) : legacy->Encipher(clear);
            };
            TSqlStatement insert(tr, QStringLiteral("insert into TBLZUGANGSDATEN (ID, USERID, KENNWORT, BESCHREIBUNG, PROJEKTID) "
                                                    "values (?, ?, ?, ?, ?)"));
            for (size_t i = 0; i < plan.Store.size(); ++i) {
                const TEntry &e = plan.Store[i];
                const QString remark = e.Remark();
                // projectIds holds the existing projects and the ones just inserted, so every
                // planned project resolves to an ID.
                insert.Execute({first + qint64(i), e.UserName, form(i),
                                remark.isEmpty() ? QVariant() : QVariant(MemoToStored(remark)), projectIds.value(e.Project)});
                ++result.Records;
            }
        }
        // Retaining keeps the transaction's context open for the datasets that the module reopens
        // below.
        tr.CommitRetaining();
    } catch (const std::exception &e) {
        // A failing rollback is ignored, so the original error is the one reported.
        try {
            dm.IBTransaction.RollbackRetaining();
        } catch (const std::exception &) {
        }
        shell.LogLine(QStringLiteral("Import aus %1 fehlgeschlagen, nichts wurde gespeichert").arg(name));
        // The database is reopened so the datasets show the rolled-back state; a failure here is
        // ignored as well.
        try {
            dm.OpenDatabase();
        } catch (const std::exception &) {
        }
        throw EDatabaseError(QStringLiteral("Der Import wurde abgebrochen, nichts wurde gespeichert: ") +
                             QString::fromStdString(e.what()));
    }
    shell.LogLine(QStringLiteral("Import aus %1: Zugangsdaten gespeichert: %2, neue Projekte: %3, übersprungen: %4 "
                                 "Duplikate, %5 ungültige, %6 gelöschte Einträge")
                      .arg(name)
                      .arg(result.Records)
                      .arg(result.Projects)
                      .arg(plan.Duplicates.size())
                      .arg(plan.Invalid.size())
                      .arg(plan.RecycleBin));
    // Reopening makes the grid show the new projects and records.
    dm.OpenDatabase();
    return result;
}

}  // namespace vault::import
