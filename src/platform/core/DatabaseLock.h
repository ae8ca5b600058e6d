#pragma once
// One program at a time on a database file, whatever desktop, session or
// terminal it runs in. The window and every terminal command hold this lock
// for their whole run, so nothing can attach the file while a restore has
// let go of it to write its replacement.
//
// The lock is an flock on a lock file beside the database ("tresoro.gdb" ->
// "tresoro.gdb.lock"). It belongs to the open file, not to the file's
// presence: the kernel drops it when its holder ends in any way, so a killed
// holder never blocks the next start, and the file stays where it is (removing
// it would let two programs lock two different files of the same name). The
// holder writes its program name and process id into the file, so a refused
// program can say who holds the database. The descriptor is close-on-exec: a
// child process never inherits the lock.
//
// A program folder without write permission (an installation owned by
// another user) takes a lock file in the temporary folder instead, named
// after the database's canonical path. A lock file already there is used
// even when it cannot be written (flock needs no write access): a folder
// shared by users who may and may not write to it should carry one, or the
// two kinds of user would lock different files.

#include <QString>

class TDatabaseLock {
public:
    explicit TDatabaseLock(const QString &databaseFile);
    ~TDatabaseLock();
    TDatabaseLock(const TDatabaseLock &) = delete;
    TDatabaseLock &operator=(const TDatabaseLock &) = delete;

    // program: how a refused program names the holder ("Tresoro",
    // "tresoro-cli restore"). False when another program holds the database
    // (HeldByOther()) or the lock file cannot be opened. Calling it again
    // while holding the lock returns true.
    bool TryAcquire(const QString &program);
    bool IsHeld() const { return fd_ >= 0; }
    void Release();

    QString DatabaseFile() const { return database_; }
    // The file the last TryAcquire used.
    QString LockFilePath() const { return lockPath_; }

    // After a failed TryAcquire.
    bool HeldByOther() const { return heldByOther_; }
    QString HolderProgram() const { return holderProgram_; }  // empty when unknown
    qint64 HolderPid() const { return holderPid_; }           // 0 when unknown
    // Says in German why the lock was not taken, naming the holder if known.
    QString ErrorText() const { return error_; }
    // "tresoro-cli restore (Prozess 4711)", or "ein anderes Programm".
    QString HolderText() const;

    // Where the lock of a database lives, beside it or in the temporary folder.
    static QString LockFileBeside(const QString &databaseFile);
    static QString LockFileInTemp(const QString &databaseFile);

private:
    int Open(const QString &path, bool &readOnly);
    void ReadHolder(int fd);

    QString database_;
    QString lockPath_;
    int fd_ = -1;
    bool heldByOther_ = false;
    QString holderProgram_;
    qint64 holderPid_ = 0;
    QString error_;
};
