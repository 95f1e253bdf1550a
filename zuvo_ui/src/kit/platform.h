#pragma once

// How screens reach the host's plug-ins: the module's start-up overrides this cell with the
// registry the host filled; tests override it with fakes. Without one every plug-in is missing
// and the helpers that need it report that they could not open or pick anything.

#include "cells/scope.h"
#include "zuvo/runtime/plugins.h"

namespace zuvo::ui {

extern const cells::Cell<runtime::PluginRegistry*> pluginRegistryProvider;

runtime::LinkOpeningPlugin* linkOpener(cells::Scope& scope);
runtime::FileSelectionPlugin* fileSelection(cells::Scope& scope);

}  // namespace zuvo::ui
