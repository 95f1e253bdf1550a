#include <shellapi.h>
#include <windows.h>

#include "../src/arguments.h"

namespace zuvo::host {

// The command line of a GUI program is UTF-16 and split by the shell's rules, not the C runtime's.
QStringList processEntryArguments(int, const char* const*) {
    int count = 0;
    LPWSTR* split = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!split) {
        return {};
    }
    std::vector<std::u16string> commandLine;
    commandLine.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        commandLine.emplace_back(reinterpret_cast<const char16_t*>(split[i]));
    }
    LocalFree(split);
    return entryArgumentsFromUtf16(commandLine);
}

}  // namespace zuvo::host
