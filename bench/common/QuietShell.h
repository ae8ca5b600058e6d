#pragma once
// A shell for benchmarks of core work: no status, no log, errors to stderr.

#include <cstdio>
#include <cstdlib>
#include <exception>

#include "store/core/Shell.h"

class TQuietShell : public TShell {
public:
    void StatusMessage(const QString &) override {}
    QString CurrentStatusMessage() const override { return {}; }
    void LogLine(const QString &) override {}
    void SetSaveEnabled(bool) override {}
    bool SaveEnabled() const override { return false; }
    void ShowError(const std::exception &e) override { std::fprintf(stderr, "%s\n", e.what()); }
    void EndProgram() override {}
};

// Ends a benchmark whose work went wrong: its figures would mean nothing.
[[noreturn]] inline void Fail(const char *what) {
    std::fprintf(stderr, "%s\n", what);
    std::exit(3);
}
