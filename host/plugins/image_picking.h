#pragma once

#include <optional>

#include "zuvo/runtime/engine.h"
#include "zuvo/runtime/plugins.h"

namespace zuvo::host {

// Applies the size and quality limits to one picked image: wider than `maxWidth` is scaled down
// (aspect kept); a scaled image or one with a `quality` is re-encoded as JPEG ("name.jpg").
// An image within limits and without a quality is given as it was. Throws PluginError when the
// bytes are not an image.
runtime::PickedFile limitImage(runtime::PickedFile file, std::optional<int> maxWidth,
                               std::optional<int> quality);

class DialogImagePicking final : public runtime::ImagePickingPlugin {
  public:
    QCoro::Task<std::vector<runtime::PickedFile>> pickImages(bool multiple,
                                                             std::optional<int> maxWidth,
                                                             std::optional<int> quality) override;
};

void registerImagePickingPlugin(runtime::PluginRegistrar& registrar);

}  // namespace zuvo::host
