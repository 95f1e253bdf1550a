// The module's exported entry point lives in the library; this file only pulls it in.
#include "zuvo/runtime/module.h"

class QWidget;
extern "C" QWidget* zuvo_module_main(const zuvo::runtime::ModuleContext* context);

// Keeps the entry point referenced so the linker takes it from the static library.
[[maybe_unused]] static const auto kEntry = &zuvo_module_main;
