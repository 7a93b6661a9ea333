// The styling containers of assets/containers/ (the interface texts, which the text import writes, the
// colours, gradients, icons and sounds), read as the game reads them at start and looked up.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "fuzz_support.h"
#include "platform/services/files.h"
#include "runtime/containers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using strilka::Source;
  static const std::string folder = [] {
    std::string f = strilka::fuzz::Folder("containers");
    std::filesystem::create_directories(f + "/containers");
    return f;
  }();
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const char* name : {"ContainerRSDLocalization", "ContainerColor", "ContainerGradient",
                           "ContainerSprite_Icons", "ContainerMaterial", "ContainerAudioSounds"})
    strilka::files::WriteAtomic(folder + "/containers/" + name + ".json", text);
  Source::SetAssets(folder);
  (void)Source::Localization().Get("OK").Get(strilka::Language::EN);
  (void)Source::Colors().Get("cellq font free");
  (void)Source::Gradients().Get("cellq free");
  (void)Source::Icons().Get("lamp");
  (void)Source::Materials().Get("Overlay board");
  (void)Source::AudioClips().Get("click");
  return 0;
}
