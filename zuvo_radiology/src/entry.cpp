// The module's exported entry point. It lives in the shared library itself (not in the static
// library it links), so an optimised build cannot drop it.
#include <QWidget>

#include "module.h"
#include "zuvo/runtime/module.h"

extern "C" Q_DECL_EXPORT QWidget* zuvo_module_main(const zuvo::runtime::ModuleContext* context) {
    if (!context) {
        return nullptr;
    }
    return zuvo::startModule(context->arguments, context->assetsDir, context->plugins);
}
