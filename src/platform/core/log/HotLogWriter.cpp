/*
 * Writes the log's byte chunks to disk on its own thread and rolls over to generation files. Start
 * launches Run and blocks until the file is open or the open has failed. After that, Push and
 * RequestRollOver feed the queue, and Stop queues Quit behind everything already pushed and joins
 * the thread. Run writes queued chunks in merged blocks and hands their lines to the feedback
 * stage only after the write succeeded. NextGeneration picks the extension for a new generation;
 * when a count is kept, it also deletes and renumbers old generations.
 */
#include "platform/core/log/HotLogWriter.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>

#include "platform/core/OutputFile.h"
#include "platform/core/log/HotLogVisual.h"

namespace {

constexpr int kMaxGenerationNumber = 999;
constexpr qsizetype kMergeBytes = 1024 * 1024;

// Three digits with leading zeros: 7 gives ".007".
QString GenerationExtension(int number) { return QStringLiteral(".%1").arg(number, 3, 10, QLatin1Char('0')); }

constexpr QIODevice::OpenMode kAppend = QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered;

}  // namespace

void THLFileDef::SetAppendMode(bool on) {
    appendMode_ = on;
    if (on) maxGenerations_ = 0;
}

void THLFileDef::SetMaxGenerations(unsigned count) {
    // Counts above 999 are cut to 999. A non-zero count turns append mode off, just as turning
    // append on sets the count to 0, so the two are never in effect together.
    maxGenerations_ = quint16(std::min<unsigned>(count, kMaxGenerationNumber));
    if (maxGenerations_ != 0) appendMode_ = false;
}

QString THotLogWriter::NextGeneration(const THLFileDef &def) {
    // This is returned when a needed remove or rename fails or when all 999 numbers are taken.
    const QString fallback = QStringLiteral(".~og");
    const QDir dir(def.Folder);
    const QString prefix = def.BaseName + QLatin1Char('.');
    std::vector<int> numbers;
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        // Only names of the form BaseName.NNN count, with three ASCII digits and a number of at
        // least 1, so ".log" and ".000" are skipped.
        if (name.size() != prefix.size() + 3 || !name.startsWith(prefix)) continue;
        const QStringView digits = QStringView(name).sliced(prefix.size());
        if (!std::all_of(digits.begin(), digits.end(), [](QChar c) { return c.isDigit() && c.unicode() < 128; }))
            continue;
        if (const int n = digits.toInt(); n >= 1) numbers.push_back(n);
    }
    std::sort(numbers.begin(), numbers.end());
    const auto file = [&](int n) { return def.Folder + def.BaseName + GenerationExtension(n); };

    if (const int keep = def.MaxGenerations(); keep > 0) {
        // The new file is one of the generations kept.
        while (!numbers.empty() && int(numbers.size()) >= keep) {
            if (!QFile::remove(file(numbers.front()))) return fallback;
            numbers.erase(numbers.begin());
        }
        for (int i = 0; i < int(numbers.size()); ++i) {
            // Renaming in ascending order never hits an existing name. The sorted numbers satisfy
            // numbers[i] >= i + 1, and any file that held i + 1 has already moved to a lower
            // number.
            if (numbers[i] != i + 1 && !QFile::rename(file(numbers[i]), file(i + 1))) return fallback;
        }
        return GenerationExtension(int(numbers.size()) + 1);
    }

    if (numbers.empty()) return GenerationExtension(1);
    if (numbers.back() < kMaxGenerationNumber) return GenerationExtension(numbers.back() + 1);
    // When 999 is in use, the first free number is taken: .001 .002 .999 give ".003".
    for (int n = 1, i = 0; n <= kMaxGenerationNumber; ++n) {
        if (i < int(numbers.size()) && numbers[i] == n)
            ++i;
        else
            return GenerationExtension(n);
    }
    return fallback;
}

THotLogWriter::THotLogWriter(THLFileDef def, THotLogVisual &feedback) : def_(std::move(def)), feedback_(feedback) {}

THotLogWriter::~THotLogWriter() { Stop(); }

bool THotLogWriter::Start() {
    // A second call only reports whether the first start succeeded.
    if (thread_.joinable()) return Running();
    thread_ = std::thread([this] { Run(); });
    std::unique_lock lock(stateMutex_);
    startDone_.wait(lock, [this] { return startFinished_; });
    return Running();
}

void THotLogWriter::Push(THLChunk chunk) {
    if (Running()) queue_.Push(std::move(chunk));
}

void THotLogWriter::RequestRollOver() {
    // rollPending_ lets at most one roll-over wait in the queue.
    if (Running() && !rollPending_.exchange(true)) queue_.Push(RollOver{});
}

void THotLogWriter::Stop() {
    if (!thread_.joinable()) return;
    // Quit goes behind every chunk already queued, so those chunks are written before the thread
    // ends.
    queue_.Push(Quit{});
    thread_.join();
}

QString THotLogWriter::CurrentFileName() const {
    std::lock_guard lock(stateMutex_);
    return currentFile_;
}

bool THotLogWriter::Open() {
    if (!def_.AppendMode() && QFileInfo(def_.FileName()).size() > 0) {
        // A fresh file for this run; the last run's file becomes a generation.
        THLFileDef generation = def_;
        generation.Extension = NextGeneration(def_);
        // If this rename fails, the open below appends to the old file.
        QFile::rename(def_.FileName(), generation.FileName());
    }
    file_.setFileName(def_.FileName());
    // errno is cleared so that a stale value is not reported. EIO is used when the open failed
    // without setting errno.
    errno = 0;
    if (file_.open(kAppend)) return true;
    const int error = errno != 0 ? errno : EIO;
    std::lock_guard lock(stateMutex_);
    openError_ = error;
    return false;
}

QString THotLogWriter::OpenFailure() const {
    std::lock_guard lock(stateMutex_);
    // This is empty unless Open failed. The name shown is currentFile_, which Run sets before it
    // signals the start.
    if (openError_ == 0) return QString();
    return QStringLiteral("Das Protokoll wird nicht geschrieben: die Datei %1 kann nicht geöffnet werden. %2")
        .arg(QDir::toNativeSeparators(currentFile_), outputfile::SystemReason(openError_));
}

bool THotLogWriter::DoRollOver() {
    file_.close();
    // The old extension is kept so the writer can reopen that file when the new generation cannot
    // be opened. currentFile_ changes only after an open succeeded.
    const QString previous = def_.Extension;
    const bool wasSwitched = def_.SwitchedToGeneration;
    def_.Extension = NextGeneration(def_);
    def_.SwitchedToGeneration = true;
    file_.setFileName(def_.FileName());
    if (!file_.open(kAppend)) {
        // Better an oversized file than lost lines.
        def_.Extension = previous;
        def_.SwitchedToGeneration = wasSwitched;
        file_.setFileName(def_.FileName());
        if (!file_.open(kAppend)) return false;
    }
    std::lock_guard lock(stateMutex_);
    currentFile_ = def_.FileName();
    return true;
}

void THotLogWriter::Finish() {
    // running_ goes false first, so Push and RequestRollOver ignore everything from here on.
    running_.store(false, std::memory_order_release);
    file_.close();
}

void THotLogWriter::Run() {
    NameThisThread("hlwriter");
    const bool opened = Open();
    // running_ is stored before startFinished_, so Start, woken below, reads the final result.
    running_.store(opened, std::memory_order_release);
    {
        std::lock_guard lock(stateMutex_);
        currentFile_ = def_.FileName();
        startFinished_ = true;
    }
    startDone_.notify_all();
    if (!opened) return;

    std::vector<Item> items;
    QByteArray merged;
    std::vector<QStringList> shown;
    for (;;) {
        queue_.TakeAll(items);
        for (size_t i = 0; i < items.size(); ++i) {
            if (auto *chunk = std::get_if<THLChunk>(&items[i])) {
                // Chunks queued together go to the file in one write.
                const QByteArray *bytes = &chunk->Bytes;
                shown.push_back(std::move(chunk->Lines));
                // Merging starts only when the next item is also a chunk. A lone chunk is written
                // from its own buffer without a copy.
                if (i + 1 < items.size() && std::holds_alternative<THLChunk>(items[i + 1])) {
                    merged = chunk->Bytes;
                    // The limit is checked before each append, so a block can exceed kMergeBytes
                    // by up to one chunk.
                    while (i + 1 < items.size() && merged.size() < kMergeBytes) {
                        auto *next = std::get_if<THLChunk>(&items[i + 1]);
                        if (!next) break;
                        merged += next->Bytes;
                        shown.push_back(std::move(next->Lines));
                        ++i;
                    }
                    bytes = &merged;
                }
                if (file_.write(*bytes) != bytes->size()) {
                    Finish();  // a write error ends the writer; the program goes on
                    return;
                }
                merged.clear();
                // Lines are offered only after their bytes were written, so the tab never shows a
                // line the file lacks.
                for (QStringList &lines : shown) feedback_.Offer(std::move(lines));
                shown.clear();
            } else if (std::holds_alternative<RollOver>(items[i])) {
                const bool ok = DoRollOver();
                // The flag is cleared only after the roll-over, so requests that arrive while it
                // runs are dropped rather than queued again.
                rollPending_.store(false);
                if (!ok) {
                    Finish();
                    return;
                }
            } else {
                // This is the Quit pushed by Stop. Items queued after it are not written.
                Finish();
                return;
            }
        }
        items.clear();
    }
}
