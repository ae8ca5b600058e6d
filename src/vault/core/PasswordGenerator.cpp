/*
 * Makes random passwords from up to four character classes and estimates how strong such passwords
 * are. ChosenClasses turns the four option flags into class indices, and GeneratorClass and
 * GeneratorAlphabet build the allowed characters from them, leaving out lookalikes when asked.
 * GeneratorRefusal checks the options before GeneratePassword or GeneratorStrengthBits does any
 * work. GeneratePassword draws every character uniformly from the whole alphabet and draws the
 * whole password again until each chosen class appears.
 */
#include "vault/core/PasswordGenerator.h"

#include <sodium.h>

#include <cmath>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "vault/core/Secrets.h"

namespace vault {

namespace {

const char *const kClasses[4] = {
    "ABCDEFGHIJKLMNOPQRSTUVWXYZ",
    "abcdefghijklmnopqrstuvwxyz",
    "0123456789",
    "!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~",
};
const char kLookalikes[] = "lI1O0|";

// Indices come in the fixed order upper, lower, digits, symbols, which is the order of kClasses,
// so the alphabet is built in that order too.
std::vector<int> ChosenClasses(const TGeneratorOptions &o) {
    std::vector<int> chosen;
    const bool on[4] = {o.Upper, o.Lower, o.Digits, o.Symbols};
    for (int i = 0; i < 4; ++i)
        if (on[i]) chosen.push_back(i);
    return chosen;
}

}  // namespace

QString GeneratorClass(int index, bool avoidLookalikes) {
    QString chars;
    for (const char *c = kClasses[index]; *c; ++c)
        if (!avoidLookalikes || !std::strchr(kLookalikes, *c)) chars += QLatin1Char(*c);
    return chars;
}

QString GeneratorAlphabet(const TGeneratorOptions &options) {
    QString all;
    for (int i : ChosenClasses(options)) all += GeneratorClass(i, options.AvoidLookalikes);
    return all;
}

QString GeneratorRefusal(const TGeneratorOptions &options) {
    const auto chosen = ChosenClasses(options);
    if (chosen.empty()) return QStringLiteral("Bitte mindestens eine Zeichenart wählen.");
    if (options.Length < kGeneratorMinLength || options.Length > kGeneratorMaxLength)
        return QStringLiteral("Die Länge muss zwischen %1 und %2 Zeichen liegen.").arg(kGeneratorMinLength).arg(kGeneratorMaxLength);
    if (options.Length < int(chosen.size()))
        return QStringLiteral("Die Länge reicht nicht für ein Zeichen jeder gewählten Art.");
    return {};
}

QString GeneratePassword(const TGeneratorOptions &options) {
    const QString refusal = GeneratorRefusal(options);
    if (!refusal.isEmpty()) throw std::invalid_argument(refusal.toStdString());
    // randombytes_uniform needs libsodium to be initialised first, and sodium_init reports failure
    // with a negative value.
    if (sodium_init() < 0) throw std::runtime_error("Der Zufallsgenerator ist nicht verfügbar");
    const QByteArray alphabet = GeneratorAlphabet(options).toLatin1();
    std::vector<QByteArray> classes;
    for (int i : ChosenClasses(options)) classes.push_back(GeneratorClass(i, options.AvoidLookalikes).toLatin1());
    QByteArray drawn(options.Length, '\0');
    // Drawing the whole password again, rather than patching in a missing class, keeps every
    // accepted password equally likely.
    for (;;) {
        for (char &c : drawn) c = alphabet.at(int(randombytes_uniform(uint32_t(alphabet.size()))));
        bool complete = true;
        for (const QByteArray &cls : classes) {
            bool present = false;
            for (char c : drawn) present = present || cls.contains(c);
            complete = complete && present;
        }
        if (complete) break;
    }
    QString password = QString::fromLatin1(drawn);
    // The bytes of the password are wiped once they have been copied into the returned QString.
    secure::Wipe(drawn);
    return password;
}

double GeneratorStrengthBits(const TGeneratorOptions &options) {
    if (!GeneratorRefusal(options).isEmpty()) return 0;
    // Passwords missing no chosen class, by inclusion and exclusion over the
    // classes left out: N^L * sum over subsets S of (-1)^|S| (1 - |S|/N)^L.
    std::vector<int> sizes;
    for (int i : ChosenClasses(options)) sizes.push_back(int(GeneratorClass(i, options.AvoidLookalikes).size()));
    const int n = int(sizes.size());
    double total = 0;
    for (const int s : sizes) total += s;
    double share = 0;
    // Each mask is a subset of the classes left out, and mask 0 adds 1. Example: upper and lower
    // without lookalikes give 24 and 25 characters, so N is 49; at length 4, share is 1 -
    // (25/49)^4 - (24/49)^4, about 0.875.
    for (int mask = 0; mask < (1 << n); ++mask) {
        double left = 0;
        int count = 0;
        for (int i = 0; i < n; ++i)
            if (mask & (1 << i)) {
                left += sizes[size_t(i)];
                ++count;
            }
        share += (count % 2 ? -1.0 : 1.0) * std::pow(1.0 - left / total, options.Length);
    }
    // The result is log2(N^L * share), taken as a sum of logs; the example above gives 4*5.615 -
    // 0.193, about 22.27 bits.
    return options.Length * std::log2(total) + std::log2(share);
}

}  // namespace vault
