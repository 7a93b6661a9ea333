/*
 * Answers the engine's device requests through SDL, with the clipboard kept in memory when SDL's
 * video is not running.
 */
#include "platform/sdl/sdl_device.h"

#include <SDL.h>

#include <cctype>

namespace strilka {

std::vector<std::string> SdlDevice::PreferredLanguages() {
  std::vector<std::string> out;
  if (SDL_Locale* locales = SDL_GetPreferredLocales()) {
    // The list ends at an entry with a null language. Only the language is kept, in lower case:
    // "en" with country "US" gives "en".
    for (SDL_Locale* l = locales; l->language; ++l) {
      std::string code = l->language;
      for (char& c : code)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      out.push_back(code);
    }
    SDL_free(locales);
  }
  return out;
}

bool SdlDevice::OpenUrl(const std::string& url) {
  // Only web addresses: a file or another scheme from content must not start programs.
  if (!url.starts_with("https://") && !url.starts_with("http://")) return false;
  return SDL_OpenURL(url.c_str()) == 0;
}

void SdlDevice::SetClipboard(const std::string& text) {
  localClipboard_ = text;
  if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_SetClipboardText(text.c_str());
}

std::string SdlDevice::Clipboard() {
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return localClipboard_;
  char* t = SDL_GetClipboardText();
  std::string out = t ? t : "";
  // SDL's text is the caller's to free, so it is copied out first.
  SDL_free(t);
  return out;
}

void SdlDevice::ShowToast(const std::string& text) {
  if (toast_) toast_->Show(text);
}

}  // namespace strilka
