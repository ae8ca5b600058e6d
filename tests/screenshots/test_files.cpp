// The bitmap and JPEG paths into the picture column, the temporary file and
// its clean-up, and the export rules, on a real database.
#include <QDir>
#include <QtTest>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

#include "ColumnFixture.h"
#include "Pictures.h"
#include "screenshots/core/Screenshots.h"
#include "support/ScriptedDialogs.h"

using namespace screenshots;

namespace {
// On a failed open, QVERIFY returns from this helper only; the test is marked failed and goes on
// with the next line.
void Write(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}
// A file that cannot be opened reads as "<missing>". It then never equals expected picture bytes,
// nor the empty file expected at the end of the export test.
QByteArray Read(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Records what a sink is told.
struct Recorder {
    QStringList log;
    QList<QByteArray> shown;
    // Both callbacks capture this, so the Recorder must outlive the sink and every call that uses
    // it. Show fails the test on an empty picture and records the JPEG bytes it was given.
    TPictureSink Sink() {
        TPictureSink s;
        s.Show = [this](const TPixels &p, const QByteArray &jpeg) {
            QVERIFY(!p.IsEmpty());
            shown << jpeg;
        };
        s.LogLine = [this](const QString &m) { log << m; };
        return s;
    }
};
}  // namespace

class TestFiles : public QObject {
    Q_OBJECT
private slots:
    void ColumnFollowsTheRecord();
    void BitmapWhileEditingIsStoredAndCleanedUp_data();
    void BitmapWhileEditingIsStoredAndCleanedUp();
    void BitmapOutsideEditingLeavesColumnAndTempFile();
    void TempFileGoneAfterShowingStoresWhatWasShown();
    void TempFileThatCannotBeWritten();
    void JpegFileStoredByteForByte();
    void UndecodableJpegFileStoresNothing_data();
    void UndecodableJpegFileStoresNothing();
    void DeleteFilesByMaskMatches_data();
    void DeleteFilesByMaskMatches();
    void ExportNames_data();
    void ExportNames();
    void ExportWritesBytesAndAsksBeforeReplacing_data();
    void ExportWritesBytesAndAsksBeforeReplacing();
    void ExportTargetThatCannotBeWritten();
    void ExportRefusalSaysWhy_data();
    void ExportRefusalSaysWhy();
};

// The column always reads the record that is current: record 1 holds firstPicture and record 2
// holds none. Store outside an edit throws std::logic_error. Inside an edit, the stored bytes are
// read back before saving, and Cancel drops them. A closed dataset, and a column built with no
// arguments, both read as empty.
void TestFiles::ColumnFollowsTheRecord() {
    ColumnFixture f;
    TScreenshotColumn c = f.Column();
    QCOMPARE(c.Bytes(), f.firstPicture);
    QVERIFY(!c.Editing());
    QVERIFY_THROWS_EXCEPTION(std::logic_error, c.Store("x"));
    f.Access()->Next();
    QVERIFY(c.Bytes().isEmpty());
    f.Access()->Edit();
    QVERIFY(c.Editing());
    c.Store("neu");
    QCOMPARE(c.Bytes(), QByteArray("neu"));  // the edit buffer, before saving
    f.Access()->Cancel();
    QVERIFY(c.Bytes().isEmpty());
    f.Access()->Close();
    QVERIFY(c.Bytes().isEmpty());
    QVERIFY(TScreenshotColumn().Bytes().isEmpty());
}

void TestFiles::BitmapWhileEditingIsStoredAndCleanedUp_data() {
    QTest::addColumn<bool>("insert");
    QTest::newRow("edit") << false;
    QTest::newRow("insert") << true;
}

// For quality 10 and then 90, a bitmap goes into an edited or an appended record, which is then
// saved. The committed bytes must equal this encoder's output at that quality, shown once. The log
// must hold one line saying the temporary file was deleted, and the file must be gone. For an
// insert, the ID is read after saving, when the new record has one.
void TestFiles::BitmapWhileEditingIsStoredAndCleanedUp() {
    QFETCH(bool, insert);
    ColumnFixture f;
    const TPixels bitmap = Pattern(400, 300, TPixels::Layout::Bgrx, 3);
    QList<QByteArray> stored;
    for (const int quality : {10, 90}) {
        if (insert) f.Access()->Append();
        else f.Access()->Edit();
        TScreenshotColumn c = f.Column();
        Recorder r;
        StoreBitmapAsJpeg(bitmap, quality, f.Folder(), c, r.Sink());
        f.Save();
        const int id = f.Access()->FieldByName(QStringLiteral("ID")).AsInteger();
        const QByteArray saved = f.CommittedPicture(id);
        QCOMPARE(saved, EncodeJpeg(bitmap, quality));
        QCOMPARE(r.shown, QList<QByteArray>{saved});  // the compressed picture, shown once
        QCOMPARE(r.log, QStringList{TempDeletedLine(f.Folder())});
        QVERIFY(!QFile::exists(f.Temp()));
        stored << saved;
    }
    // The quality reaches the stored bytes: quality 90 gives more than three times the bytes of
    // quality 10.
    QVERIFY(stored[1].size() > 3 * stored[0].size());
    // The folder is put into the text as given; "/p/" pins the exact wording.
    QCOMPARE(TempDeletedLine(QStringLiteral("/p/")), QStringLiteral("temporäre JPG-Datei in /p/ wurde gelöscht"));
}

// Outside an edit, the picture is only shown. The current and the committed record keep
// firstPicture, the dataset stays unmodified, nothing is logged, and the temporary file keeps the
// encoded bytes.
void TestFiles::BitmapOutsideEditingLeavesColumnAndTempFile() {
    ColumnFixture f;
    TScreenshotColumn c = f.Column();
    Recorder r;
    const TPixels bitmap = Pattern(100, 80);
    StoreBitmapAsJpeg(bitmap, 50, f.Folder(), c, r.Sink());
    QCOMPARE(c.Bytes(), f.firstPicture);
    QCOMPARE(f.CommittedPicture(1), f.firstPicture);
    QCOMPARE(Read(f.Temp()), EncodeJpeg(bitmap, 50));  // stays for the zoom window's close
    QCOMPARE(r.shown.size(), 1);
    QVERIFY(r.log.isEmpty());
    QVERIFY(!f.Access()->Modified());
}

void TestFiles::TempFileGoneAfterShowingStoresWhatWasShown() {
    ColumnFixture f;
    f.Access()->Edit();
    TScreenshotColumn c = f.Column();
    Recorder r;
    TPictureSink sink = r.Sink();
    // Something removes the file once it was read back and shown: the column
    // gets the picture the user saw, and the log says the file was not deleted here.
    QByteArray shown;
    QFileDevice::Permissions scratch;
    // Show notes the bytes and the file's permissions, then removes the file before the store goes
    // on.
    sink.Show = [&f, &shown, &scratch](const TPixels &, const QByteArray &jpeg) {
        shown = jpeg;
        scratch = QFile::permissions(f.Temp());
        QFile::remove(f.Temp());
    };
    const TPixels bitmap = Pattern(50, 40);
    StoreBitmapAsJpeg(bitmap, 70, f.Folder(), c, sink);
    QCOMPARE(shown, EncodeJpeg(bitmap, 70));
    // While it exists, the picture's scratch file is its owner's only.
    QVERIFY(scratch.testFlag(QFileDevice::ReadOwner));
    QCOMPARE(scratch & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
    QCOMPARE(c.Bytes(), shown);
    // The log line says the file was not deleted. The removal made by Show is not reported as a
    // deletion by the store.
    QCOMPARE(r.log, QStringList{TempNotDeletedLine()});
    QCOMPARE(TempNotDeletedLine(), QStringLiteral("temporäre JPG-Datei wurde nicht gelöscht"));
}

// A folder with the temporary file's name makes the write fail. EPictureFileError is thrown with a
// message that starts with that path. Nothing is shown or logged, the column keeps firstPicture,
// and the folder is left in place.
void TestFiles::TempFileThatCannotBeWritten() {
    ColumnFixture f;
    f.Access()->Edit();
    // A folder where the file should go.
    QVERIFY(QDir(f.Folder()).mkdir(TempJpegName()));
    TScreenshotColumn c = f.Column();
    Recorder r;
    try {
        StoreBitmapAsJpeg(Pattern(50, 40), 70, f.Folder(), c, r.Sink());
        QFAIL("stored");
    } catch (const EPictureFileError &e) {
        QVERIFY(QString::fromStdString(e.what()).startsWith(QStringLiteral("Die Datei ") + f.Temp()));
    }
    QCOMPARE(c.Bytes(), f.firstPicture);
    QVERIFY(r.shown.isEmpty());
    QVERIFY(r.log.isEmpty());  // it failed before the state test
    QVERIFY(QFileInfo(f.Temp()).isDir());
}

void TestFiles::JpegFileStoredByteForByte() {
    ColumnFixture f;
    // Trailing bytes after the end marker stay: nothing is re-encoded.
    const QByteArray file = EncodeJpeg(Pattern(200, 100, TPixels::Layout::Rgb, 9), 95) + "Anhang";
    const QString path = f.folder.File(QStringLiteral("bild.bmp"));  // the name does not decide
    Write(path, file);
    TScreenshotColumn c = f.Column();
    Recorder r;
    // Record 1 is not being edited, so the call returns false: the file is shown but not stored.
    QVERIFY(!ImportJpegFile(path, c, r.Sink()));  // browsing: shown, not stored
    QCOMPARE(r.shown, QList<QByteArray>{file});
    QCOMPARE(c.Bytes(), f.firstPicture);
    f.Access()->Next();
    f.Access()->Edit();
    // Record 2 is in an edit now, so the call returns true. The committed bytes are the file's,
    // trailing "Anhang" included, and no temporary file is used.
    QVERIFY(ImportJpegFile(path, c, r.Sink()));
    f.Save();
    QCOMPARE(f.CommittedPicture(2), file);
    QVERIFY(r.log.isEmpty());
    QVERIFY(!QFile::exists(f.Temp()));
}

void TestFiles::UndecodableJpegFileStoresNothing_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("exists");
    QTest::newRow("missing file") << QByteArray() << false;
    QTest::newRow("empty file") << QByteArray() << true;
    QTest::newRow("a bitmap") << QByteArray("BM\x36\x00\x00\x00", 6) << true;
    QTest::newRow("truncated JPEG") << EncodeJpeg(Pattern(64, 64), 70).left(300) << true;
    QTest::newRow("60000 x 60000") << WithSize(EncodeJpeg(Pattern(64, 64), 70), 60000, 60000) << true;
}

// Each case must throw, as std::runtime_error or a class derived from it, even though an edit is
// open. The column keeps firstPicture, the dataset stays unmodified, and nothing is shown.
void TestFiles::UndecodableJpegFileStoresNothing() {
    QFETCH(QByteArray, content);
    QFETCH(bool, exists);
    ColumnFixture f;
    const QString path = f.folder.File(QStringLiteral("kaputt.jpg"));
    if (exists) Write(path, content);
    f.Access()->Edit();
    TScreenshotColumn c = f.Column();
    Recorder r;
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, ImportJpegFile(path, c, r.Sink()));
    QCOMPARE(c.Bytes(), f.firstPicture);
    QVERIFY(!f.Access()->Modified());
    QVERIFY(r.shown.isEmpty());
}

// Each row lists the files and folders created, the mask, whether anything matched, and what must
// be left. "*.jpg" also takes the hidden ".versteckt.jpg" but never the folder "ordner.jpg".
// "temp.jpg" does not take "temp.jpgx". "?.jpg" takes only "a.jpg". A folder alone with the mask's
// name counts as no match.
void TestFiles::DeleteFilesByMaskMatches_data() {
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("folders");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<bool>("matched");
    QTest::addColumn<QStringList>("left");
    const QStringList some{QStringLiteral("temp.jpg"), QStringLiteral("temp.jpgx"), QStringLiteral("a.jpg"),
                           QStringLiteral(".versteckt.jpg"), QStringLiteral("tresoro.gdb")};
    QTest::newRow("the temporary file") << some << QStringList{} << QStringLiteral("temp.jpg") << true
                                        << QStringList{".versteckt.jpg", "a.jpg", "temp.jpgx", "tresoro.gdb"};
    QTest::newRow("wildcard, hidden ones too") << some << QStringList{"ordner.jpg"} << QStringLiteral("*.jpg") << true
                                               << QStringList{"ordner.jpg", "temp.jpgx", "tresoro.gdb"};
    QTest::newRow("question mark") << some << QStringList{} << QStringLiteral("?.jpg") << true
                                   << QStringList{".versteckt.jpg", "temp.jpg", "temp.jpgx", "tresoro.gdb"};
    QTest::newRow("nothing matches") << some << QStringList{} << QStringLiteral("none.jpg") << false
                                     << QStringList{".versteckt.jpg", "a.jpg", "temp.jpg", "temp.jpgx", "tresoro.gdb"};
    QTest::newRow("only a folder of that name") << QStringList{} << QStringList{"temp.jpg"} << QStringLiteral("temp.jpg")
                                                << false << QStringList{"temp.jpg"};
}

void TestFiles::DeleteFilesByMaskMatches() {
    QFETCH(QStringList, files);
    QFETCH(QStringList, folders);
    QFETCH(QString, mask);
    QFETCH(bool, matched);
    QFETCH(QStringList, left);
    TestProgramFolder folder(TestProgramFolder::Database::None);
    for (const QString &n : files) Write(folder.File(n), "x");
    for (const QString &n : folders) QVERIFY(QDir(folder.Path()).mkdir(n));
    QCOMPARE(DeleteFilesByMask(folder.Path(), mask), matched);
    // The listing includes hidden entries and is sorted by name, so each expected list is in name
    // order, with ".versteckt.jpg" first.
    QCOMPARE(QDir(folder.Path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name), left);
}

// ".jpg" is added when the chosen name has no extension or ends in a bare dot. Any other extension
// is kept. A dot in a folder name does not count as an extension.
void TestFiles::ExportNames_data() {
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("written");
    QTest::newRow("no extension") << "/x/bild" << "/x/bild.jpg";
    QTest::newRow("another extension") << "/x/bild.png" << "/x/bild.png";
    QTest::newRow("jpg") << "/x/bild.jpg" << "/x/bild.jpg";
    QTest::newRow("trailing dot") << "/x/bild." << "/x/bild.jpg";
    QTest::newRow("dot in the folder only") << "/x.y/bild" << "/x.y/bild.jpg";
}

void TestFiles::ExportNames() {
    QFETCH(QString, chosen);
    QFETCH(QString, written);
    QCOMPARE(ExportFileName(chosen), written);
}

void TestFiles::ExportWritesBytesAndAsksBeforeReplacing_data() {
    QTest::addColumn<bool>("exists");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("written");
    QTest::newRow("new file") << false << 0 << true;
    QTest::newRow("replace: yes") << true << int(mbYes) << true;
    QTest::newRow("replace: no") << true << int(mbNo) << false;
}

// A new file is written without a question. An existing one gets one replace question: Yes
// overwrites it and returns the path, No leaves "alt" and returns an empty string. An answer of 0
// scripts nothing, since no dialog is expected, and Unexpected must stay 0.
void TestFiles::ExportWritesBytesAndAsksBeforeReplacing() {
    QFETCH(bool, exists);
    QFETCH(int, answer);
    QFETCH(bool, written);
    TestProgramFolder folder(TestProgramFolder::Database::None);
    TScriptedDialogs dialogs;
    if (answer) dialogs.AnswerMessage(answer);
    const QString target = folder.File(QStringLiteral("bild.jpg"));
    if (exists) Write(target, "alt");
    const QByteArray picture = EncodeJpeg(Pattern(30, 20), 70);
    // "bild" has no extension, so the target is "bild.jpg".
    const QString result = ExportBytes(folder.File(QStringLiteral("bild")), picture, dialogs);
    QCOMPARE(result, written ? target : QString());
    QCOMPARE(Read(target), written ? picture : QByteArray("alt"));
    // The picture is the vault's: for its owner only, also where it replaces a file.
    if (written) {
        const QFileDevice::Permissions p = QFile::permissions(target);
        QVERIFY(p.testFlag(QFileDevice::ReadOwner) && p.testFlag(QFileDevice::WriteOwner));
        QCOMPARE(p & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther),
                 QFileDevice::Permissions());
    }
    QCOMPARE(dialogs.Calls.size(), exists ? 1 : 0);
    if (exists) {
        const TDialogCall &q = dialogs.Calls.first();
        QCOMPARE(q.Text, target + QStringLiteral(" ist bereits vorhanden.\r\nMöchten Sie sie ersetzen?"));
        QCOMPARE(q.Caption, QStringLiteral("Speichern unter bestätigen"));
        QCOMPARE(q.Icon, TMsgIcon::Warning);
        QCOMPARE(q.Buttons, mbYes | mbNo | mbDefaultNo);  // Enter keeps the old file
    }
    QCOMPARE(dialogs.Unexpected, 0);
    // An empty column gives an empty file.
    dialogs.AnswerMessage(mbYes);
    ExportBytes(target, QByteArray(), dialogs);
    QCOMPARE(Read(target), QByteArray());
}

// A folder named "ordner.jpg", and a path inside a folder that does not exist, both throw
// EPictureFileError without any question. The missing folder is not created.
void TestFiles::ExportTargetThatCannotBeWritten() {
    TestProgramFolder folder(TestProgramFolder::Database::None);
    TScriptedDialogs dialogs;
    QVERIFY(QDir(folder.Path()).mkdir(QStringLiteral("ordner.jpg")));
    QVERIFY_THROWS_EXCEPTION(EPictureFileError, ExportBytes(folder.File(QStringLiteral("ordner.jpg")), "x", dialogs));
    QVERIFY_THROWS_EXCEPTION(EPictureFileError,
                             ExportBytes(folder.File(QStringLiteral("fehlt/bild.jpg")), "x", dialogs));
    QVERIFY(!QFile::exists(folder.File(QStringLiteral("fehlt"))));
    QVERIFY(dialogs.Calls.isEmpty());
}

// A target that is no regular file is left as it is; a write the system
// refuses says the system's reason. Either way the old file stays whole.
void TestFiles::ExportRefusalSaysWhy_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("says");
    QTest::newRow("a file system that takes no more") << "full" << "Die Datei wird zu groß (File too large)";
    QTest::newRow("a link") << "link" << "sie ist eine Verknüpfung; geschrieben wird nur in eine gewöhnliche Datei";
    QTest::newRow("a named pipe") << "fifo" << "sie ist eine benannte Pipe";
}

// Each row blocks the write differently: a file size limit of half the picture's size, a symbolic
// link to another file, or a named pipe. The message must name the target and the reason.
// Afterwards the entry at the target is still of its old kind with its old content, and the folder
// holds no extra file: 2 entries for the link and its target, 1 otherwise.
void TestFiles::ExportRefusalSaysWhy() {
    QFETCH(QString, kind);
    QFETCH(QString, says);
    TestProgramFolder folder(TestProgramFolder::Database::None);
    TScriptedDialogs dialogs;
    dialogs.AnswerMessage(mbYes);  // replace what is there
    const QString target = folder.File(QStringLiteral("bild.jpg")), other = folder.File(QStringLiteral("anderes.jpg"));
    Write(kind == QLatin1String("link") ? other : target, "alt");
    if (kind == QLatin1String("link")) QVERIFY(QFile::link(other, target));
    if (kind == QLatin1String("fifo")) {
        QFile::remove(target);
        QCOMPARE(::mkfifo(QFile::encodeName(target).constData(), 0600), 0);
    }
    const QByteArray picture = EncodeJpeg(Pattern(30, 20), 70);
    QString message;
    rlimit saved{};
    if (kind == QLatin1String("full")) {
        // The file size limit makes the system refuse the write as a full disk does.
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &saved), 0);
        // SIGXFSZ is ignored so that passing the limit fails the write with "File too large"
        // instead of ending the test process.
        std::signal(SIGXFSZ, SIG_IGN);
        // Only the soft limit is lowered, to half the picture's size; the hard limit is kept so
        // that it can be restored.
        const rlimit small{rlim_t(picture.size() / 2), saved.rlim_max};
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
    }
    try {
        ExportBytes(folder.File(QStringLiteral("bild.jpg")), picture, dialogs);
    } catch (const EPictureFileError &e) {
        message = QString::fromStdString(e.what());
    }
    // The limit is restored before any check, because a failing check returns early and would
    // leave it lowered for the rest of the run.
    if (kind == QLatin1String("full")) ::setrlimit(RLIMIT_FSIZE, &saved);
    QVERIFY2(message.contains(QStringLiteral("Die Datei %1 kann nicht geschrieben werden: ").arg(target) + says), qPrintable(message));
    struct stat st {};
    // lstat looks at the target entry itself, so a link is seen as a link and not as the file it
    // points to.
    QCOMPARE(::lstat(QFile::encodeName(target).constData(), &st), 0);
    if (kind == QLatin1String("fifo"))
        QVERIFY(S_ISFIFO(st.st_mode));  // still the pipe, never replaced by a file
    else
        QCOMPARE(Read(kind == QLatin1String("link") ? other : target), QByteArray("alt"));
    if (kind == QLatin1String("link")) QVERIFY(S_ISLNK(st.st_mode));
    // QDir::System makes the listing include the pipe, which the other filters leave out.
    QCOMPARE(QDir(folder.Path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).size(),
             kind == QLatin1String("link") ? 2 : 1);
}

QTEST_GUILESS_MAIN(TestFiles)
#include "test_files.moc"
