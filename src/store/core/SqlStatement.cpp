/*
 * Prepares Firebird statements written with named ":name" parameters, binds QVariant values into
 * input messages, runs them and turns the output back into QVariant rows. ParseSqlParams turns
 * each name into a "?" and records the names in order. The constructor prepares that text, encoded
 * as cp1252, and keeps the output column layout and one output buffer that every Execute and Fetch
 * reuses. BuildInput describes each call's parameters from the values' own types, writing long
 * texts and byte arrays as BLOBs first. ReadRow decodes each fetched row, reading BLOB contents in
 * the same transaction. Client exceptions leave as EDatabaseError carrying FbClient::ErrorText.
 */
#include "store/core/SqlStatement.h"

#include <cstring>

#include "platform/core/Cp1252.h"

using namespace Firebird;

namespace {

// Largest encoded text that is still passed as a VARYING parameter into a BLOB column; a longer
// text is written as a BLOB of its own by WriteBlob.
constexpr unsigned kMaxVarchar = 32765;
// Firebird character set ids: OCTETS values stay raw bytes in both directions, WIN1252 values pass
// through cp1252::Encode and Decode.
constexpr unsigned kCharsetOctets = 1;
constexpr unsigned kCharsetWin1252 = 53;
// Example: QDate 1.1.2000 has Julian day 2451545, so ToIscDate gives 2451545 - 2400001 = 51544,
// and FromIscDate(51544) gives that date back.
constexpr qint64 kIscDateOffset = 2400001;  // Julian day of 17.11.1858, day 0 of the server

// A parameter name starts with a letter or underscore and may go on with digits and "$", so ":1"
// stays literal text while ":a$b" is a parameter named "A$B".
bool IsNameStart(QChar c) { return c.isLetter() || c == QLatin1Char('_'); }
bool IsNamePart(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$'); }

// Takes the type without its nullable bit. Integers with a nonzero scale count as Float because
// ReadRow returns them as doubles; BLOB subtype 1 is text and maps to Memo.
TFieldKind KindOf(unsigned type, int subType, int scale) {
    switch (type) {
    case SQL_SHORT:
    case SQL_LONG: return scale == 0 ? TFieldKind::Integer : TFieldKind::Float;
    case SQL_INT64: return scale == 0 ? TFieldKind::BigInt : TFieldKind::Float;
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT: return TFieldKind::Float;
    case SQL_TEXT:
    case SQL_VARYING: return TFieldKind::Text;
    case SQL_TYPE_DATE: return TFieldKind::Date;
    case SQL_TYPE_TIME: return TFieldKind::Time;
    case SQL_TIMESTAMP: return TFieldKind::DateTime;
    case SQL_BLOB: return subType == 1 ? TFieldKind::Memo : TFieldKind::Blob;
    case SQL_BOOLEAN: return TFieldKind::Boolean;
    default: return TFieldKind::Other;
    }
}

// Divides once by ten for each step of negative scale: v = 12345, scale = -2 gives 123.45. A zero
// or positive scale leaves the value as it is.
double Scaled(qint64 v, int scale) {
    double d = double(v);
    for (int i = 0; i < -scale; ++i) d /= 10.0;
    return d;
}

}  // namespace

ISC_DATE ToIscDate(const QDate &d) { return ISC_DATE(d.toJulianDay() - kIscDateOffset); }
QDate FromIscDate(ISC_DATE d) { return QDate::fromJulianDay(qint64(d) + kIscDateOffset); }
// ISC_TIME counts ten-thousandths of a second: 12:00:00 is 43200000 ms and becomes 432000000.
// FromIscTime divides by ten, so the fourth decimal place is lost.
ISC_TIME ToIscTime(const QTime &t) { return ISC_TIME(t.msecsSinceStartOfDay()) * 10; }
QTime FromIscTime(ISC_TIME t) { return QTime::fromMSecsSinceStartOfDay(int(t / 10)); }

TParsedSql ParseSqlParams(const QString &sql) {
    TParsedSql r;
    const qsizetype n = sql.size();
    qsizetype i = 0;
    r.Text.reserve(n);
    while (i < n) {
        const QChar c = sql.at(i);
        // Inside quotes a doubled quote character is an escaped quote and does not end the string;
        // an unclosed string runs to the end of the text.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            r.Text += c;
            ++i;
            while (i < n) {
                r.Text += sql.at(i);
                if (sql.at(i) == c) {
                    if (i + 1 < n && sql.at(i + 1) == c) {
                        r.Text += c;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
        } else if (c == QLatin1Char('-') && i + 1 < n && sql.at(i + 1) == QLatin1Char('-')) {
            while (i < n && sql.at(i) != QLatin1Char('\n')) r.Text += sql.at(i++);
        } else if (c == QLatin1Char('/') && i + 1 < n && sql.at(i + 1) == QLatin1Char('*')) {
            // An unclosed block comment takes the rest of the text.
            const qsizetype end = sql.indexOf(QStringLiteral("*/"), i + 2);
            const qsizetype stop = end < 0 ? n : end + 2;
            r.Text += sql.mid(i, stop - i);
            i = stop;
        } else if (c == QLatin1Char(':') && i + 1 < n && IsNameStart(sql.at(i + 1))) {
            qsizetype j = i + 1;
            while (j < n && IsNamePart(sql.at(j))) ++j;
            // Names are stored upper-case, so ":id" and ":ID" give the same parameter name.
            r.Params << sql.mid(i + 1, j - i - 1).toUpper();
            r.Text += QLatin1Char('?');
            i = j;
        } else {
            r.Text += c;
            ++i;
        }
    }
    return r;
}

// ---------------------------------------------------------------------------

struct TSqlStatement::InputMessage {
    IMessageMetadata *meta = nullptr;
    QByteArray buffer;
    ~InputMessage() {
        if (meta) meta->release();
    }
};

// The connection serial lets the destructor tell whether the prepared handle still belongs to the
// live connection. Statements of type select and select-for-update are marked as selects, so
// Execute sends them to Fetch.
TSqlStatement::TSqlStatement(TIBTransaction &transaction, const QString &sql)
    : transaction_(transaction), db_(transaction.Database()), sql_(sql), parsed_(ParseSqlParams(sql)) {
    FbClient &client = db_.Client();
    serial_ = db_.ConnectionSerial();
    const QByteArray text = cp1252::Encode(parsed_.Text);
    FbStatus status(client);
    try {
        statement_ = db_.Attachment()->prepare(&status, transaction_.Handle(), unsigned(text.size()), text.constData(),
                                               unsigned(db_.SQLDialect), IStatement::PREPARE_PREFETCH_METADATA);
        const unsigned type = statement_->getType(&status);
        isSelect_ = type == isc_info_sql_stmt_select || type == isc_info_sql_stmt_select_for_upd;
        inMeta_ = statement_->getInputMetadata(&status);
        outMeta_ = statement_->getOutputMetadata(&status);
        const unsigned count = outMeta_->getCount(&status);
        for (unsigned i = 0; i < count; ++i) {
            // Clearing the nullable bit leaves only the base type that KindOf and the ReadRow
            // switch compare against.
            OutColumn oc{outMeta_->getType(&status, i) & ~1u,    outMeta_->getOffset(&status, i),
                         outMeta_->getNullOffset(&status, i), outMeta_->getLength(&status, i),
                         outMeta_->getSubType(&status, i), outMeta_->getScale(&status, i),
                         int(outMeta_->getCharSet(&status, i))};
            out_ << oc;
            TColumnInfo info;
            info.Name = QString::fromUtf8(outMeta_->getAlias(&status, i));
            info.Kind = KindOf(oc.type, oc.subType, oc.scale);
            info.Length = int(oc.length);
            info.Nullable = outMeta_->isNullable(&status, i);
            columns_ << info;
        }
        // The one output buffer reused by every call; it stays empty when the statement has no
        // output columns.
        outBuffer_.resize(outMeta_->getMessageLength(&status));
    } catch (const FbException &e) {
        const QString message = client.ErrorText(e.getStatus());
        if (outMeta_) outMeta_->release();
        if (inMeta_) inMeta_->release();
        if (statement_) statement_->release();
        throw EDatabaseError(message);
    }
}

// Metadata is always released. The statement is freed on the server only while the same connection
// it was prepared on is still connected; otherwise, or when free fails, only the local interface
// is released.
TSqlStatement::~TSqlStatement() {
    if (outMeta_) outMeta_->release();
    if (inMeta_) inMeta_->release();
    if (!statement_) return;
    if (db_.Connected() && db_.ConnectionSerial() == serial_) {
        FbStatus status(db_.Client());
        try {
            statement_->free(&status);  // releases the interface on success
            return;
        } catch (const FbException &) {
        }
    }
    statement_->release();
}

// Two passes. The first describes each parameter from the type of its value, not from the prepared
// input metadata, and leaves conversion to the server; it also writes BLOBs, whose ids are needed
// later. The second fills a zeroed buffer at the offsets the built metadata gives. The count of
// values must match the count of "?".
void TSqlStatement::BuildInput(const TRowValues &params, InputMessage &msg) {
    FbClient &client = db_.Client();
    FbStatus status(client);
    const unsigned count = inMeta_->getCount(&status);
    if (unsigned(params.size()) != count)
        throw EDatabaseError(QStringLiteral("Die Anweisung erwartet %1 Parameter, erhalten: %2").arg(count).arg(params.size()));

    // Encoded texts and blob ids, prepared before the layout is known.
    QVector<QByteArray> bytes(count);
    QVector<ISC_QUAD> blobs(count);
    IMetadataBuilder *builder = client.Master()->getMetadataBuilder(&status, count);
    try {
        for (unsigned i = 0; i < count; ++i) {
            const QVariant &v = params.at(int(i));
            const unsigned origType = inMeta_->getType(&status, i) & ~1u;
            if (v.isNull() || !v.isValid()) {
                // A NULL keeps the prepared type, size and character set and sets the nullable
                // bit, so the message gets a null flag for it.
                builder->setType(&status, i, origType | 1);
                builder->setSubType(&status, i, inMeta_->getSubType(&status, i));
                builder->setLength(&status, i, inMeta_->getLength(&status, i));
                builder->setScale(&status, i, inMeta_->getScale(&status, i));
                builder->setCharSet(&status, i, inMeta_->getCharSet(&status, i));
                continue;
            }
            // An existing BLOB id, such as one returned by Fetch with blobIds, is passed on as is;
            // the BLOB's content is not written again.
            if (v.userType() == qMetaTypeId<TBlobId>()) {
                blobs[int(i)] = v.value<TBlobId>().Id;
                builder->setType(&status, i, SQL_BLOB + 1);
                builder->setSubType(&status, i, inMeta_->getSubType(&status, i));
                builder->setLength(&status, i, sizeof(ISC_QUAD));
                continue;
            }
            switch (v.typeId()) {
            case QMetaType::Bool:
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::Long:
            case QMetaType::LongLong:
            case QMetaType::Short:
            case QMetaType::ULongLong:
                // Every integer type and Bool is sent as a BIGINT with scale 0; a Bool goes
                // through toLongLong as 0 or 1.
                builder->setType(&status, i, SQL_INT64 + 1);
                builder->setLength(&status, i, sizeof(ISC_INT64));
                builder->setScale(&status, i, 0);
                break;
            case QMetaType::Double:
            case QMetaType::Float:
                builder->setType(&status, i, SQL_DOUBLE + 1);
                builder->setLength(&status, i, sizeof(double));
                break;
            case QMetaType::QDate:
                builder->setType(&status, i, SQL_TYPE_DATE + 1);
                builder->setLength(&status, i, sizeof(ISC_DATE));
                break;
            case QMetaType::QTime:
                builder->setType(&status, i, SQL_TYPE_TIME + 1);
                builder->setLength(&status, i, sizeof(ISC_TIME));
                break;
            case QMetaType::QDateTime:
                builder->setType(&status, i, SQL_TIMESTAMP + 1);
                builder->setLength(&status, i, sizeof(ISC_TIMESTAMP));
                break;
            case QMetaType::QByteArray: {
                const QByteArray raw = v.toByteArray();
                // Bytes for a BLOB column are written as a BLOB without a parameter block.
                // Otherwise they go as a VARYING in OCTETS, so the server does no character
                // conversion.
                if (origType == SQL_BLOB) {
                    blobs[int(i)] = WriteBlob(raw, false);
                    builder->setType(&status, i, SQL_BLOB + 1);
                    builder->setSubType(&status, i, inMeta_->getSubType(&status, i));
                    builder->setLength(&status, i, sizeof(ISC_QUAD));
                } else {
                    bytes[int(i)] = raw;
                    builder->setType(&status, i, SQL_VARYING + 1);
                    // The declared length is at least 1, while the length prefix written in the
                    // second pass stays 0 for an empty value.
                    builder->setLength(&status, i, qMax<unsigned>(1, unsigned(raw.size())));
                    builder->setCharSet(&status, i, kCharsetOctets);
                }
                break;
            }
            default: {
                // Any other type goes through toString and cp1252. Example for a BLOB column:
                // 40000 encoded bytes are written with WriteBlob as a text BLOB, while 100 bytes
                // are sent as a VARYING.
                const QByteArray encoded = cp1252::Encode(v.toString());
                // A text the size of a character parameter goes into a text
                // BLOB column as such (the server makes the BLOB); only a
                // longer one is written as a BLOB of its own first.
                if (origType == SQL_BLOB && unsigned(encoded.size()) > kMaxVarchar) {
                    blobs[int(i)] = WriteBlob(encoded, true);
                    builder->setType(&status, i, SQL_BLOB + 1);
                    builder->setSubType(&status, i, 1);
                    builder->setLength(&status, i, sizeof(ISC_QUAD));
                } else {
                    bytes[int(i)] = encoded;
                    builder->setType(&status, i, SQL_VARYING + 1);
                    builder->setLength(&status, i, qMax<unsigned>(1, unsigned(encoded.size())));
                    builder->setCharSet(&status, i, kCharsetWin1252);
                }
                break;
            }
            }
        }
        // The builder is released as soon as the metadata exists and is set to null, so the catch
        // below does not release it a second time.
        msg.meta = builder->getMetadata(&status);
        builder->release();
        builder = nullptr;

        msg.buffer = QByteArray(int(msg.meta->getMessageLength(&status)), '\0');
        auto *base = reinterpret_cast<unsigned char *>(msg.buffer.data());
        for (unsigned i = 0; i < count; ++i) {
            const QVariant &v = params.at(int(i));
            // The null flag is a short: -1 marks NULL and 0 marks a value.
            auto *nullFlag = reinterpret_cast<short *>(base + msg.meta->getNullOffset(&status, i));
            unsigned char *data = base + msg.meta->getOffset(&status, i);
            if (v.isNull() || !v.isValid()) {
                *nullFlag = -1;
                continue;
            }
            *nullFlag = 0;
            switch (msg.meta->getType(&status, i) & ~1u) {  // the builder keeps the nullable bit
            case SQL_INT64: {
                const ISC_INT64 x = v.toLongLong();
                std::memcpy(data, &x, sizeof x);
                break;
            }
            case SQL_DOUBLE: {
                const double x = v.toDouble();
                std::memcpy(data, &x, sizeof x);
                break;
            }
            case SQL_TYPE_DATE: {
                const ISC_DATE x = ToIscDate(v.toDate());
                std::memcpy(data, &x, sizeof x);
                break;
            }
            case SQL_TYPE_TIME: {
                const ISC_TIME x = ToIscTime(v.toTime());
                std::memcpy(data, &x, sizeof x);
                break;
            }
            case SQL_TIMESTAMP: {
                const QDateTime dt = v.toDateTime();
                ISC_TIMESTAMP x{ToIscDate(dt.date()), ToIscTime(dt.time())};
                std::memcpy(data, &x, sizeof x);
                break;
            }
            case SQL_BLOB: std::memcpy(data, &blobs[int(i)], sizeof(ISC_QUAD)); break;
            // A VARYING is laid out in the message as a two-byte length followed by the bytes.
            case SQL_VARYING: {
                const QByteArray &b = bytes[int(i)];
                const auto length = static_cast<unsigned short>(b.size());
                std::memcpy(data, &length, sizeof length);
                std::memcpy(data + sizeof length, b.constData(), size_t(b.size()));
                break;
            }
            default: break;
            }
        }
    } catch (const FbException &e) {
        if (builder) builder->release();
        client.Raise(e);
    }
}

// A select has its rows read by Fetch and thrown away, and Execute returns 0; any other statement
// returns its count of affected records. The output buffer is passed so that returned values have
// room, but they are not read here.
quint64 TSqlStatement::Execute(const TRowValues &params) {
    if (isSelect_) {
        Fetch(params);
        return 0;
    }
    InputMessage msg;
    BuildInput(params, msg);
    FbClient &client = db_.Client();
    FbStatus status(client);
    try {
        statement_->execute(&status, transaction_.Handle(), msg.meta, msg.buffer.data(), outMeta_,
                            outBuffer_.isEmpty() ? nullptr : outBuffer_.data());
        return statement_->getAffectedRecords(&status);
    } catch (const FbException &e) {
        client.Raise(e);
    }
}

// Reads every row into memory. Each row is decoded at once because the next fetchNext overwrites
// the shared output buffer.
QVector<TRowValues> TSqlStatement::Fetch(const TRowValues &params, bool blobIds) {
    InputMessage msg;
    BuildInput(params, msg);
    FbClient &client = db_.Client();
    FbStatus status(client);
    IResultSet *cursor = nullptr;
    QVector<TRowValues> rows;
    try {
        cursor = statement_->openCursor(&status, transaction_.Handle(), msg.meta, msg.buffer.data(), outMeta_, 0);
        auto *buffer = reinterpret_cast<unsigned char *>(outBuffer_.data());
        while (cursor->fetchNext(&status, buffer) == IStatus::RESULT_OK) rows << ReadRow(buffer, blobIds);
        // A successful close releases the cursor, so the pointer is cleared; the catch-all handler
        // covers an EDatabaseError from ReadBlob during ReadRow.
        cursor->close(&status);  // releases the interface on success
        cursor = nullptr;
    } catch (const FbException &e) {
        if (cursor) cursor->release();
        client.Raise(e);
    } catch (...) {
        if (cursor) cursor->release();
        throw;
    }
    return rows;
}

// One value per output column, in order, with an invalid QVariant for NULL. Every BLOB column also
// adds an id, or a null, to a second list; with blobIds that list is appended as one more value.
// Example: three columns of which one is a BLOB gives four values, the last a list of one id.
TRowValues TSqlStatement::ReadRow(const unsigned char *buffer, bool blobIds) {
    TRowValues row;
    // The blob IDs, when kept, ride as one more value: room for it now
    // saves moving the whole row again for every row read.
    row.reserve(out_.size() + (blobIds ? 1 : 0));
    TRowValues ids;
    for (const OutColumn &c : out_) {
        if (*reinterpret_cast<const short *>(buffer + c.nullOffset)) {
            row << QVariant();
            if (c.type == SQL_BLOB) ids << QVariant();
            continue;
        }
        const unsigned char *p = buffer + c.offset;
        switch (c.type) {
        case SQL_SHORT: {
            short v;
            std::memcpy(&v, p, sizeof v);
            // Scaled integers come back as doubles: a NUMERIC(9,2) holding 12345 reads as 123.45.
            row << (c.scale ? QVariant(Scaled(v, c.scale)) : QVariant(int(v)));
            break;
        }
        case SQL_LONG: {
            ISC_LONG v;
            std::memcpy(&v, p, sizeof v);
            row << (c.scale ? QVariant(Scaled(v, c.scale)) : QVariant(int(v)));
            break;
        }
        case SQL_INT64: {
            ISC_INT64 v;
            std::memcpy(&v, p, sizeof v);
            row << (c.scale ? QVariant(Scaled(v, c.scale)) : QVariant(qint64(v)));
            break;
        }
        case SQL_FLOAT: {
            float v;
            std::memcpy(&v, p, sizeof v);
            row << QVariant(double(v));
            break;
        }
        case SQL_DOUBLE:
        case SQL_D_FLOAT: {
            double v;
            std::memcpy(&v, p, sizeof v);
            row << QVariant(v);
            break;
        }
        // CHAR reads the full declared length, padding included. Columns that are not OCTETS are
        // decoded as cp1252 whatever their declared character set.
        case SQL_TEXT: {
            const auto *text = reinterpret_cast<const char *>(p);
            if (c.charSet == int(kCharsetOctets))
                row << QVariant(QByteArray(text, int(c.length)));
            else
                row << QVariant(cp1252::Decode(text, c.length));
            break;
        }
        case SQL_VARYING: {
            unsigned short length;
            std::memcpy(&length, p, sizeof length);
            const auto *text = reinterpret_cast<const char *>(p + sizeof length);
            if (c.charSet == int(kCharsetOctets))
                row << QVariant(QByteArray(text, length));
            else
                row << QVariant(cp1252::Decode(text, length));
            break;
        }
        case SQL_TYPE_DATE: {
            ISC_DATE v;
            std::memcpy(&v, p, sizeof v);
            row << QVariant(FromIscDate(v));
            break;
        }
        case SQL_TYPE_TIME: {
            ISC_TIME v;
            std::memcpy(&v, p, sizeof v);
            row << QVariant(FromIscTime(v));
            break;
        }
        case SQL_TIMESTAMP: {
            ISC_TIMESTAMP v;
            std::memcpy(&v, p, sizeof v);
            // The date and time are joined into a QDateTime with no time zone given, which Qt
            // treats as local time.
            row << QVariant(QDateTime(FromIscDate(v.timestamp_date), FromIscTime(v.timestamp_time)));
            break;
        }
        case SQL_BOOLEAN: row << QVariant(bool(*p)); break;
        case SQL_BLOB: {
            ISC_QUAD id;
            std::memcpy(&id, p, sizeof id);
            // BLOB contents are read eagerly for every row; subtype 1 is decoded as cp1252 text
            // and any other subtype stays bytes.
            const QByteArray content = ReadBlob(id);
            ids << QVariant::fromValue(TBlobId{id});
            row << (c.subType == 1 ? QVariant(cp1252::Decode(content)) : QVariant(content));
            break;
        }
        default: row << QVariant(); break;
        }
    }
    if (blobIds) row << ids;
    return row;
}

// openBlob takes a non-const id, hence the copy. Segments of up to 16 KiB are read; RESULT_SEGMENT
// marks a partial segment and reading goes on, while any other result ends the loop.
QByteArray TSqlStatement::ReadBlob(const ISC_QUAD &id) {
    FbClient &client = db_.Client();
    FbStatus status(client);
    IBlob *blob = nullptr;
    QByteArray content;
    try {
        ISC_QUAD copy = id;
        blob = db_.Attachment()->openBlob(&status, transaction_.Handle(), &copy, 0, nullptr);
        char segment[16384];
        for (;;) {
            unsigned got = 0;
            const int rc = blob->getSegment(&status, sizeof segment, segment, &got);
            if (rc != IStatus::RESULT_OK && rc != IStatus::RESULT_SEGMENT) break;
            content.append(segment, int(got));
        }
        blob->close(&status);
        blob = nullptr;
    } catch (const FbException &e) {
        if (blob) blob->release();
        client.Raise(e);
    }
    return content;
}

// A text BLOB gets a parameter block that declares subtype 1 and WIN1252 for both source and
// target; a binary BLOB gets none. The data goes in 32 KiB segments, and empty input gives an
// empty BLOB. The returned id is bound into the input message.
ISC_QUAD TSqlStatement::WriteBlob(const QByteArray &bytes, bool text) {
    FbClient &client = db_.Client();
    FbStatus status(client);
    IBlob *blob = nullptr;
    ISC_QUAD id{};
    try {
        const unsigned char textBpb[] = {isc_bpb_version1, isc_bpb_source_type, 1, 1, isc_bpb_target_type, 1, 1,
                                         isc_bpb_source_interp, 1, kCharsetWin1252, isc_bpb_target_interp, 1,
                                         kCharsetWin1252};
        blob = db_.Attachment()->createBlob(&status, transaction_.Handle(), &id, text ? sizeof textBpb : 0,
                                            text ? textBpb : nullptr);
        constexpr qsizetype kSegment = 32768;
        for (qsizetype pos = 0; pos < bytes.size(); pos += kSegment)
            blob->putSegment(&status, unsigned(qMin(kSegment, bytes.size() - pos)), bytes.constData() + pos);
        blob->close(&status);
        blob = nullptr;
    } catch (const FbException &e) {
        // The message is taken before cleanup; cancel discards the partly written BLOB, and when
        // cancel fails, only the local interface is released.
        const QString message = client.ErrorText(e.getStatus());
        if (blob) {
            FbStatus cancelStatus(client);
            try {
                blob->cancel(&cancelStatus);  // releases on success
            } catch (const FbException &) {
                blob->release();
            }
        }
        throw EDatabaseError(message);
    }
    return id;
}
