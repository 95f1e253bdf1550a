#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <string_view>
#include <vector>

namespace zuvo::host {

// The longest argument that is read; the rest is ignored.
inline constexpr qsizetype kMaxArgumentLength = 32767;

// One argument as text; empty when it is not valid UTF-16 (a lone surrogate) so that it keeps its
// place in the list.
QString argumentFromUtf16(std::u16string_view argument);
// The same for an argument given as bytes that should be UTF-8.
QString argumentFromUtf8(QByteArrayView argument);

// The entry arguments from a split command line: the program path (first) is dropped.
QStringList entryArgumentsFromUtf16(const std::vector<std::u16string>& commandLine);
QStringList entryArgumentsFromUtf8(int argc, const char* const* argv);

// This process's entry arguments: on Windows the command line split the Windows way, elsewhere
// argv as given. Call before QApplication takes its own options out of argv.
QStringList processEntryArguments(int argc, const char* const* argv);

}  // namespace zuvo::host
