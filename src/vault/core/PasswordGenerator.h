#pragma once
// New passwords: characters drawn uniformly from a cryptographic source
// (libsodium), printable ASCII only, so that every vault and every code page
// takes them.

#include <QString>

namespace vault {

struct TGeneratorOptions {
    int Length = 20;
    bool Upper = true;
    bool Lower = true;
    bool Digits = true;
    bool Symbols = true;
    // Leaves out l, I, 1, O, 0 and |, which many fonts draw alike.
    bool AvoidLookalikes = true;
};

constexpr int kGeneratorMinLength = 4;
constexpr int kGeneratorMaxLength = 128;
// The generator window's default and lower bound.
constexpr int kGeneratorWindowMinLength = 8;

// The characters of one class as the options leave them.
QString GeneratorClass(int index, bool avoidLookalikes);  // 0 upper, 1 lower, 2 digits, 3 symbols
// Every character the options allow.
QString GeneratorAlphabet(const TGeneratorOptions &options);

// Why the options make no password (German), empty when they do.
QString GeneratorRefusal(const TGeneratorOptions &options);

// A password of the chosen length with at least one character of every
// chosen class. Each such password is equally likely: whole passwords are
// drawn uniformly over the alphabet and drawn again while a class is
// missing. Throws std::invalid_argument with GeneratorRefusal's text.
QString GeneratePassword(const TGeneratorOptions &options);

// log2 of the number of passwords the options can produce.
double GeneratorStrengthBits(const TGeneratorOptions &options);

}  // namespace vault
