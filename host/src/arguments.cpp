/*
 * Turns raw command-line arguments, given as UTF-16 units or UTF-8 bytes, into Qt strings capped
 * at kMaxArgumentLength. An argument that fails to decode becomes an empty string, so it keeps its
 * position in the list. The list builders skip element 0, and outside Windows the process
 * arguments come straight from argv.
 */
#include "arguments.h"

#include <QStringDecoder>

namespace zuvo::host {

QString argumentFromUtf16(std::u16string_view argument) {
    // The cap is applied before the check, so a surrogate pair cut in half at the limit makes the
    // whole argument empty.
    argument = argument.substr(0, std::min<size_t>(argument.size(), kMaxArgumentLength));
    for (size_t i = 0; i < argument.size(); ++i) {
        const char16_t unit = argument[i];
        // ++i steps over a valid pair, so any low unit the loop lands on by itself has no partner.
        if (QChar::isHighSurrogate(unit)) {
            if (i + 1 >= argument.size() || !QChar::isLowSurrogate(argument[i + 1])) {
                return {};
            }
            ++i;
        } else if (QChar::isLowSurrogate(unit)) {
            return {};
        }
    }
    return QString(reinterpret_cast<const QChar*>(argument.data()), qsizetype(argument.size()));
}

QString argumentFromUtf8(QByteArrayView argument) {
    QStringDecoder decode(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decode(argument);
    if (decode.hasError()) {
        return {};
    }
    // Unlike the UTF-16 path, the cap here is applied after decoding and counts UTF-16 units of
    // the result.
    return text.left(kMaxArgumentLength);
}

QStringList entryArgumentsFromUtf16(const std::vector<std::u16string>& commandLine) {
    QStringList arguments;
    for (size_t i = 1; i < commandLine.size(); ++i) {
        arguments << argumentFromUtf16(commandLine[i]);
    }
    return arguments;
}

QStringList entryArgumentsFromUtf8(int argc, const char* const* argv) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i) {
        arguments << argumentFromUtf8(QByteArrayView(argv[i]));
    }
    return arguments;
}

#ifndef Q_OS_WIN
QStringList processEntryArguments(int argc, const char* const* argv) {
    return entryArgumentsFromUtf8(argc, argv);
}
#endif

}  // namespace zuvo::host
