/*
 * Takes log writes from any thread into a queue that one expander thread drains: it expands text
 * and templates through THotLogParser, encodes each line as Windows-1252 bytes ending in CR LF,
 * and hands chunks to THotLogWriter, which also feeds THotLogVisual. Writes count only while the
 * writer runs, so anything before StartWriters or after a failed start is dropped. The constructor
 * fills the facts and the file definition from the program path, FileDef can be changed before
 * StartWriters, and the destructor quits the expander before it stops the writer and then the
 * visual.
 */
#include "platform/core/log/HotLog.h"

#include <QByteArrayView>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include "platform/core/Cp1252.h"
#include "platform/core/GermanFormat.h"
#include "platform/core/log/HotLogParser.h"
#include "platform/core/log/HotLogQueue.h"
#include "platform/core/log/HotLogVisual.h"
#include "platform/core/log/HotLogWriter.h"

namespace {

// What the expander's queue holds.
struct THLStringMsg {
    QString Text;
};
struct THLTemplateMsg {
    QStringList Lines;
};
struct THLErrMsg {
    QString Message;
    qint32 Code;
};
struct THLQuitMsg {};
using ExpanderItem = std::variant<THLStringMsg, THLTemplateMsg, THLErrMsg, THLQuitMsg>;

// A chunk goes to the writer once it holds this much, so that the writer
// works while the expander goes on with a long burst.
constexpr qsizetype kChunkBytes = 64 * 1024;

// Windows-1252 bytes of one line and its CR LF. A line break inside the text
// is written as CR LF too, so that every line of the file ends alike; a
// character the code page lacks is written as "?".
void AppendEncoded(QByteArray &out, QStringView line) {
    // Room for the worst case: a line break can become two bytes, and CR LF ends the line; "a\nb"
    // reserves 8 bytes and uses 6.
    const qsizetype need = out.size() + 2 * line.size() + 2;
    // Growing at least to double keeps many small appends from reallocating each time.
    if (out.capacity() < need) out.reserve(std::max(need, 2 * out.capacity()));
    const qsizetype start = out.size();
    out.resize(need);
    char *const begin = out.data();
    char *p = begin + start;
    const char16_t *s = line.utf16();
    const qsizetype n = line.size();

    // Most lines hold only characters that are their own byte; one pass the
    // compiler can vectorise settles that.
    bool plain = true;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = s[i];
        // Every unit is stored as its low byte at once; when the line turns out plain, these bytes
        // are already the result.
        p[i] = char(c);
        plain &= (c >= 0x20 && c < 0x80) || (c >= 0xA0 && c <= 0xFF);
    }
    if (plain) {
        p += n;
    } else {
        // The second pass writes again from the line's start, overwriting what the first pass
        // stored.
        for (qsizetype i = 0; i < n; ++i) {
            const char16_t c = s[i];
            if ((c >= 0x20 && c < 0x80) || (c >= 0xA0 && c <= 0xFF)) {
                *p++ = char(c);
            } else if (c == u'\r' || c == u'\n') {
                *p++ = '\r';
                *p++ = '\n';
                // A CR LF pair in the text gives one line end, not two.
                if (c == u'\r' && i + 1 < n && s[i + 1] == u'\n') ++i;
            } else {
                const auto b = cp1252::ByteFor(c);
                *p++ = b ? *b : '?';
            }
        }
    }
    *p++ = '\r';
    *p++ = '\n';
    // Cuts the reserve back to the bytes actually written.
    out.resize(p - begin);
}

QString MessageOf(const std::exception &error) {
    const char *what = error.what();
    const QByteArrayView bytes(what ? what : "");
    // A null what() counts as empty; text that is not valid UTF-8 is read as Windows-1252.
    return bytes.isValidUtf8() ? QString::fromUtf8(bytes) : cp1252::Decode(bytes.data(), bytes.size());
}

}  // namespace

struct THotLog::Impl {
    Impl(THLFacts facts, THLFileDef def) : parser(std::move(facts)), fileDef(std::move(def)) {}

    void RunExpander();
    bool Accepting() const { return writer && writer->Running(); }

    THotLogParser parser;  // used by the expander thread only
    THLFileDef fileDef;
    THotLogVisual visual;  // outlives the writer, which feeds it
    std::unique_ptr<THotLogWriter> writer;
    THLQueue<ExpanderItem> queue;
    std::thread expander;
    std::unique_ptr<QTimer> sizeCheckTimer;
    bool started = false;
};

void THotLog::Impl::RunExpander() {
    NameThisThread("hlexpander");
    std::vector<ExpanderItem> items;
    for (;;) {
        queue.TakeAll(items);
        // One time for the whole batch: every line expanded from it carries the same timestamp.
        const QDateTime now = QDateTime::currentDateTime();
        THLChunk chunk;
        chunk.Lines.reserve(qsizetype(items.size()));
        bool quit = false;
        for (ExpanderItem &item : items) {
            // Only the lines added by this item are encoded below.
            const qsizetype first = chunk.Lines.size();
            if (auto *text = std::get_if<THLStringMsg>(&item)) {
                parser.ExpandText(text->Text, now, chunk.Lines);
            } else if (auto *lines = std::get_if<THLTemplateMsg>(&item)) {
                parser.ExpandTemplate(lines->Lines, now, chunk.Lines);
            } else if (auto *error = std::get_if<THLErrMsg>(&item)) {
                chunk.Lines += ErrorBlock(error->Message, error->Code);
            } else {
                // Items after the quit message in the same batch are neither expanded nor written.
                quit = true;
                break;
            }
            for (qsizetype i = first; i < chunk.Lines.size(); ++i) AppendEncoded(chunk.Bytes, chunk.Lines.at(i));
            // At 64 KiB the chunk goes to the writer and a fresh one starts, so a long burst does
            // not wait for its end.
            if (chunk.Bytes.size() >= kChunkBytes) writer->Push(std::exchange(chunk, {}));
        }
        if (!chunk.Lines.isEmpty()) writer->Push(std::move(chunk));
        items.clear();
        if (quit) return;
    }
}

THotLog::THotLog(const QString &programFile, const QStringList &params, const VersionInfo &version)
    : HeaderTemplate(StandardHeaderTemplate()), FooterTemplate(StandardFooterTemplate()) {
    const QFileInfo program(programFile);
    QString folder = program.absolutePath();
    if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');

    THLFacts facts;
    facts.AppName = program.fileName();
    facts.AppVersion = version.NumberText();
    facts.AppPath = QDir::toNativeSeparators(folder);
    // A parameter of any length must not make a log line of that length.
    constexpr qsizetype kShownChars = 200;
    // A parameter over 200 characters keeps its first 200 and its length: one of 250 becomes its
    // start plus "… (250 Zeichen)".
    for (const QString &param : params)
        facts.Params << (param.size() <= kShownChars ? param
                                                     : param.left(kShownChars) + QStringLiteral("… (%1 Zeichen)").arg(param.size()));

    THLFileDef def;
    def.Folder = folder;
    def.BaseName = program.completeBaseName();
    def.Extension = QStringLiteral(".log");
    d_ = std::make_unique<Impl>(std::move(facts), std::move(def));
}

THotLog::~THotLog() {
    // The order matters: the view is let go and the timer stopped first, the quit message queues
    // behind every pending item so those are still written, and the visual stops last because the
    // writer feeds it.
    DetachMemo();
    d_->sizeCheckTimer.reset();
    if (d_->expander.joinable()) {
        d_->queue.Push(THLQuitMsg{});
        d_->expander.join();
    }
    if (d_->writer) d_->writer->Stop();
    d_->visual.Stop();
}

THLFileDef &THotLog::FileDef() { return d_->fileDef; }
const THLFileDef &THotLog::FileDef() const { return d_->fileDef; }

void THotLog::StartWriters() {
    if (d_->started) return;
    d_->started = true;
    d_->writer = std::make_unique<THotLogWriter>(d_->fileDef, d_->visual);
    d_->expander = std::thread([this] { d_->RunExpander(); });
    // The expander runs even when Start fails; Accepting then stays false, so nothing reaches its
    // queue.
    if (!d_->writer->Start()) return;  // no log file: the program runs on without one
    if (d_->fileDef.SizeLimitOn) {
        // Checks the size once a second; a QTimer fires only while this thread runs an event loop.
        d_->sizeCheckTimer = std::make_unique<QTimer>();
        d_->sizeCheckTimer->setInterval(1000);
        QObject::connect(d_->sizeCheckTimer.get(), &QTimer::timeout, d_->sizeCheckTimer.get(),
                         [this] { SizeCheckTimerTimer(); });
        d_->sizeCheckTimer->start();
    }
}

void THotLog::WriteLine(const QString &text) {
    if (d_->Accepting()) d_->queue.Push(THLStringMsg{text});
}

void THotLog::WriteTemplate(const QStringList &lines) {
    if (d_->Accepting()) d_->queue.Push(THLTemplateMsg{lines});
}

void THotLog::WriteError(const std::exception &error, int code) { WriteError(MessageOf(error), code); }

void THotLog::WriteError(const QString &message, int code) {
    if (d_->Accepting()) d_->queue.Push(THLErrMsg{message, qint32(code)});
}

void THotLog::AttachView(THotLogView *memo) {
    // A view given before the writer runs, or after it stopped, is not attached.
    if (d_->Accepting()) d_->visual.Attach(memo);
}

void THotLog::DetachMemo() { d_->visual.Detach(); }

void THotLog::SetAutoScroll(bool on) { d_->visual.SetAutoScroll(on); }

void THotLog::SizeCheckTimerTimer() {
    const THLFileDef &def = d_->fileDef;
    if (!def.SizeLimitOn || def.MaxSize <= 0 || !d_->Accepting()) return;
    // A file at or above MaxSize asks the writer to roll over; a MaxSize of zero or below turns
    // the check off.
    if (QFileInfo(d_->writer->CurrentFileName()).size() >= def.MaxSize) d_->writer->RequestRollOver();
}

bool THotLog::WriterRunning() const { return d_->Accepting(); }

QString THotLog::StartFailure() const { return d_->writer ? d_->writer->OpenFailure() : QString(); }

QString THotLog::FileName() const { return d_->writer ? d_->writer->CurrentFileName() : d_->fileDef.FileName(); }

QStringList THotLog::ErrorBlock(const QString &message, int code) {
    const QString bullets(23, QChar(0x2022));
    QString title = QStringLiteral("\u2022\u2022\u2022    E R R O R    \u2022\u2022\u2022 ");
    if (code != 0) title += QLatin1Char('(') + QString::number(code) + QStringLiteral(") ");
    if (!message.isEmpty()) title += QLatin1Char('"') + message + QStringLiteral("\" ");
    // Five lines: a blank, 23 bullets, the title, the bullets again, a blank; a code of 0 and an
    // empty message are left out of the title.
    return {QString(), bullets, title, bullets, QString()};
}

QStringList THotLog::StandardHeaderTemplate() {
    return {QStringLiteral("{/}{LNumOff}{*80*}"), QStringLiteral(">>>> Start {App_name}  v {App_ver}{80@}{&}{dte} {hms}{&}"),
            QStringLiteral("{@12}From : {App_path}"), QStringLiteral("{@12}Prms : {App_prm-}{/}")};
}

QStringList THotLog::StandardFooterTemplate() {
    return {QStringLiteral("{LNumOff}"), QStringLiteral("<<<< Stop  {App_name}{80@}{&}{dte} {hms}{&}"),
            QStringLiteral("{*80*}{/}")};
}

void LogLine(THotLog &log, const QString &message) { log.WriteLine(de::LogLine(message)); }
